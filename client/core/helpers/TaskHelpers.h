#pragma once
// Waiting for a group of tasks while keeping every outcome, success or failure.
#include <exception>
#include <vector>

#include "engine/async/Task.h"

namespace ROZazuvi {

class TaskHelpers {
public:
    // Outcome of one task: its value (T's default on failure) and its failure, if any.
    template <class T = void>
    struct Result {
        T Value{};
        std::exception_ptr Exception;
        bool IsSuccess() const { return Exception == nullptr; }
    };

    // Completes once every task has completed; element i is the outcome of tasks[i]. A failing or
    // cancelled task never fails the group.
    static engine::Task<std::vector<Result<>>> WhenAllSettled(std::vector<engine::Task<>> tasks);

    template <class T>
    static engine::Task<std::vector<Result<T>>> WhenAllSettled(std::vector<engine::Task<T>> tasks) {
        std::vector<engine::Task<Result<T>>> wrapped;
        wrapped.reserve(tasks.size());
        for (auto& t : tasks) wrapped.push_back(WrapTaskResult(std::move(t)));
        co_return co_await engine::whenAll(std::move(wrapped));
    }

private:
    static engine::Task<Result<>> WrapTaskResult(engine::Task<> task);

    template <class T>
    static engine::Task<Result<T>> WrapTaskResult(engine::Task<T> task) {
        try {
            co_return Result<T>{co_await task, nullptr};
        } catch (...) {
            co_return Result<T>{T{}, std::current_exception()};
        }
    }
};

template <>
struct TaskHelpers::Result<void> {
    std::exception_ptr Exception;
    bool IsSuccess() const { return Exception == nullptr; }
};

}  // namespace ROZazuvi
