/*
 * Gathers render counters for a frame and publishes them whole. beginFrame zeroes the building
 * set, addCamera adds to it once per camera, and endFrame copies it to the last set, which
 * lastFrame and the recorders read. Readers therefore see no half-counted frame. Recorders also
 * keep the reader count behind counting().
 */
#include "engine/render/RenderStats.h"

#include <array>

namespace engine {

namespace {
// The position in this list is the counter's index, and the switch in Recorder::lastValue relies
// on the same order.
constexpr std::array<std::string_view, 5> kNames{"Draw Calls Count", "Batches Count", "SetPass Calls Count",
                                                 "Triangles Count", "Vertices Count"};
struct State {
    int readers = 0;
    RenderCounters building, last;
};
State& state() {
    static State s;
    return s;
}
int indexOf(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<int>(i);
    return -1;
}
}  // namespace

bool RenderStats::knows(std::string_view counterName) {
    return indexOf(counterName) >= 0;
}

RenderStats::Recorder::Recorder(std::string_view counterName) : index_(indexOf(counterName)) {
    // An unknown name leaves the index at -1 and registers no reader; the destructor makes the
    // same test, so the count stays balanced.
    if (index_ >= 0) ++state().readers;
}

RenderStats::Recorder::~Recorder() {
    if (index_ >= 0) --state().readers;
}

std::optional<int64_t> RenderStats::Recorder::lastValue() const {
    const RenderCounters& c = state().last;
    switch (index_) {
        case 0:
            return c.drawCalls;
        case 1:
            return c.batches;
        case 2:
            return c.setPassCalls;
        case 3:
            return c.triangles;
        case 4:
            return c.vertices;
        default:
            return std::nullopt;
    }
}

const RenderCounters& RenderStats::lastFrame() {
    return state().last;
}

bool RenderStats::counting() {
    return state().readers > 0;
}

void RenderStats::beginFrame() {
    state().building = {};
}

// With 10 renderers and 2 passes this adds 12 draw calls, 12 batches, 3 set-pass calls, 20
// triangles and 40 vertices. A camera with neither adds nothing.
void RenderStats::addCamera(int64_t renderers, int64_t passes) {
    RenderCounters& c = state().building;
    c.drawCalls += renderers + passes;
    c.batches += renderers + passes;
    if (renderers + passes > 0) c.setPassCalls += 1 + passes;
    c.triangles += renderers * 2;
    c.vertices += renderers * 4;
}

void RenderStats::endFrame() {
    state().last = state().building;
}

void RenderStats::clearLastFrame() {
    state().last = {};
    state().building = {};
}

}  // namespace engine
