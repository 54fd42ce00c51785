#pragma once

#include "ProjectModel/FieldKind.h"
#include "ProjectModel/JSONValue.h"

#include <QString>
#include <optional>

namespace Ravelsund {

// One property of a collection's entry schema (or of a nested object).
struct Field
{
    Field() = default;
    Field(QString name, FieldKind kind, bool required, std::optional<JSONValue> defaultValue,
          std::optional<qint64> minLength, std::optional<qint64> maxLength, std::optional<QString> pattern,
          bool nullable)
        : name(std::move(name)), kind(std::move(kind)), required(required), defaultValue(std::move(defaultValue)),
          minLength(minLength), maxLength(maxLength), pattern(std::move(pattern)), nullable(nullable)
    {}

    QString name;
    FieldKind kind;
    bool required = false;
    std::optional<JSONValue> defaultValue;
    std::optional<qint64> minLength;
    std::optional<qint64> maxLength;
    std::optional<QString> pattern; // a regular expression, kept as text
    bool nullable = false;

    friend bool operator==(const Field &, const Field &) = default;
};

} // namespace Ravelsund
