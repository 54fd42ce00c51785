/*
 * Collects the strings in a JSON value depth first, in the order of iteration. The two overloads
 * call each other for nested objects; keys, numbers, booleans and nulls add nothing.
 */
#include "ProjectModel/JSONStrings.h"

namespace Ravelsund::JSONStrings {

void append(const JSONValue &value, QStringList &into)
{
    if (const std::optional<QString> text = value.stringValue()) {
        into << *text;
    } else if (const JSONValue::Array *array = value.arrayValue()) {
        for (const JSONValue &element : *array)
            append(element, into);
    } else if (const JSONValue::Object *object = value.objectValue()) {
        append(*object, into);
    }
}

void append(const JSONValue::Object &object, QStringList &into)
{
    for (const auto &[key, member] : object)
        append(member, into);
}

} // namespace Ravelsund::JSONStrings
