#pragma once

#include <QString>
#include <optional>

namespace Ravelsund {

// Decodes %XX escapes of a link text. Characters that are not escaped stay as
// they are. Nothing when an escape is malformed ("%" not followed by two hex
// digits) or the decoded bytes are not UTF-8; callers keep the text as
// written then.
std::optional<QString> removingPercentEncoding(const QString &text);

} // namespace Ravelsund
