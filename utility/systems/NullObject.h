#pragma once
// NullObject<T>: one item in a small immutable value, so that an absent or default item can be
// stored, hashed, compared and used as a dictionary key. Absent items are empty optionals or null
// pointers (NullObject<std::optional<std::string>>); C++ value types are never absent, so
// NullObject<std::string>("") holds a text and is not null, while NullObject<int>(0) IsNull, as
// every default value (IsDefaultValue) is.
#include <compare>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "utility/strings/Format.h"
#include "utility/systems/ObjectExtensions.h"
#include "utility/systems/Value.h"

namespace RAZoro::Orbit::Tools::Systems {

namespace detail {
template <class T>
bool isAbsent(const T& v) {
    if constexpr (Tools::detail::CanBeAbsent<T>)
        return !v;
    else
        return false;
}
template <class T>
std::string textOf(const T& v) {
    if constexpr (Tools::detail::CanBeAbsent<T>)
        return v ? textOf(*v) : std::string();
    else if constexpr (std::is_same_v<T, std::string>)
        return v;
    else if constexpr (requires { Strings::ToString(v); })
        return Strings::ToString(v);
    else if constexpr (requires { ToText(ToValue(v)); })
        return ToText(ToValue(v));
    else
        return v.ToString();
}
}  // namespace detail

template <class T>
class NullObject {
public:
    constexpr NullObject() = default;
    constexpr NullObject(T item) : item_(std::move(item)) {}  // implicit, from the item

    static NullObject Null() { return NullObject(); }
    const T& Item() const { return item_; }
    bool IsNull() const { return IsDefaultValue(item_); }
    operator const T&() const { return item_; }  // implicit, to the item

    // The item's text; "NULL" when it is absent.
    std::string ToString() const { return detail::isAbsent(item_) ? "NULL" : detail::textOf(item_); }

    // 1 for anything that is not a NullObject<T> (an untyped 5, say); otherwise CompareTo(item).
    int CompareTo(const std::any& value) const {
        if (auto* o = std::any_cast<NullObject>(&value)) return CompareTo(o->item_);
        return 1;
    }
    // The items' own ordering when they have one; otherwise their text forms, compared ordinally.
    // An absent item sorts before every present one.
    int CompareTo(const T& other) const {
        const bool a = detail::isAbsent(item_), b = detail::isAbsent(other);
        if (a || b) return a == b ? 0 : (a ? -1 : 1);
        if constexpr (std::three_way_comparable<T>) {
            const auto c = std::compare_weak_order_fallback(item_, other);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        } else {
            const int c = detail::textOf(item_).compare(detail::textOf(other));
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
    }

    // The default hash of the item (0 for an absent item).
    std::size_t GetHashCode() const {
        if (detail::isAbsent(item_)) return 0;
        if constexpr (Tools::detail::IsOptional<T>::value)
            return std::hash<typename T::value_type>{}(*item_);
        else
            return std::hash<T>{}(item_);
    }
    // The default equality of the items; two absent items are equal.
    bool Equals(const NullObject& other) const { return item_ == other.item_; }
    friend bool operator==(const NullObject& a, const NullObject& b) { return a.Equals(b); }
    friend bool operator<(const NullObject& a, const NullObject& b) { return a.CompareTo(b.item_) < 0; }

private:
    T item_{};
};

}  // namespace RAZoro::Orbit::Tools::Systems

template <class T>
struct std::hash<RAZoro::Orbit::Tools::Systems::NullObject<T>> {
    std::size_t operator()(const RAZoro::Orbit::Tools::Systems::NullObject<T>& o) const noexcept {
        return o.GetHashCode();
    }
};
