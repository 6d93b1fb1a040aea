#pragma once
// Shape tests of C++ types that the library's generic code dispatches on.
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace RAZoro::Orbit::Tools::detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
struct IsSmartPointer : IsSharedPtr<T> {};
template <class T, class D>
struct IsSmartPointer<std::unique_ptr<T, D>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsFunction : std::false_type {};
template <class S>
struct IsFunction<std::function<S>> : std::true_type {};

// The types whose values can be absent: empty optionals, null smart pointers, null pointers.
template <class T>
inline constexpr bool CanBeAbsent = IsOptional<T>::value || IsSmartPointer<T>::value || std::is_pointer_v<T>;

}  // namespace RAZoro::Orbit::Tools::detail
