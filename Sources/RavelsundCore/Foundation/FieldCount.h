#pragma once

#include <cstddef>
#include <utility>

namespace Ravelsund {

namespace FieldCountDetail {

// Stands for any field's initializer in a brace initialization that is
// never evaluated.
struct AnyField
{
    std::size_t index;
    template <class T> operator T &() const &&;
};

template <class T, std::size_t... I> constexpr bool initializableWith(std::index_sequence<I...>)
{
    return requires { T{AnyField{I}...}; };
}

} // namespace FieldCountDetail

// The number of fields of a plain struct (an aggregate without base
// classes whose fields can be copied): the most initializers a brace
// initialization of it takes.
template <class T, std::size_t N = 0> constexpr std::size_t fieldCount()
{
    if constexpr (FieldCountDetail::initializableWith<T>(std::make_index_sequence<N + 1>()))
        return fieldCount<T, N + 1>();
    else
        return N;
}

} // namespace Ravelsund
