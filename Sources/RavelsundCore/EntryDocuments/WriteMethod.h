#pragma once

#include <QString>
#include <optional>

namespace Ravelsund {

// How the script made a field write: edited in place, appended a new key,
// removed a key, wrote the front matter anew, or changed nothing.
enum class WriteMethod { Cst, Append, Remove, Document, Unchanged };

QString toString(WriteMethod method);
std::optional<WriteMethod> writeMethodFromString(const QString &text);

} // namespace Ravelsund
