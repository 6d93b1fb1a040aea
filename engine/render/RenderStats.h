#pragma once
// The render counters of the last walked frame, read by name as a profiler would offer them:
// "Draw Calls Count", "Batches Count", "SetPass Calls Count", "Triangles Count", "Vertices Count".
//
// Nothing is rasterised, so the walk counts what it would submit: per camera, one draw call and one
// batch for each enabled renderer on an active object of a layer the camera renders, plus one for
// each executed pass; one set-pass call per camera that drew anything plus one per pass; a renderer
// is drawn as one quad (two triangles, four vertices). Counting runs only while a counter recorder
// is held, so a frame without readers pays nothing.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

struct RenderCounters {
    int64_t drawCalls = 0, batches = 0, setPassCalls = 0, triangles = 0, vertices = 0;
};

class RenderStats {
public:
    // Whether the engine offers a counter of this name.
    static bool knows(std::string_view counterName);
    // A reader of one counter: counting runs while any reader is held. Null for an unknown name.
    class Recorder {
    public:
        explicit Recorder(std::string_view counterName);
        ~Recorder();
        Recorder(const Recorder&) = delete;
        Recorder& operator=(const Recorder&) = delete;
        bool valid() const { return index_ >= 0; }
        // The counter's value in the last walked frame; none when invalid.
        std::optional<int64_t> lastValue() const;

    private:
        int index_ = -1;
    };

    static const RenderCounters& lastFrame();
    static bool counting();

    // Used by the camera walk.
    static void beginFrame();
    static void addCamera(int64_t renderers, int64_t passes);
    static void endFrame();
    // Forgets the last frame (the player's teardown); readers stay registered.
    static void clearLastFrame();
};

}  // namespace engine
