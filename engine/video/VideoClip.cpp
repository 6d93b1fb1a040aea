/*
 * Turns a JSON description into a clip whose fields are range-checked, and derives the frame count
 * from length and rate. A description that fails a check throws, so a clip is returned only when
 * its checks have passed.
 */
#include "engine/video/VideoClip.h"

#include <cmath>
#include <stdexcept>

#include "engine/timeline/TimelineJson.h"

namespace engine {

// Zero means no countable frames: a length or rate that is zero, negative or NaN, or a product too
// large. Rounding absorbs small errors: 10.01 s at 29.97 gives 299.9997, so 300 frames.
uint64_t VideoClip::frameCount() const {
    if (!(length > 0) || !(frameRate > 0)) return 0;
    double n = std::round(length * frameRate);
    return n >= 9.0e15 ? 0 : static_cast<uint64_t>(n);
}

std::shared_ptr<VideoClip> VideoClip::FromJson(const nlohmann::json& j) {
    using namespace timeline_json;
    if (!j.is_object()) throw std::runtime_error("videoClip: not an object");
    auto c = std::make_shared<VideoClip>();
    c->name = text(j, "name");
    c->width = static_cast<uint32_t>(integer(j, "width", 0, 0, kMaxSide));
    c->height = static_cast<uint32_t>(integer(j, "height", 0, 0, kMaxSide));
    c->length = number(j, "length", 0);
    c->frameRate = number(j, "frameRate", 0);
    if (c->length < 0 || c->length > 86400) throw std::runtime_error("videoClip.length: out of range");
    if (c->frameRate < 0 || c->frameRate > 1000)
        throw std::runtime_error("videoClip.frameRate: out of range");
    c->audioTrackCount = static_cast<uint16_t>(integer(j, "audioTrackCount", 0, 0, kMaxAudioTracks));
    c->prepareFrames = static_cast<int>(integer(j, "prepareFrames", 2, 0, 100000));
    c->prepareStalls = static_cast<int>(integer(j, "prepareStalls", 0, 0, 100000));
    c->missingFrames = static_cast<int>(integer(j, "missingFrames", 0, 0, 100000000));
    c->error = text(j, "error");
    c->prepareErrors = static_cast<int>(integer(j, "prepareErrors", 1, 0, 100000));
    return c;
}

}  // namespace engine
