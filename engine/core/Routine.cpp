/*
 * Decides when a suspended coroutine may go on and resumes it. Both ready() and step() act on the
 * innermost child, because a routine waiting on a nested one has to let that finish first.
 */
#include "engine/core/Routine.h"

#include "engine/core/Time.h"

namespace engine {

namespace detail {
long long routineFrame() {
    return Time::frameCount();
}
double routineScaledTime() {
    return Time::timeAsDouble();
}
double routineRealTime() {
    return Time::realtimeSinceStartupAsDouble();
}
}  // namespace detail

namespace {
Routine::Handle innermost(Routine::Handle h) {
    while (h.promise().child) h = h.promise().child;
    return h;
}
}  // namespace

bool Routine::ready() const {
    if (done()) return false;
    const Wait& w = innermost(h_).promise().wait;
    long long frame = Time::frameCount();
    switch (w.kind) {
        case Wait::Kind::None:
            return true;
        case Wait::Kind::Frame:
            // A wait recorded in frame 10 passes from frame 11 on; the timed kinds also need this,
            // even when already due.
            return frame > w.frame;
        case Wait::Kind::ScaledTime:
            return frame > w.frame && Time::timeAsDouble() >= w.due;
        case Wait::Kind::RealTime:
            return frame > w.frame && Time::realtimeSinceStartupAsDouble() >= w.due;
        case Wait::Kind::Until:
            // An empty condition never becomes ready.
            return frame > w.frame && w.until && w.until();
    }
    return true;
}

void Routine::step() {
    if (!ready()) return;
    Handle h = innermost(h_);
    // Cleared before resuming, since the coroutine may set its next wait while it runs and a later
    // clear would erase it.
    h.promise().wait = {};
    h.resume();
}

}  // namespace engine
