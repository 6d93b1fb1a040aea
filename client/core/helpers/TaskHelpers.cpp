/*
 * Wraps each task in a coroutine that turns a thrown exception into a stored result, then awaits
 * the wrappers together, so one failure does not hide the other outcomes.
 */
#include "client/core/helpers/TaskHelpers.h"

namespace ROZazuvi {

engine::Task<TaskHelpers::Result<>> TaskHelpers::WrapTaskResult(engine::Task<> task) {
    try {
        co_await task;
        co_return Result<>{nullptr};
    } catch (...) {
        co_return Result<>{std::current_exception()};
    }
}

engine::Task<std::vector<TaskHelpers::Result<>>> TaskHelpers::WhenAllSettled(
    std::vector<engine::Task<>> tasks) {
    std::vector<engine::Task<Result<>>> wrapped;
    wrapped.reserve(tasks.size());
    for (auto& t : tasks) wrapped.push_back(WrapTaskResult(std::move(t)));
    co_return co_await engine::whenAll(std::move(wrapped));
}

}  // namespace ROZazuvi
