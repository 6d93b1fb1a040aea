#pragma once
// Thread identity and the main-thread queue; the worker pool is the utility library's, re-exported.
#include <cstddef>
#include <functional>

#include "utility/systems/ThreadPool.h"

namespace engine {

using RAZoro::Orbit::Tools::Systems::carryContext;
using RAZoro::Orbit::Tools::Systems::setThreadName;
using RAZoro::Orbit::Tools::Systems::threadName;
using RAZoro::Orbit::Tools::Systems::ThreadPool;

// Marks the calling thread as the engine's main thread and names it "Main"; no other thread is.
void markMainThread();
bool isMainThread();
bool hasMainThread();

// Work handed to the main thread; drained once per frame by the player.
class MainThreadQueue {
public:
    static void post(std::function<void()> fn);
    // Runs everything posted before the call; work posted while draining waits for the next drain.
    // A failing item goes to the unhandled-failure handler (see Task.h) and the rest still run.
    // Returns the number of items run.
    static std::size_t drain();
    static std::size_t pending();
    // Drops queued work without running it (tear-down).
    static void clear();
};

}  // namespace engine
