#pragma once
// Nullable dictionaries (plain and concurrent) for pointer-like values that must be disposed:
// Dispose() disposes every present value once and keeps the entries. A value whose disposal fails
// does not stop the others: each present value is disposed exactly once, the dictionary is marked
// disposed, and then the first failure is raised (several: an AggregateException). A dictionary
// destroyed without Dispose() disposes its values then, swallowing failures; a destructor never
// disposes twice. Dispose(bool) disposes the present values again on every call.
#include <exception>
#include <utility>
#include <vector>

#include "utility/collections/NullableConcurrentDictionary.h"
#include "utility/collections/NullableDictionary.h"
#include "utility/strings/Errors.h"

namespace RAZoro::Orbit::Tools::Systems {

// A value that can be absent and has Dispose(): a shared_ptr, unique_ptr or pointer to a disposable.
template <class V>
concept DisposableValue = requires(const V& v) {
    v->Dispose();
    static_cast<bool>(v);
};

namespace detail {

// Disposes each present value of the ones given; the failures come out together at the end.
template <class Each>
void DisposeEach(Each&& each) {
    std::vector<std::exception_ptr> errors;
    each([&](const auto& value) {
        if (!value) return;
        try {
            value->Dispose();
        } catch (...) {
            errors.push_back(std::current_exception());
        }
    });
    if (errors.size() == 1) std::rethrow_exception(errors.front());
    if (errors.size() > 1) throw AggregateException(std::move(errors));
}

}  // namespace detail

template <class K, DisposableValue V, class Hash = std::hash<NullObject<K>>,
          class Eq = std::equal_to<NullObject<K>>>
class DisposableDictionary : public NullableDictionary<K, V, Hash, Eq> {
public:
    using Base = NullableDictionary<K, V, Hash, Eq>;

    DisposableDictionary() = default;
    explicit DisposableDictionary(Fallback<V> fallbackValue) {
        this->FallbackValue = std::move(fallbackValue.value);
    }
    explicit DisposableDictionary(int capacity) : Base(capacity) {}
    template <std::ranges::input_range M>
    explicit DisposableDictionary(const M& dictionary) : Base(dictionary) {}
    DisposableDictionary(const DisposableDictionary&) = delete;  // two owners would dispose twice
    DisposableDictionary(DisposableDictionary&&) = default;
    ~DisposableDictionary() override {
        if (isDisposed_) return;
        isDisposed_ = true;
        try {
            Dispose(false);
        } catch (...) {
        }
    }

    void Dispose() {
        if (isDisposed_) return;
        isDisposed_ = true;
        Dispose(true);
    }
    // The keys are taken first and each value looked up when its turn comes, so a disposal that
    // adds or removes entries disturbs nothing: removed values are skipped, added ones left alone.
    void Dispose(bool disposing) {
        (void)disposing;
        std::vector<typename Base::Key> keys;
        keys.reserve(this->base().size());
        for (const auto& [k, v] : this->base()) keys.push_back(k);
        detail::DisposeEach([&](auto&& dispose) {
            for (const auto& k : keys) {
                auto it = this->base().find(k);
                if (it != this->base().end()) dispose(it->second);
            }
        });
    }
    bool IsDisposed() const { return isDisposed_; }

private:
    bool isDisposed_ = false;
};

template <class K, DisposableValue V, class Hash = std::hash<NullObject<K>>,
          class Eq = std::equal_to<NullObject<K>>>
class DisposableConcurrentDictionary : public NullableConcurrentDictionary<K, V, Hash, Eq> {
public:
    using Base = NullableConcurrentDictionary<K, V, Hash, Eq>;

    DisposableConcurrentDictionary() = default;
    explicit DisposableConcurrentDictionary(Fallback<V> fallbackValue) {
        this->FallbackValue = std::move(fallbackValue.value);
    }
    DisposableConcurrentDictionary(int concurrencyLevel, int capacity) : Base(concurrencyLevel, capacity) {}
    explicit DisposableConcurrentDictionary(typename Base::Comparer comparer) : Base(std::move(comparer)) {}
    DisposableConcurrentDictionary(DisposableConcurrentDictionary&&) = default;
    ~DisposableConcurrentDictionary() override {
        if (isDisposed_) return;
        isDisposed_ = true;
        try {
            Dispose(false);
        } catch (...) {
        }
    }

    // Takes no lock: dispose from one thread. A value stored meanwhile is not disposed by this pass.
    void Dispose() {
        if (isDisposed_) return;
        isDisposed_ = true;
        Dispose(true);
    }
    // Walks a copy of the values taken when it starts.
    void Dispose(bool disposing) {
        (void)disposing;
        const auto values = this->base().Values();
        detail::DisposeEach([&](auto&& dispose) {
            for (const auto& v : values) dispose(v);
        });
    }
    bool IsDisposed() const { return isDisposed_; }

private:
    bool isDisposed_ = false;
};

}  // namespace RAZoro::Orbit::Tools::Systems
