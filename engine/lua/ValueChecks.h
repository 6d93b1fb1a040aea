#pragma once
// Checks of the values scripts hand to members: a NaN, an infinity or a number outside an
// enumeration is refused with an error naming the member instead of being stored.
#include <fmt/format.h>

#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace engine::lua {

inline void requireFinite(std::string_view member, double value) {
    if (!std::isfinite(value))
        throw std::invalid_argument(fmt::format("{}: a finite number expected, got {}", member, value));
}

template <class E>
E requireEnum(std::string_view member, E value, std::initializer_list<E> allowed) {
    for (E e : allowed)
        if (e == value) return value;
    throw std::invalid_argument(
        fmt::format("{}: {} is not one of its values", member, static_cast<long long>(value)));
}

}  // namespace engine::lua
