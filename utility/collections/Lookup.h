#pragma once
// LookupX: a read-only view of a dictionary from keys to lists of elements as a sequence of
// groups. It holds the caller's dictionary by reference and never copies it: later changes to the
// dictionary or to a list show through, and a change through a group's list is a change of the
// dictionary's list. Grouping: one key with its list; `auto& [key, elements] = group` gives the
// very list.
#include <cstddef>
#include <memory>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utility/collections/Concurrent.h"
#include "utility/systems/Enumerable.h"

namespace RAZoro::Orbit::Tools::Systems {

template <class K, class E, class Map>
class LookupX;

template <class K, class E>
class Grouping {
public:
    const K& Key() const { return key_; }
    auto begin() const { return list_->begin(); }
    auto end() const { return list_->end(); }

    template <std::size_t I>
    decltype(auto) get() const {
        if constexpr (I == 0)
            return (key_);
        else
            return (*list_);
    }

private:
    template <class, class, class>
    friend class LookupX;
    Grouping(K key, std::vector<E>* list) : key_(std::move(key)), list_(list) {}

    K key_;
    std::vector<E>* list_;
};

template <class K, class E, class Map = std::unordered_map<K, std::vector<E>>>
class LookupX {
public:
    explicit LookupX(Map& dic) : dictionary_(&dic) {}

    // A new group per entry on every walk, in the dictionary's own order.
    Enumerable<Grouping<K, E>> Walk() const {
        Map* dic = dictionary_;
        return Enumerable<Grouping<K, E>>([dic]() -> Generator<Grouping<K, E>> {
            if constexpr (requires { dic->Find(std::declval<const K&>()); }) {
                for (const auto& k : dic->Keys())
                    if (auto* list = dic->Find(k)) co_yield Grouping<K, E>(k, list);
            } else {
                for (auto& [k, list] : *dic) co_yield Grouping<K, E>(k, &list);
            }
        });
    }
    auto begin() const { return Walk().begin(); }
    std::default_sentinel_t end() const noexcept { return {}; }

    bool Contains(const K& key) const {
        if constexpr (requires { dictionary_->ContainsKey(key); })
            return dictionary_->ContainsKey(key);
        else
            return dictionary_->find(key) != dictionary_->end();
    }
    int Count() const {
        if constexpr (requires { dictionary_->Count(); })
            return dictionary_->Count();
        else
            return static_cast<int>(dictionary_->size());
    }
    // The stored list, or a new empty list that is not stored.
    std::shared_ptr<std::vector<E>> operator[](const K& key) const {
        if (auto* list = find(key)) return std::shared_ptr<std::vector<E>>(std::shared_ptr<void>(), list);
        return std::make_shared<std::vector<E>>();
    }

private:
    std::vector<E>* find(const K& key) const {
        if constexpr (requires { dictionary_->Find(key); }) {
            return dictionary_->Find(key);
        } else {
            auto it = dictionary_->find(key);
            return it == dictionary_->end() ? nullptr : &it->second;
        }
    }
    Map* dictionary_;
};

template <class Map>
LookupX(Map&) -> LookupX<typename Map::key_type, typename Map::mapped_type::value_type, Map>;

}  // namespace RAZoro::Orbit::Tools::Systems

template <class K, class E>
struct std::tuple_size<RAZoro::Orbit::Tools::Systems::Grouping<K, E>>
    : std::integral_constant<std::size_t, 2> {};
template <class K, class E>
struct std::tuple_element<0, RAZoro::Orbit::Tools::Systems::Grouping<K, E>> {
    using type = const K&;
};
template <class K, class E>
struct std::tuple_element<1, RAZoro::Orbit::Tools::Systems::Grouping<K, E>> {
    using type = std::vector<E>&;
};
