/*
 * Turns video clips from timeline JSON into graph nodes and decides on every prepared frame which
 * videos to get ready. The registered JSON reader fills a clip asset, CreateTrackMixer writes the
 * clip's start and clip-in times into that asset, and CreatePlayable copies the asset's settings
 * into a behaviour of its own. The track's mixer then finds those behaviours through its input
 * ports. The copy holds the times the asset has at that moment, so CreateTrackMixer has to run
 * first for the mixer to compare current start times.
 */
#include "game/timeline/VideoTrack.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/timeline/TimelineJson.h"

namespace RAZoro::Timeline {

// Plain pointers that own nothing. They are good for the pass that filled them, so don't read them
// from elsewhere.
std::vector<VideoPlayableBehaviour*> VideoSchedulerPlayableBehaviour::CachedBehaviours;
std::map<const engine::RenderTexture*, VideoPlayableBehaviour*> VideoSchedulerPlayableBehaviour::CachedOwners;

// ---- Clip asset ----

double VideoPlayableAsset::duration() const {
    return videoClip ? videoClip->length : engine::PlayableAsset::duration();
}

unsigned VideoPlayableAsset::clipCaps() const {
    using namespace engine::ClipCaps;
    return ClipIn | SpeedMultiplier | Blending | (loop ? Looping : 0u);
}

engine::Playable VideoPlayableAsset::CreatePlayable(engine::PlayableGraph graph, engine::GameObject* owner) {
    // A clip without a video still gets a node. It has no video behaviour, so the mixer's loops
    // pass over it.
    if (!videoClip) return graph.CreatePlayable();
    engine::IExposedPropertyTable* resolver = graph.GetResolver();
    // The cast serves the log line alone: a resolver that is no engine object is logged as
    // "table", a missing one as "null".
    auto* resolverObject = dynamic_cast<engine::Object*>(resolver);
    engine::Debug::Log(
        fmt::format("Timeline video create playable: clip='{}', owner='{}', resolver='{}'", videoClip->name,
                    owner ? owner->name() : "null",
                    resolverObject ? resolverObject->typeName() : (resolver ? "table" : "null")));
    auto b = std::make_shared<VideoPlayableBehaviour>();
    // Assigns just the settings part of the asset. The behaviour has its own copy, so later
    // changes to the asset don't reach a node already built.
    static_cast<VideoClipSettings&>(*b) = *this;
    engine::Playable node = graph.CreatePlayable(b);
    // Comes after the copy so that the behaviour is initialized with its settings in place.
    b->Initialize(owner ? owner->transform() : nullptr, resolver);
    return node;
}

engine::RenderTexture* VideoPlayableAsset::SharedRenderTexture(const std::string& name) {
    static std::map<std::string, engine::Ref<engine::RenderTexture>> shared;
    auto found = shared.find(name);
    // An entry whose texture has gone counts as not found, and a new texture is made under the
    // same name.
    if (found != shared.end() && found->second) return found->second.get();
    // Each one is a full-screen texture: a timeline naming ever new ones must not fill the memory.
    std::erase_if(shared, [](const auto& entry) { return !entry.second; });
    // Dead entries were erased just above, so the limit counts live textures: with 16 entries, one
    // of them dead, 15 remain and a new name still fits.
    if (shared.size() >= kMaxSharedRenderTextures) {
        engine::Debug::LogError(
            fmt::format("Timeline video: no render texture shared as '{}': already {} shared", name,
                        kMaxSharedRenderTextures));
        return nullptr;
    }
    // Adds an empty entry first. If making the texture throws, that entry reads as dead on the
    // next call and does no harm.
    auto& slot = shared[name];
    {
        auto rt = std::make_unique<engine::RenderTexture>(1920, 1080, 0, engine::RenderTextureFormat::ARGB32);
        rt->setName(name);
        rt->hideFlags = engine::HideFlags::HideAndDontSave;
        rt->Create();
        slot = engine::Ref<engine::RenderTexture>(
            static_cast<engine::RenderTexture*>(engine::Object::Adopt(std::move(rt))));
    }
    return slot.get();
}

// ---- Track ----

void VideoTrack::UpdateClipDisplay(engine::TimelineClip& clip) {
    auto* asset = dynamic_cast<VideoPlayableAsset*>(clip.asset.get());
    if (!asset || !asset->videoClip) {
        clip.displayName = "Video";
        return;
    }
    // The duration is then fitted to the video: for a video of 10 seconds, 0 or 15 becomes 10,
    // while 4 stays.
    clip.displayName = asset->videoClip->name;
    if (clip.duration <= 0 || clip.duration > asset->videoClip->length)
        clip.duration = asset->videoClip->length;
}

engine::Playable VideoTrack::CreateTrackMixer(engine::PlayableGraph graph, engine::GameObject*,
                                              int inputCount) {
    for (const auto& clip : GetClips())
        if (auto* asset = dynamic_cast<VideoPlayableAsset*>(clip->asset.get())) {
            asset->clipInTime = clip->clipIn;
            asset->startTime = clip->start;
        }
    return graph.CreatePlayable(std::make_shared<VideoSchedulerPlayableBehaviour>(), inputCount);
}

// ---- Mixer ----

void VideoSchedulerPlayableBehaviour::UpdateSharedRenderTexturePrimePermissions(engine::Playable mixer) {
    if (!mixer.IsValid()) return;
    // What is left from the last pass may belong to another track's mixer, so both caches are
    // emptied before the ports are read.
    CachedBehaviours.clear();
    CachedOwners.clear();
    for (int port = 0; port < mixer.GetInputCount(); ++port) {
        engine::Playable in = mixer.GetInput(port);
        auto* b = in.IsValid() ? in.GetBehaviour<VideoPlayableBehaviour>() : nullptr;
        if (!b) continue;
        CachedBehaviours.push_back(b);
        if (engine::RenderTexture* rt = b->renderTexture.get()) {
            auto it = CachedOwners.find(rt);
            // The earliest start owns the texture, and the strict comparison lets the lower port
            // win a tie: with starts 5, 2, 2 on ports 0 to 2, port 1 is the owner.
            if (it == CachedOwners.end() || b->startTime < it->second->startTime) CachedOwners[rt] = b;
        }
    }
    // Needs a second loop, because the owner of a texture is known only after the last port was
    // seen.
    for (VideoPlayableBehaviour* b : CachedBehaviours) {
        engine::RenderTexture* rt = b->renderTexture.get();
        b->SetCanPrimeSharedRenderTexture(!rt || CachedOwners[rt] == b);
    }
}

void VideoSchedulerPlayableBehaviour::PrepareFrame(engine::Playable playable, const engine::FrameData&) {
    UpdateSharedRenderTexturePrimePermissions(playable);
    engine::PlayableGraph graph = playable.GetGraph();
    // Start times are compared with the time of the graph's first root; a graph without roots
    // counts as time 0.
    const double t = graph.GetRootPlayableCount() > 0 ? graph.GetRootPlayable(0).GetTime() : 0;
    for (int port = 0; port < playable.GetInputCount(); ++port) {
        engine::Playable in = playable.GetInput(port);
        auto* b = in.IsValid() ? in.GetBehaviour<VideoPlayableBehaviour>() : nullptr;
        if (!b) continue;
        if (playable.GetInputWeight(port) > 0) {
            // A clip already showing is asked again on each frame until its player is prepared,
            // which also covers a jump into its middle that skipped the preload window.
            if (!b->videoPlayer() || !b->videoPlayer()->isPrepared()) b->PrepareVideo();
        } else {
            const double p = b->GetEffectivePreloadTime();
            // With start 10 and preload 1, this holds for times after 9 up to and including 10.
            // Several frames can fall in that window, so PrepareVideo must bear repeated calls.
            if (b->startTime - p < t && t <= b->startTime) b->PrepareVideo();
        }
    }
}

// ---- JSON form ----

void RegisterVideoTimelineTypes() {
    using namespace engine::timeline_json;
    engine::TimelineJson::RegisterTrack(
        "VideoTrack", [](const nlohmann::json&) { return std::make_shared<VideoTrack>(); },
        "VideoPlayableAsset");
    engine::TimelineJson::RegisterClipAsset("VideoPlayableAsset", [](const nlohmann::json& j) {
        auto a = std::make_shared<VideoPlayableAsset>();
        if (j.contains("videoClip")) a->videoClip = engine::VideoClip::FromJson(j["videoClip"]);
        a->targetCamera.exposedName = text(j, "targetCamera");
        a->audioSource.exposedName = text(j, "audioSource");
        a->mute = flag(j, "mute", false);
        a->loop = flag(j, "loop", false);
        a->renderMode = choice(j, "renderMode", 1,
                               {{"CameraFarPlane", 0},
                                {"CameraNearPlane", 1},
                                {"RenderTexture", 2},
                                {"MaterialOverride", 3},
                                {"APIOnly", 4}});
        // The JSON may give a number in place of a name, hence the range check. A new mode needs
        // its name in the list and a higher bound here.
        if (a->renderMode < 0 || a->renderMode > 4) throw std::runtime_error("renderMode: out of range");
        a->aspectRatio = choice(j, "aspectRatio", 2,
                                {{"NoScaling", 0},
                                 {"FitVertically", 1},
                                 {"FitHorizontally", 2},
                                 {"FitInside", 3},
                                 {"FitOutside", 4},
                                 {"Stretch", 5}});
        if (a->aspectRatio < 0 || a->aspectRatio > 5) throw std::runtime_error("aspectRatio: out of range");
        a->preloadTime = number(j, "preloadTime", 1.0);
        if (std::string rt = text(j, "renderTexture"); !rt.empty()) {
            a->renderTexture =
                engine::Ref<engine::RenderTexture>(VideoPlayableAsset::SharedRenderTexture(rt));
            // Failing here stops the clip from loading without the texture it asked for.
            if (!a->renderTexture) throw std::runtime_error("renderTexture: too many shared textures");
        }
        return a;
    });
}

}  // namespace RAZoro::Timeline
