#pragma once

#include "Foundation/FieldCount.h"

#include <tuple>
#include <type_traits>

namespace Ravelsund::AnnouncedFields {

// A table of the fields of a value that is replaced as a whole, one line a
// field, each with what announces it: the change signal of the object that
// shows it, a function of its own, or nothing (a plain field). announce()
// refuses to compile while a field of the value has no line, so a field
// added to the value is replaced and announced with the rest or not at all.

template <class Value, class T, class Owner> struct Signal
{
    T Value::*field;
    void (Owner::*changed)();
};

template <class Value, class T, class Function> struct Custom
{
    T Value::*field;
    Function announce; // (const T &before, const T &now)
};

template <class Value, class T> struct Plain
{
    T Value::*field;
};

// The field announces itself through the owner's signal when it differs.
template <class Value, class T, class Owner> constexpr Signal<Value, T, Owner> bySignal(T Value::*field, void (Owner::*changed)())
{
    return {field, changed};
}

// The field's function compares and announces it (a field that holds
// values of its own, such as an open document's session).
template <class Value, class T, class Function> constexpr Custom<Value, T, Function> byFunction(T Value::*field, Function announce)
{
    return {field, std::move(announce)};
}

// The field has no signal: nothing shows it, or it is read on demand.
template <class Value, class T> constexpr Plain<Value, T> plain(T Value::*field)
{
    return {field};
}

template <class Value, class Owners, class T, class Owner>
void announceOne(const Value &before, const Value &now, const Owners &owners, const Signal<Value, T, Owner> &line)
{
    if (!(before.*line.field == now.*line.field))
        (owners(std::type_identity<Owner>())->*line.changed)();
}

template <class Value, class Owners, class T, class Function>
void announceOne(const Value &before, const Value &now, const Owners &, const Custom<Value, T, Function> &line)
{
    line.announce(before.*line.field, now.*line.field);
}

template <class Value, class Owners, class T>
void announceOne(const Value &, const Value &, const Owners &, const Plain<Value, T> &)
{
}

// The table has a line for every field of the value.
template <class Value, class... Lines> constexpr bool namesEveryField()
{
    return fieldCount<Value>() == sizeof...(Lines);
}

// Announces, in the table's order, every field in which the value now
// differs from the one before. owners(std::type_identity<Owner>()) gives the
// object whose signal is emitted.
template <class Value, class Owners, class... Lines>
void announce(const Value &before, const Value &now, const Owners &owners, const std::tuple<Lines...> &table)
{
    static_assert(namesEveryField<Value, Lines...>(),
                  "every field of a value replaced as a whole has its line in the table: its signal, its own "
                  "function, or plain");
    std::apply([&](const auto &...line) { (announceOne(before, now, owners, line), ...); }, table);
}

} // namespace Ravelsund::AnnouncedFields
