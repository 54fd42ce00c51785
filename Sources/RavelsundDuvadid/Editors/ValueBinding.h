#pragma once

#include "Editors/FieldValues.h"
#include "ProjectModel/JSONValue.h"

#include <functional>
#include <optional>

namespace Ravelsund {

// A read/write accessor to one optional value inside the draft: a field of
// the draft, or a member or element of a value further up. Writing nothing
// removes the key from the data that holds it.
struct ValueBinding
{
    std::function<std::optional<JSONValue>()> get;
    std::function<void(std::optional<JSONValue>)> set;

    void apply(const FieldValues::Change &change) const
    {
        switch (change.kind) {
        case FieldValues::Change::Kind::Keep:
            return;
        case FieldValues::Change::Kind::Remove:
            set(std::nullopt);
            return;
        case FieldValues::Change::Kind::Store:
            set(change.value);
            return;
        }
    }

    // The member of the object this binding holds; a write replaces the
    // whole object (a value of another shape becomes an object).
    ValueBinding member(const QString &name) const
    {
        const ValueBinding parent = *this;
        return {[parent, name]() -> std::optional<JSONValue> {
                    const auto value = parent.get();
                    if (!value || !value->isObject())
                        return std::nullopt;
                    return (*value)[name];
                },
                [parent, name](std::optional<JSONValue> member) {
                    const auto value = parent.get();
                    JSONValue::Object object;
                    if (value && value->isObject())
                        object = *value->objectValue();
                    if (member)
                        object[name] = std::move(*member);
                    else
                        object.erase(name);
                    parent.set(JSONValue(std::move(object)));
                }};
    }

    // The element at index of the array this binding holds. Removing an
    // element through it stores the empty value instead (elements keep
    // their places); writes outside the array change nothing.
    ValueBinding element(std::size_t index, JSONValue emptyValue) const
    {
        const ValueBinding parent = *this;
        return {[parent, index]() -> std::optional<JSONValue> {
                    const auto value = parent.get();
                    if (!value || !value->isArray() || index >= value->arrayValue()->size())
                        return std::nullopt;
                    return (*value->arrayValue())[index];
                },
                [parent, index, emptyValue](std::optional<JSONValue> element) {
                    const auto value = parent.get();
                    if (!value || !value->isArray() || index >= value->arrayValue()->size())
                        return;
                    JSONValue::Array array = *value->arrayValue();
                    array[index] = element ? std::move(*element) : emptyValue;
                    parent.set(JSONValue(std::move(array)));
                }};
    }
};

} // namespace Ravelsund
