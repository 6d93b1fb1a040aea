#pragma once
// Video clips as data. Nothing is decoded: a clip is its size, length, frame rate and audio tracks,
// plus how the simulated decoder behaves when it is prepared (latency, stalls, an error, frames it
// fails to deliver), so that players behave deterministically on every run.
//
// JSON form: {"name", "width", "height", "length" (seconds), "frameRate", "audioTrackCount",
//             "prepareFrames" (frames until prepared, 2), "prepareStalls" (preparations that never
//             complete, 0), "missingFrames" (frames decoded but never delivered, 0), "error" (text of
//             the error that preparations end with; none when empty), "prepareErrors" (how many
//             preparations end with it, 1)}
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class VideoClip {
public:
    static constexpr uint16_t kMaxAudioTracks = 64;
    // Its texture lives on the CPU: at most 4096 x 4096.
    static constexpr uint32_t kMaxSide = 4096;

    std::string name;
    uint32_t width = 0, height = 0;
    double length = 0;
    double frameRate = 0;
    uint16_t audioTrackCount = 0;

    // The simulated decoder.
    int prepareFrames = 2;
    int prepareStalls = 0;
    int missingFrames = 0;
    std::string error;
    int prepareErrors = 1;

    // Frames in the clip: length times frame rate, rounded.
    uint64_t frameCount() const;

    // Throws std::runtime_error naming the field for a value out of range.
    static std::shared_ptr<VideoClip> FromJson(const nlohmann::json& j);
};

}  // namespace engine
