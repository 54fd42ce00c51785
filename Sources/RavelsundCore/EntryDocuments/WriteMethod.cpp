/*
 * Converts WriteMethod values to their text names and back, both directions through one table so
 * that they cannot disagree.
 */
#include "EntryDocuments/WriteMethod.h"

#include <array>
#include <utility>

namespace Ravelsund {

namespace {
constexpr std::array<std::pair<WriteMethod, const char *>, 5> names{{
    {WriteMethod::Cst, "cst"},
    {WriteMethod::Append, "append"},
    {WriteMethod::Remove, "remove"},
    {WriteMethod::Document, "document"},
    {WriteMethod::Unchanged, "unchanged"},
}};
}

QString toString(WriteMethod method)
{
    for (const auto &[value, name] : names) {
        if (value == method)
            return QString::fromLatin1(name);
    }
    // Reached only by a value without a row in the table: a new enumerator needs one.
    return {};
}

std::optional<WriteMethod> writeMethodFromString(const QString &text)
{
    for (const auto &[value, name] : names) {
        if (text == QLatin1StringView(name))
            return value;
    }
    return std::nullopt;
}

} // namespace Ravelsund
