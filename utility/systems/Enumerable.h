#pragma once
// Enumerable<T>: a re-iterable lazy sequence. It holds a factory that makes a fresh Generator<T> for
// every walk, so "computed at call" means captured by the factory when the Enumerable is made, and
// "computed when walked" means computed inside the generator body. A sequence whose state is built
// once at call time is single-pass: share that state between walks (Enumerable::SinglePass).
//
// The concepts Collection and List let the extensions choose eager paths over known-size and
// random-access containers.
#include <concepts>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "utility/systems/Generator.h"

namespace RAZoro::Orbit::Tools {

// A container that knows its size and can insert and erase.
template <class C>
concept Collection = std::ranges::sized_range<C> && requires(C& c, typename C::value_type v) {
    c.insert(c.end(), v);
    c.erase(c.begin());
};

// A collection with access by position.
template <class C>
concept List = Collection<C> && std::ranges::random_access_range<C>;

template <class T>
class Enumerable {
public:
    using value_type = T;
    using Factory = std::function<Generator<T>()>;

    Enumerable() : Enumerable([]() -> Generator<T> { co_return; }) {}
    explicit Enumerable(Factory factory) : factory_(std::make_shared<const Factory>(std::move(factory))) {}

    // Walks a range that outlives the sequence (no copy).
    template <std::ranges::input_range R>
    requires std::convertible_to<std::ranges::range_reference_t<R>, T>
    static Enumerable Over(const R& range) {
        return Enumerable([&range]() -> Generator<T> {
            for (const auto& v : range) co_yield T(v);
        });
    }
    // Owns a copy of the elements.
    static Enumerable From(std::vector<T> items) {
        auto shared = std::make_shared<const std::vector<T>>(std::move(items));
        return Enumerable([shared]() -> Generator<T> {
            for (const auto& v : *shared) co_yield v;
        });
    }
    // A sequence walked once: every walk continues the one generator, so a second walk after the
    // first has finished yields nothing.
    static Enumerable SinglePass(Generator<T> once) {
        struct Shared {
            Generator<T> gen;
            bool started = false;
            typename Generator<T>::iterator it;
        };
        auto s = std::make_shared<Shared>();
        s->gen = std::move(once);
        return Enumerable([s]() -> Generator<T> {
            if (!s->started) {
                s->started = true;
                s->it = s->gen.begin();
            } else if (s->it != std::default_sentinel) {
                ++s->it;
            }
            while (s->it != std::default_sentinel) {
                co_yield *s->it;
                ++s->it;
            }
        });
    }

    // The walk refers to this sequence's factory: keep the sequence alive while walking it (the
    // iterators of begin() do that themselves).
    Generator<T> Walk() const { return (*factory_)(); }

    // Range-for support: each begin() starts a new walk held by the iterator.
    class iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = const T&;
        using iterator_category = std::input_iterator_tag;
        iterator() = default;
        explicit iterator(Generator<T> g, std::shared_ptr<const void> keep = {})
            : keep_(std::move(keep)),
              gen_(std::make_shared<Generator<T>>(std::move(g))),
              it_(gen_->begin()) {}
        reference operator*() const { return *it_; }
        const T* operator->() const { return std::addressof(*it_); }
        iterator& operator++() {
            ++it_;
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator& i, std::default_sentinel_t) {
            return !i.gen_ || i.it_ == std::default_sentinel;
        }

    private:
        // A coroutine lambda's captures live in the factory, so the walk holds the factory alive:
        // the iterator of a temporary sequence stays valid.
        std::shared_ptr<const void> keep_;
        std::shared_ptr<Generator<T>> gen_;
        typename Generator<T>::iterator it_;
    };
    iterator begin() const { return iterator((*factory_)(), factory_); }
    std::default_sentinel_t end() const noexcept { return {}; }

    std::vector<T> ToList() const {
        std::vector<T> out;
        for (const auto& v : *this) out.push_back(v);
        return out;
    }

private:
    std::shared_ptr<const Factory> factory_;
};

}  // namespace RAZoro::Orbit::Tools
