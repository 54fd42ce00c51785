#pragma once

#include "ProjectModel/Field.h"
#include "ProjectModel/JSONValue.h"

#include <vector>

namespace Ravelsund::Testing {

// A field with no default, description or limits.
inline Field field(const char *name, FieldKind kind = FieldKind::text(), bool required = false)
{
    return Field(QString::fromUtf8(name), std::move(kind), required, std::nullopt, std::nullopt, std::nullopt,
                 std::nullopt, false);
}

// A list of objects with these fields.
inline FieldKind listOf(std::vector<Field> fields)
{
    return FieldKind::list(FieldKind::object(std::move(fields)));
}

// The object a JSON text holds.
inline JSONValue::Object json(const char *text)
{
    return *JSONValue::parse(text).objectValue();
}

} // namespace Ravelsund::Testing
