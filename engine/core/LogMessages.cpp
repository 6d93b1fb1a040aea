/*
 * Keeps a mutex-guarded list of log handlers under ids counted up from 1. raise calls a copy of
 * the list outside the lock, so a handler can add or remove handlers without deadlock, with effect
 * from the next line raised.
 */
#include "engine/core/LogMessages.h"

#include <memory>
#include <mutex>
#include <vector>

namespace engine {

namespace {
struct Entry {
    int id;
    std::shared_ptr<LogMessages::Handler> handler;
};
std::mutex gMutex;
std::vector<Entry> gEntries;
int gLastId = 0;
thread_local bool tRaising = false;
}  // namespace

int LogMessages::Add(Handler handler) {
    if (!handler) return 0;
    std::lock_guard lock(gMutex);
    gEntries.push_back({++gLastId, std::make_shared<Handler>(std::move(handler))});
    return gLastId;
}

bool LogMessages::Remove(int id) {
    std::lock_guard lock(gMutex);
    for (auto it = gEntries.begin(); it != gEntries.end(); ++it)
        if (it->id == id) {
            gEntries.erase(it);
            return true;
        }
    return false;
}

std::size_t LogMessages::count() {
    std::lock_guard lock(gMutex);
    return gEntries.size();
}

void LogMessages::raise(LogSeverity severity, std::string_view line) {
    // A subscriber that logs does not reach the subscribers again.
    if (tRaising) return;
    std::vector<Entry> snapshot;
    {
        std::lock_guard lock(gMutex);
        if (gEntries.empty()) return;
        snapshot = gEntries;
    }
    tRaising = true;
    for (const auto& e : snapshot) {
        // A failure is dropped so that the remaining handlers still run and tRaising is cleared
        // afterwards; left set, it would silence this thread's later lines.
        try {
            (*e.handler)(line, {}, severity);
        } catch (...) {
        }
    }
    tRaising = false;
}

}  // namespace engine
