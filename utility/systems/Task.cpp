#include "utility/systems/Task.h"

#include <algorithm>
#include <cstdio>

namespace RAZoro::Orbit::Tools::Systems {

namespace {
std::mutex gHandlerMutex;
std::function<void(std::exception_ptr)> gHandler;
}  // namespace

void setUnhandledTaskErrorHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(gHandlerMutex);
    gHandler = std::move(handler);
}

namespace {
struct UnhandledSubscribers {
    std::mutex mutex;
    int next = 1;
    std::vector<std::pair<int, std::shared_ptr<UnhandledExceptionHandler>>> list;
};
UnhandledSubscribers& unhandledSubscribers() {
    static UnhandledSubscribers s;
    return s;
}
}  // namespace

int subscribeUnhandledException(UnhandledExceptionHandler handler) {
    auto& s = unhandledSubscribers();
    std::lock_guard lock(s.mutex);
    int id = s.next++;
    s.list.emplace_back(id, std::make_shared<UnhandledExceptionHandler>(std::move(handler)));
    return id;
}

void unsubscribeUnhandledException(int id) {
    auto& s = unhandledSubscribers();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.list, [id](const auto& e) { return e.first == id; });
}

void raiseUnhandledException(const std::exception_ptr& error) {
    if (!error) return;
    std::vector<std::shared_ptr<UnhandledExceptionHandler>> run;
    {
        auto& s = unhandledSubscribers();
        std::lock_guard lock(s.mutex);
        for (auto& e : s.list) run.push_back(e.second);
    }
    for (auto& h : run) {
        try {
            if (*h) (*h)(error);
        } catch (...) {
            // A failing subscriber must not hide the failure from the others.
        }
    }
}

void reportUnhandledTaskError(std::exception_ptr error) {
    raiseUnhandledException(error);
    std::function<void(std::exception_ptr)> h;
    {
        std::lock_guard lock(gHandlerMutex);
        h = gHandler;
    }
    if (h) {
        h(error);
        return;
    }
    std::fprintf(stderr, "Unhandled task failure: %s\n", describeException(error).c_str());
}

std::string describeException(std::exception_ptr error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

bool isCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::vector<std::exception_ptr> exceptionChain(std::exception_ptr error) {
    std::vector<std::exception_ptr> chain;
    while (error) {
        chain.push_back(error);
        std::exception_ptr inner;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            try {
                std::rethrow_if_nested(e);
            } catch (...) {
                inner = std::current_exception();
            }
        } catch (...) {
        }
        error = inner;
    }
    return chain;
}

}  // namespace RAZoro::Orbit::Tools::Systems
