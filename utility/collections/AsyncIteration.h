#pragma once
// Asynchronous iteration: ForeachAsync and ForAsync run an action per element, SelectAsync maps every
// element to a value, SelectManyAsync to a sequence of values. None starts a thread: all concurrency
// comes from the tasks the caller's functions return, and the call resumes on whatever thread
// completes the task it waits for.
//
// The windowed forms (with maxParallelCount) are coroutines: they run in the caller up to their first
// wait that cannot be satisfied at once, pull source one element at a time and keep at most
// maxParallelCount tasks outstanding (one when it is 0 or less; ForeachAsync counts only tasks not
// yet completed, so it can reach maxParallelCount + 1 for a moment). An error raised by the function
// or by the walk of source ends the call's task with that error.
//
//   ForeachAsync / ForAsync  a task removed from the window when it completes is never reported,
//                            and a cancellation request completes the call successfully at once:
//                            both report success for work that failed or never ran (by design).
//                            While a debugger is attached they run one element at a time.
//   SelectAsync              a cancellation request starts nothing more; the call waits for the
//                            window and completes with every value collected.
//   SelectManyAsync          a cancellation request before its final step ends it cancelled.
//
// Values are grouped by harvest (each wait that found completed tasks), harvests in time order and
// the final wait last, each group in start order. A named source is walked where it lives, so keep
// it alive until the task completes; a temporary is moved into the call.
#include <algorithm>
#include <atomic>
#include <climits>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <ranges>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

#include "utility/collections/SequenceExtensions.h"
#include "utility/systems/Debugger.h"
#include "utility/systems/Task.h"

namespace RAZoro::Orbit::Tools {

namespace detail {

template <class X>
struct TaskValue;
template <class X>
struct TaskValue<Systems::Task<X>> {
    using type = X;
};

// The value type of the task that selector returns for an element (positional: and its position).
template <class F, class T, bool Positional>
struct Selected {
    using type = std::invoke_result_t<F&, const T&>;
};
template <class F, class T>
struct Selected<F, T, true> {
    using type = std::invoke_result_t<F&, const T&, int>;
};
template <class F, class T, bool Positional>
using SelectedValue =
    typename TaskValue<std::remove_cvref_t<typename Selected<F, T, Positional>::type>>::type;

template <class F, class T>
concept ElementSelector = std::invocable<F&, const T&>;
template <class F, class T>
concept PositionalSelector = std::invocable<F&, const T&, int> && !std::invocable<F&, const T&>;

template <bool Positional, class F, class T>
auto CallSelector(F& fn, const T& item, int index) {
    if constexpr (Positional)
        return fn(item, index);
    else
        return fn(item);
}

// The positions of a windowed call advance with an atomic add.
inline void Advance(int& index) {
    std::atomic_ref<int>(index).fetch_add(1);
}

template <class R>
int CountOf(const R& range) {
    const auto n = std::ranges::size(range);
    return n > static_cast<decltype(n)>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

template <class Task>
bool Completed(const Task& t) {
    return t.isCompleted();
}

// ForeachAsync (Positional false) and ForAsync (true) with a window.
template <bool Positional, class T, class F>
Systems::Task<> ActWindowed(Enumerable<T> source, F fn, int maxParallelCount, std::stop_token token) {
    int index = 0;
    if (Systems::Debugger::IsAttached()) {
        for (const auto& item : source) {
            Systems::Task<> step = CallSelector<Positional>(fn, item, index);
            co_await step;
            if constexpr (Positional) index += 1;
        }
        co_return;
    }
    std::vector<Systems::Task<>> list;
    for (const auto& item : source) {
        if (token.stop_requested()) co_return;
        list.push_back(CallSelector<Positional>(fn, item, index));
        if constexpr (Positional) Advance(index);
        std::ptrdiff_t counted;
        if constexpr (Positional)
            counted = std::ssize(list);
        else
            counted = std::ranges::count_if(list, [](const Systems::Task<>& t) { return !t.isCompleted(); });
        if (counted >= maxParallelCount) {
            auto any = Systems::whenAny(list);
            co_await any;
            RemoveWhere(list, Completed<Systems::Task<>>);
        }
    }
    auto all = Systems::whenAll(std::move(list));
    co_await all;
}

// Appends the value of a completed task (SelectManyAsync: every element of its sequence); a failed or
// cancelled task raises its aggregate error.
template <bool Many, class R, class V>
void Collect(std::vector<R>& results, const Systems::Task<V>& task) {
    if constexpr (Many) {
        for (const auto& v : task.value()) results.push_back(v);
    } else {
        results.push_back(task.value());
    }
}

// SelectAsync (Many false) and SelectManyAsync (true) with a window; V is the selector's task value.
template <bool Many, bool Positional, class R, class V, class T, class F>
Systems::Task<std::vector<R>> SelectWindowed(Enumerable<T> source, F selector, int maxParallelCount,
                                             std::stop_token token) {
    std::vector<R> results;
    std::vector<Systems::Task<V>> tasks;
    int index = 0;
    for (const auto& item : source) {
        if (token.stop_requested()) break;
        tasks.push_back(CallSelector<Positional>(selector, item, index));
        if constexpr (Positional) Advance(index);
        if (std::ssize(tasks) >= maxParallelCount) {
            auto any = Systems::whenAny(tasks);
            co_await any;
            std::vector<Systems::Task<V>> completedTasks;
            std::ranges::copy_if(tasks, std::back_inserter(completedTasks), Completed<Systems::Task<V>>);
            for (const auto& t : completedTasks) Collect<Many>(results, t);
            RemoveWhere(tasks, [&completedTasks](const Systems::Task<V>& t) {
                return std::ranges::find(completedTasks, t) != completedTasks.end();
            });
        }
    }
    auto all = Systems::whenAll(std::move(tasks));
    if constexpr (Many) {
        auto joined = Systems::continueWith(
            all,
            [](const Systems::Task<std::vector<V>>& done) {
                std::vector<R> out;
                for (const auto& sequence : done.value())
                    for (const auto& v : sequence) out.push_back(v);
                return out;
            },
            token);
        auto rest = co_await joined;
        results.insert(results.end(), std::make_move_iterator(rest.begin()),
                       std::make_move_iterator(rest.end()));
    } else {
        auto rest = co_await all;
        results.insert(results.end(), std::make_move_iterator(rest.begin()),
                       std::make_move_iterator(rest.end()));
    }
    co_return std::move(results);
}

// The tasks of an all-at-once call, one per element in source order.
template <bool Positional, class V, class R, class F>
std::vector<Systems::Task<V>> StartAll(const R& source, F& selector) {
    std::vector<Systems::Task<V>> tasks;
    int index = 0;
    for (const auto& item : source) {
        tasks.push_back(CallSelector<Positional>(selector, item, index));
        if constexpr (Positional) index += 1;
    }
    return tasks;
}

template <bool Positional, class R, class F>
auto SelectAllAtOnce(const R& source, F& selector) {
    using V = SelectedValue<F, ElementOf<R>, Positional>;
    return Systems::whenAll(StartAll<Positional, V>(source, selector));
}

template <bool Positional, class R, class F>
auto SelectManyAllAtOnce(const R& source, F& selector) {
    using V = SelectedValue<F, ElementOf<R>, Positional>;
    using Out = ElementOf<V>;
    auto all = Systems::whenAll(StartAll<Positional, V>(source, selector));
    return Systems::continueWith(all, [](const Systems::Task<std::vector<V>>& done) {
        // Read at once (a failure raises here); walked lazily, anew on every walk.
        return Enumerable<Out>([sequences = done.value()]() -> Generator<Out> {
            for (const auto& sequence : sequences)
                for (const auto& v : sequence) co_yield v;
        });
    });
}

// The source as a list with its element count: a collection itself, any other sequence copied first.
template <bool Positional, class R, class F>
Systems::Task<> ActOverCount(R&& source, F fn, std::stop_token token) {
    using T = ElementOf<R>;
    if constexpr (Collection<std::remove_cvref_t<R>>) {
        const int count = CountOf(source);
        return ActWindowed<Positional>(AsEnumerable(std::forward<R>(source)), std::move(fn), count, token);
    } else {
        auto copy = ToVector(source);
        const int count = CountOf(copy);
        return ActWindowed<Positional>(Enumerable<T>::From(std::move(copy)), std::move(fn), count, token);
    }
}

}  // namespace detail

// ---- Actions ----

// action(element) per element, at most maxParallelCount not-completed tasks in the window.
template <std::ranges::input_range R, class F>
requires detail::ElementSelector<F, ElementOf<R>> Systems::Task<> ForeachAsync(
    R&& source, F action, int maxParallelCount, std::stop_token cancellationToken = {}) {
    return detail::ActWindowed<false>(detail::AsEnumerable(std::forward<R>(source)), std::move(action),
                                      maxParallelCount, cancellationToken);
}
// With a window of the element count: every element starts before the first wait.
template <std::ranges::input_range R, class F>
requires detail::ElementSelector<F, ElementOf<R>> Systems::Task<> ForeachAsync(
    R&& source, F action, std::stop_token cancellationToken = {}) {
    return detail::ActOverCount<false>(std::forward<R>(source), std::move(action), cancellationToken);
}

// selector(element, position) per element, at most maxParallelCount tasks in the window.
template <std::ranges::input_range R, class F>
requires std::invocable < F&, const ElementOf<R>
&, int > Systems::Task<> ForAsync(R&& source, F selector, int maxParallelCount,
                                  std::stop_token cancellationToken = {}) {
    return detail::ActWindowed<true>(detail::AsEnumerable(std::forward<R>(source)), std::move(selector),
                                     maxParallelCount, cancellationToken);
}
template <std::ranges::input_range R, class F>
requires std::invocable < F&, const ElementOf<R>
&, int > Systems::Task<> ForAsync(R&& source, F selector, std::stop_token cancellationToken = {}) {
    return detail::ActOverCount<true>(std::forward<R>(source), std::move(selector), cancellationToken);
}

// ---- Mapping to one value ----

// All at once: the combined wait for every element's task, values in source order.
template <std::ranges::input_range R, class F>
requires detail::ElementSelector<F, ElementOf<R>>
auto SelectAsync(const R& source, F selector) {
    return detail::SelectAllAtOnce<false>(source, selector);
}
template <std::ranges::input_range R, class F>
requires detail::PositionalSelector<F, ElementOf<R>>
auto SelectAsync(const R& source, F selector) {
    return detail::SelectAllAtOnce<true>(source, selector);
}

// Windowed: values by harvest (see above). A task of std::vector of the selector's task value.
template <std::ranges::input_range R, class F>
requires detail::ElementSelector<F, ElementOf<R>>
auto SelectAsync(R&& source, F selector, int maxParallelCount, std::stop_token cancellationToken = {}) {
    using V = detail::SelectedValue<F, ElementOf<R>, false>;
    return detail::SelectWindowed<false, false, V, V>(detail::AsEnumerable(std::forward<R>(source)),
                                                      std::move(selector), maxParallelCount,
                                                      cancellationToken);
}
template <std::ranges::input_range R, class F>
requires detail::PositionalSelector<F, ElementOf<R>>
auto SelectAsync(R&& source, F selector, int maxParallelCount, std::stop_token cancellationToken = {}) {
    using V = detail::SelectedValue<F, ElementOf<R>, true>;
    return detail::SelectWindowed<false, true, V, V>(detail::AsEnumerable(std::forward<R>(source)),
                                                     std::move(selector), maxParallelCount,
                                                     cancellationToken);
}

// ---- Mapping to sequences ----

// All at once: the concatenation of every element's sequence, in source order.
template <std::ranges::input_range R, class F>
requires detail::ElementSelector<F, ElementOf<R>>
auto SelectManyAsync(const R& source, F selector) {
    return detail::SelectManyAllAtOnce<false>(source, selector);
}
template <std::ranges::input_range R, class F>
requires detail::PositionalSelector<F, ElementOf<R>>
auto SelectManyAsync(const R& source, F selector) {
    return detail::SelectManyAllAtOnce<true>(source, selector);
}

// Windowed: the sequences' elements by harvest; the final step is bound to the token. A task of
// std::vector of the sequences' element type.
template <std::ranges::input_range R, class F>
requires detail::ElementSelector<F, ElementOf<R>>
auto SelectManyAsync(R&& source, F selector, int maxParallelCount, std::stop_token cancellationToken = {}) {
    using V = detail::SelectedValue<F, ElementOf<R>, false>;
    return detail::SelectWindowed<true, false, ElementOf<V>, V>(detail::AsEnumerable(std::forward<R>(source)),
                                                                std::move(selector), maxParallelCount,
                                                                cancellationToken);
}
template <std::ranges::input_range R, class F>
requires detail::PositionalSelector<F, ElementOf<R>>
auto SelectManyAsync(R&& source, F selector, int maxParallelCount, std::stop_token cancellationToken = {}) {
    using V = detail::SelectedValue<F, ElementOf<R>, true>;
    return detail::SelectWindowed<true, true, ElementOf<V>, V>(detail::AsEnumerable(std::forward<R>(source)),
                                                               std::move(selector), maxParallelCount,
                                                               cancellationToken);
}

}  // namespace RAZoro::Orbit::Tools
