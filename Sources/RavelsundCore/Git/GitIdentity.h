#pragma once

#include <QString>

namespace Ravelsund::GitIdentity {

// True for "name@domain" (after trimming blanks and tabs; no dot required).
bool isPlausibleEmail(const QString &text);

} // namespace Ravelsund::GitIdentity
