#pragma once
// Generator<T>: a single-pass lazy sequence written as a coroutine (co_yield). The body runs only
// while the sequence is walked, one step per element; a failure in the body comes out of the
// iterator step that reached it. Moving a generator moves the walk; it cannot be copied.
//
//   Generator<int> count(int n) { for (int i = 0; i < n; ++i) co_yield i; }
//   for (int i : count(3)) ...
#include <coroutine>
#include <cstddef>
#include <exception>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

namespace RAZoro::Orbit::Tools {

template <class T>
class Generator {
public:
    using value_type = std::remove_cvref_t<T>;

    struct promise_type {
        // Yielded lvalues are referred to, temporaries are copied into the frame.
        const value_type* current = nullptr;
        std::exception_ptr error;

        Generator get_return_object() {
            return Generator(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(const value_type& v) noexcept {
            current = std::addressof(v);
            return {};
        }
        struct CopyAwaiter {
            value_type value;
            promise_type* p;
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) noexcept { p->current = std::addressof(value); }
            void await_resume() noexcept {}
        };
        template <class U>
        requires(!std::is_lvalue_reference_v<U>) CopyAwaiter yield_value(U&& v) {
            return CopyAwaiter{value_type(std::forward<U>(v)), this};
        }
        void return_void() noexcept {}
        void unhandled_exception() { error = std::current_exception(); }
        template <class U>
        std::suspend_never await_transform(U&&) = delete;  // no co_await inside a generator
    };

    class iterator {
    public:
        using value_type = Generator::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = const value_type&;
        using iterator_category = std::input_iterator_tag;

        iterator() = default;
        explicit iterator(std::coroutine_handle<promise_type> h) : h_(h) {}
        reference operator*() const { return *h_.promise().current; }
        const value_type* operator->() const { return h_.promise().current; }
        iterator& operator++() {
            step(h_);
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator& it, std::default_sentinel_t) { return !it.h_ || it.h_.done(); }

    private:
        std::coroutine_handle<promise_type> h_;
    };

    Generator() = default;
    Generator(Generator&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Generator& operator=(Generator o) noexcept {
        std::swap(h_, o.h_);
        return *this;
    }
    ~Generator() {
        if (h_) h_.destroy();
    }

    // Starts the walk; a generator is walked once.
    iterator begin() {
        if (h_ && !started_) {
            started_ = true;
            step(h_);
        }
        return iterator(h_);
    }
    std::default_sentinel_t end() const noexcept { return {}; }

private:
    explicit Generator(std::coroutine_handle<promise_type> h) : h_(h) {}
    static void step(std::coroutine_handle<promise_type> h) {
        h.resume();
        if (h.done() && h.promise().error) std::rethrow_exception(std::exchange(h.promise().error, nullptr));
    }
    std::coroutine_handle<promise_type> h_;
    bool started_ = false;
};

}  // namespace RAZoro::Orbit::Tools
