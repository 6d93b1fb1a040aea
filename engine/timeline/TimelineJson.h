#pragma once
// Timeline assets in our JSON form, so that timelines are data written as files:
//
//   {
//     "name": "fish_idle",                      optional; the asset's name
//     "durationMode": "basedOnClips",           or "fixedLength" with "fixedDuration": seconds
//     "frameRate": 60,
//     "references": { "glow": "Model/Glow" },   exposed name -> object path from the director's object
//     "bindings": { "Actions": "." },           track name -> object path ("" or "." the object itself)
//     "tracks": [
//       { "type": "ControlTrack",               a registered track type ("GroupTrack" holds "tracks")
//         "name": "Nested", "muted": false,
//         "clips": [
//           { "start": 1.0, "duration": 2.0,    seconds; "end" may stand for "duration"
//             "clipIn": 0, "timeScale": 1,
//             "displayName": "Swim",
//             "asset": { "type": "ControlPlayableAsset", "sourceGameObject": "child",
//                        "updateDirector": true, "searchHierarchy": false, "active": true,
//                        "postPlayback": "revert" } } ],
//         "tracks": [ ... ] }                    sub-tracks
//     ]
//   }
//
// A clip's "asset" may leave out "type" for the track's own clip type, and the asset's fields sit in
// the "asset" object. Every field is optional and checked: numbers must be finite, starts and
// durations not negative, time scales above zero, and a track takes only its own clip types. The
// form is bounded (nesting, tracks, clips, text size); anything else fails the whole load, which
// logs the reason and gives no asset.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/timeline/Timeline.h"

namespace engine {

class TimelineJson {
public:
    static constexpr std::size_t kMaxTextBytes = 8u << 20;
    static constexpr int kMaxDepth = 16;
    static constexpr std::size_t kMaxTracks = 4096;
    static constexpr std::size_t kMaxClips = 200000;

    // Reads the fields of a track type from its JSON object (common fields are read for it).
    using TrackFactory = std::function<std::shared_ptr<TrackAsset>(const nlohmann::json& track)>;
    // Makes a clip asset from the clip's "asset" object.
    using AssetFactory = std::function<std::shared_ptr<PlayableAsset>(const nlohmann::json& asset)>;

    // The first registration of a name stays.
    static void RegisterTrack(const std::string& type, TrackFactory factory, std::string defaultClipType);
    static void RegisterClipAsset(const std::string& type, AssetFactory factory);

    // Null (and a logged error naming `source`) when the text is not a valid timeline.
    static std::shared_ptr<TimelineAsset> Parse(std::string_view text,
                                                const std::string& source = "timeline");
};

// Field readers for factories: the default when the key is absent; a wrong type or value throws
// std::runtime_error naming the key.
namespace timeline_json {
double number(const nlohmann::json& j, const char* key, double fallback);
bool flag(const nlohmann::json& j, const char* key, bool fallback);
std::string text(const nlohmann::json& j, const char* key, const std::string& fallback = {});
long long integer(const nlohmann::json& j, const char* key, long long fallback, long long least,
                  long long most);
// A whole number given as a value (a list item, say); `what` names it in the error.
long long integerValue(const nlohmann::json& v, const char* what, long long least, long long most);
// A value given as a number, or as one of the names (matched without regard to case).
int choice(const nlohmann::json& j, const char* key, int fallback,
           std::initializer_list<std::pair<const char*, int>> names);
}  // namespace timeline_json

}  // namespace engine
