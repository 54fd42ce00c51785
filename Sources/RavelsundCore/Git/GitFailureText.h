#pragma once

#include "Foundation/FailureText.h"

#include <QString>

namespace Ravelsund {

class GitError;

// What the window says about a failed Git operation: in German what
// happened and what to do next, and libgit2's own line as the detail where
// it adds something (a server refusal, a failed connection).
namespace GitFailureText {

FailureText of(const GitError &error);

// libgit2's part of the error's message, without the German step before it.
QString detail(const GitError &error);

} // namespace GitFailureText
} // namespace Ravelsund
