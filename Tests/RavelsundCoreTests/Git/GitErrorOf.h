#pragma once

#include "Git/GitError.h"

#include <gtest/gtest.h>

namespace Ravelsund::Testing {

// The GitError the operation throws; a test failure (and a neutral error)
// when it throws none.
template <typename F> GitError gitErrorOf(F &&operation)
{
    try {
        operation();
    } catch (const GitError &e) {
        return e;
    }
    ADD_FAILURE() << "no GitError";
    return GitError(0, {}, GitError::Kind::other);
}

} // namespace Ravelsund::Testing
