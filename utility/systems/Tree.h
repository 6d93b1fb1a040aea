#pragma once
// Tree-shaped models: a node holding its value, its parent's value (a T, not a node) and its child
// nodes (absent until set), and the shapes of tree entities as concepts.
#include <concepts>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace RAZoro::Orbit::Tools::Models {

template <class T>
struct Tree {
    Tree() = default;
    explicit Tree(T value) : Value(std::move(value)) {}

    T Value{};
    T Parent{};
    std::optional<std::vector<Tree>> Children;
};

// Something that names its parent (read and write).
template <class E, class T>
concept ITreeParent = requires(E e, T t) {
    { e.Parent } -> std::convertible_to<T>;
    e.Parent = t;
};

// Something that holds a collection of children (read and write).
template <class E, class T>
concept ITreeChildren = requires(E e) {
    e.Children;
    e.Children = decltype(e.Children){};
};

template <class E, class T>
concept ITree = ITreeParent<E, T> && ITreeChildren<E, T> && requires(E e) {
    { e.Name } -> std::convertible_to<std::string>;
};

// An entity keyed by Id, with an optional parent key.
template <class E, class T, class TKey = std::string>
concept ITreeEntity = ITreeChildren<E, T> && requires(E e) {
    { e.Id } -> std::convertible_to<TKey>;
    e.ParentId;
};

}  // namespace RAZoro::Orbit::Tools::Models
