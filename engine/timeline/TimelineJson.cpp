/*
 * Turns timeline JSON into a tree of tracks and clips, or into one logged error. Parse checks the
 * size and the syntax, then a Loader walks down from the root object through tracks, sub-tracks
 * and clips. Type names are looked up in a shared registry of factories, so a type has to be
 * registered before a text that names it is parsed. The field readers throw on a bad value, each
 * level on the way up puts its place in front of the message, and Parse turns the exception into a
 * null result.
 */
#include "engine/timeline/TimelineJson.h"

#include <strings.h>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/timeline/ControlTrack.h"

namespace engine {

using nlohmann::json;

namespace timeline_json {

namespace {
// The key leads the message and the Loader's catches add the path before it, as in "tracks[0]:
// clips[2]: start: not a number". It never returns, so the readers need no value after calling it.
[[noreturn]] void fail(const char* key, const std::string& what) {
    throw std::runtime_error(std::string(key) + ": " + what);
}
}  // namespace

// Only an absent key gives the fallback, here and in the other readers: an explicit null is found,
// has the wrong type and fails.
double number(const json& j, const char* key, double fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) fail(key, "not a number");
    double v = it->get<double>();
    if (!std::isfinite(v)) fail(key, "not a finite number");
    return v;
}

bool flag(const json& j, const char* key, bool fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_boolean()) fail(key, "not true or false");
    return it->get<bool>();
}

std::string text(const json& j, const char* key, const std::string& fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_string()) fail(key, "not a text");
    return it->get<std::string>();
}

// A number written as 3.0 is refused too, since the parser stores it as a floating-point value.
long long integerValue(const json& v, const char* what, long long least, long long most) {
    if (!v.is_number_integer()) fail(what, "not a whole number");
    // Large unsigned values are caught before the conversion to long long, which would wrap them:
    // 18446744073709551615 would become -1 and could pass a range that starts below zero.
    if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(most))
        fail(what, "out of range");
    long long n = v.get<long long>();
    if (n < least || n > most) fail(what, "out of range");
    return n;
}

// The fallback is returned as given, without a check against least and most.
long long integer(const json& j, const char* key, long long fallback, long long least, long long most) {
    auto it = j.find(key);
    return it == j.end() ? fallback : integerValue(*it, key, least, most);
}

// A text is compared with the names only, so "1" does not stand for the number 1. A number must
// equal one of the listed values, which keeps the caller's cast to an enum within its known
// members.
int choice(const json& j, const char* key, int fallback,
           std::initializer_list<std::pair<const char*, int>> names) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (it->is_string()) {
        const std::string& s = it->get_ref<const std::string&>();
        for (auto& [name, value] : names)
            if (strcasecmp(name, s.c_str()) == 0) return value;
        fail(key, "unknown value '" + s + "'");
    }
    if (it->is_number_integer()) {
        long long v = it->get<long long>();
        for (auto& [name, value] : names)
            if (value == v) return value;
        fail(key, "unknown value " + std::to_string(v));
    }
    fail(key, "neither a name nor a number");
}

}  // namespace timeline_json

namespace {

// The clip type is the one used for clips of this track whose asset names no type.
struct TrackType {
    TimelineJson::TrackFactory factory;
    std::string defaultClipType;
};

struct Registry {
    std::map<std::string, TrackType> tracks;
    std::map<std::string, TimelineJson::AssetFactory> assets;
    Registry();
};

// Built on first use, so other files may register types during static initialization whatever the
// order. The constructor has filled in the built-in types by then, and as registration uses
// emplace, it cannot replace them.
Registry& registry() {
    static Registry r;
    return r;
}

using namespace timeline_json;

// Writes to its own maps directly: going through registry() here would re-enter the initialization
// of the static that is still being built.
Registry::Registry() {
    tracks["Track"] = {[](const json&) { return std::make_shared<TrackAsset>(); }, "PlayableAsset"};
    tracks["GroupTrack"] = {[](const json&) { return std::make_shared<GroupTrack>(); }, ""};
    tracks["ControlTrack"] = {[](const json&) { return std::make_shared<ControlTrack>(); },
                              "ControlPlayableAsset"};
    assets["PlayableAsset"] = [](const json&) { return std::make_shared<PlayableAsset>(); };
    assets["ControlPlayableAsset"] = [](const json& j) {
        auto a = std::make_shared<ControlPlayableAsset>();
        a->sourceGameObject.exposedName = text(j, "sourceGameObject");
        a->updateDirector = flag(j, "updateDirector", true);
        a->searchHierarchy = flag(j, "searchHierarchy", false);
        a->active = flag(j, "active", true);
        using P = ControlPlayableAsset::PostPlayback;
        // The numbers come from the enum itself, so a file that gives a number must use the enum's
        // values.
        a->postPlayback = static_cast<P>(choice(j, "postPlayback", static_cast<int>(P::Revert),
                                                {{"active", static_cast<int>(P::Active)},
                                                 {"inactive", static_cast<int>(P::Inactive)},
                                                 {"revert", static_cast<int>(P::Revert)}}));
        return a;
    };
}

// One Loader serves one Parse call, so its counters bound the whole document, not each track or
// level.
struct Loader {
    std::size_t trackCount = 0, clipCount = 0;

    static std::map<std::string, std::string> paths(const json& j, const char* key) {
        std::map<std::string, std::string> out;
        auto it = j.find(key);
        if (it == j.end()) return out;
        if (!it->is_object()) throw std::runtime_error(std::string(key) + ": not an object");
        for (auto& [name, path] : it->items()) {
            if (!path.is_string()) throw std::runtime_error(std::string(key) + "." + name + ": not a text");
            out[name] = path.get<std::string>();
        }
        return out;
    }

    // Returns a reference into j, or to a shared empty list when the key is absent, so callers can
    // loop without a special case. The document must outlive the reference.
    static const json& array(const json& j, const char* key) {
        static const json empty = json::array();
        auto it = j.find(key);
        if (it == j.end()) return empty;
        if (!it->is_array()) throw std::runtime_error(std::string(key) + ": not a list");
        return *it;
    }

    // Wraps readTrack so that whatever fails inside carries the track's place; for nested tracks
    // the places add up, outermost first.
    std::shared_ptr<TrackAsset> track(const json& j, int depth, const std::string& where) {
        try {
            return readTrack(j, depth);
        } catch (const std::exception& e) {
            throw std::runtime_error(where + ": " + e.what());
        }
    }

    std::shared_ptr<TrackAsset> readTrack(const json& j, int depth) {
        // Root tracks come in at depth 1, so with a limit of 16 the sixteenth level still loads
        // and the seventeenth fails. This also bounds the recursion.
        if (depth > TimelineJson::kMaxDepth) throw std::runtime_error("tracks nest too deep");
        if (++trackCount > TimelineJson::kMaxTracks) throw std::runtime_error("too many tracks");
        if (!j.is_object()) throw std::runtime_error("not an object");
        std::string type = text(j, "type");
        auto& reg = registry();
        auto found = reg.tracks.find(type);
        if (found == reg.tracks.end()) throw std::runtime_error("type: unknown track type '" + type + "'");
        // The factory sees the whole track object and can read its own fields from it. The name
        // and muted flag are set afterwards and replace whatever the factory put there.
        std::shared_ptr<TrackAsset> t = found->second.factory(j);
        if (!t) throw std::runtime_error("type: '" + type + "' made no track");
        t->name = text(j, "name", type);
        t->muted = flag(j, "muted", false);
        const json& clips = array(j, "clips");
        for (std::size_t i = 0; i < clips.size(); ++i) {
            try {
                readClip(*t, clips[i], found->second.defaultClipType);
            } catch (const std::exception& e) {
                throw std::runtime_error("clips[" + std::to_string(i) + "]: " + e.what());
            }
        }
        const json& children = array(j, "tracks");
        // A sub-track is read completely, with its clips and its own sub-tracks, before it is
        // attached.
        for (std::size_t i = 0; i < children.size(); ++i)
            t->AddChild(track(children[i], depth + 1, "tracks[" + std::to_string(i) + "]"));
        return t;
    }

    void readClip(TrackAsset& t, const json& j, const std::string& defaultType) {
        if (++clipCount > TimelineJson::kMaxClips) throw std::runtime_error("too many clips");
        if (!j.is_object()) throw std::runtime_error("not an object");
        double start = number(j, "start", 0);
        if (start < 0) throw std::runtime_error("start: negative");
        // With start 1 and end 3 the duration is 2; an end before the start gives a negative one
        // and fails below. A given duration wins over end, but end is still read first as the
        // fallback, so a malformed end fails even then.
        double duration = number(j, "duration", j.contains("end") ? number(j, "end", 0) - start : 0);
        if (duration < 0) throw std::runtime_error("duration: negative");
        double clipIn = number(j, "clipIn", 0);
        if (clipIn < 0) throw std::runtime_error("clipIn: negative");
        double timeScale = number(j, "timeScale", 1);
        // Zero would hold the clip's local time still and a negative scale would run it backwards.
        if (!(timeScale > 0)) throw std::runtime_error("timeScale: not above zero");
        // Each is finite, but the clip's end (and the local end of what it drives) must be too.
        if (!std::isfinite(start + duration)) throw std::runtime_error("start + duration: not a finite end");
        // A duration and a time scale of 1e200 each pass alone, yet their product overflows to
        // infinity.
        if (!std::isfinite(clipIn + duration * timeScale))
            throw std::runtime_error("clipIn + duration * timeScale: not a finite local end");

        // Lets a clip without an asset object become the track's default clip type with default
        // fields.
        static const json noFields = json::object();
        auto at = j.find("asset");
        if (at != j.end() && !at->is_object()) throw std::runtime_error("asset: not an object");
        const json& fields = at != j.end() ? *at : noFields;
        std::string type = text(fields, "type", defaultType);
        auto& reg = registry();
        auto found = reg.assets.find(type);
        if (found == reg.assets.end())
            throw std::runtime_error("asset.type: unknown clip type '" + type + "'");
        std::shared_ptr<PlayableAsset> asset;
        try {
            asset = found->second(fields);
        } catch (const std::exception& e) {
            // The dot joins the prefix to the key that the reader reported, giving for example
            // "asset.updateDirector: not true or false".
            throw std::runtime_error(std::string("asset.") + e.what());
        }
        if (!asset) throw std::runtime_error("asset.type: '" + type + "' made no asset");
        asset->name = text(fields, "name", type);
        // Runs once the fields and the name are set, but before the asset is on a track, so the
        // hook cannot count on a clip or a parent.
        asset->OnAfterLoad();
        // The track decides by the asset's kind; a GroupTrack accepts none, so a clip listed under
        // a group fails the load. The track owns the clip, and the pointer is only borrowed to
        // fill in the rest.
        TimelineClip* clip = t.AddClip(asset, start, duration);
        if (!clip) throw std::runtime_error("the track does not take clips of type '" + type + "'");
        clip->clipIn = clipIn;
        clip->timeScale = timeScale;
        clip->displayName = text(j, "displayName", asset->name);
    }

    std::shared_ptr<TimelineAsset> timeline(const json& j, const std::string& source) {
        if (!j.is_object()) throw std::runtime_error("not an object");
        auto asset = std::make_shared<TimelineAsset>();
        asset->name = text(j, "name", source);
        // The numbers must stay in step with the order of DurationMode, as the result is cast
        // straight to it.
        asset->durationMode = static_cast<TimelineAsset::DurationMode>(
            choice(j, "durationMode", 0, {{"basedOnClips", 0}, {"fixedLength", 1}}));
        // Read and checked in both modes, so a negative value fails even when the duration is
        // based on clips.
        asset->fixedDuration = number(j, "fixedDuration", 0);
        if (asset->fixedDuration < 0) throw std::runtime_error("fixedDuration: negative");
        asset->frameRate = number(j, "frameRate", 60);
        if (!(asset->frameRate > 0)) throw std::runtime_error("frameRate: not above zero");
        asset->defaultReferences = paths(j, "references");
        asset->defaultBindings = paths(j, "bindings");
        const json& tracks = array(j, "tracks");
        for (std::size_t i = 0; i < tracks.size(); ++i)
            asset->AddTrack(track(tracks[i], 1, "tracks[" + std::to_string(i) + "]"));
        return asset;
    }
};

}  // namespace

void TimelineJson::RegisterTrack(const std::string& type, TrackFactory factory, std::string defaultClipType) {
    registry().tracks.emplace(type, TrackType{std::move(factory), std::move(defaultClipType)});
}

void TimelineJson::RegisterClipAsset(const std::string& type, AssetFactory factory) {
    registry().assets.emplace(type, std::move(factory));
}

std::shared_ptr<TimelineAsset> TimelineJson::Parse(std::string_view text, const std::string& source) {
    // Tested before parsing, so an oversized text costs no parsing work or memory.
    if (text.size() > kMaxTextBytes) {
        Debug::LogError("Timeline " + source + ": the text is larger than " + std::to_string(kMaxTextBytes) +
                        " bytes");
        return nullptr;
    }
    // The last argument turns parser exceptions off; a syntax error gives a discarded value
    // instead.
    json j = json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) {
        Debug::LogError("Timeline " + source + ": not valid JSON");
        return nullptr;
    }
    // Errors thrown by registered factories and OnAfterLoad end here as well, if they derive from
    // std::exception. The half-built timeline is released as the exception unwinds.
    try {
        Loader loader;
        return loader.timeline(j, source);
    } catch (const std::exception& e) {
        Debug::LogError("Timeline " + source + ": " + e.what());
        return nullptr;
    }
}

}  // namespace engine
