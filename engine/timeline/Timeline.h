#pragma once
// Timeline assets: a timeline holds tracks (groups hold tracks too); a track holds clips; a clip
// places a playable asset on the timeline's time axis. Playing a timeline builds a graph whose root
// node activates the clips: each output track contributes a mixer node (made before its clips) whose
// inputs are the nodes of its clips; ProcessFrame of the mixer and its clips gets the object bound
// to the track.
//
// Clip timing: a clip is active while start <= t < end (t the timeline time). Its node's local time
// is clipIn + (t - start) * timeScale, its weight on the mixer 1 while active and 0 otherwise; clip-in
// and time scale count only when the asset's caps allow them. Entering a clip plays its node, leaving
// it pauses it; a clip that begins and ends between two evaluations of playback is played and paused
// in the same evaluation (its node's time at its local start), so no clip is lost to a long frame.
// A seek (a time set from outside, or a plain evaluation) only compares the clips active before and
// after. Muted tracks, and all tracks of a muted group, are not built into the graph.
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/timeline/Graph.h"

namespace engine {

class GameObject;
class TrackAsset;
class TimelineAsset;

namespace ClipCaps {
enum : unsigned {
    None = 0,
    Looping = 1,
    Extrapolation = 2,
    ClipIn = 4,
    SpeedMultiplier = 8,
    Blending = 16,
    All = 31
};
}

// The binding table of a graph's resolver: the object each track drives.
class ITrackBindings {
public:
    virtual ~ITrackBindings() = default;
    virtual Object* GetGenericBinding(const TrackAsset* track) const = 0;
};

class PlayableAsset {
public:
    virtual ~PlayableAsset() = default;
    // The node this asset plays as; an empty node by default.
    virtual Playable CreatePlayable(PlayableGraph graph, GameObject* owner);
    // The natural length, infinity when the asset has none.
    virtual double duration() const { return std::numeric_limits<double>::infinity(); }
    virtual unsigned clipCaps() const { return ClipCaps::None; }
    // After the asset was read from its stored form.
    virtual void OnAfterLoad() {}

    std::string name;
};

class TimelineClip {
public:
    double start = 0, duration = 0, clipIn = 0, timeScale = 1;
    std::string displayName;
    std::shared_ptr<PlayableAsset> asset;

    double end() const { return start + duration; }
    TrackAsset* parentTrack() const { return track_; }
    // Clip-in and time scale as the asset's caps let them count.
    double effectiveClipIn() const;
    double effectiveTimeScale() const;
    // The local time of the clip's node at timeline time t.
    double ToLocalTime(double t) const { return effectiveClipIn() + (t - start) * effectiveTimeScale(); }
    // The local time at the clip's end.
    double localEnd() const { return effectiveClipIn() + duration * effectiveTimeScale(); }

private:
    friend class TrackAsset;
    TrackAsset* track_ = nullptr;
};

class TrackAsset : public PlayableAsset {
public:
    bool muted = false;
    // Muted itself or through a parent track or group.
    bool mutedInHierarchy() const;
    virtual bool isGroup() const { return false; }
    // Whether clips of this asset kind belong on the track.
    virtual bool accepts(const PlayableAsset& asset) const;

    TrackAsset* parent() const { return parent_; }
    TimelineAsset* timeline() const;

    const std::vector<std::shared_ptr<TimelineClip>>& GetClips() const { return clips_; }
    // Adds a clip as stored (no authoring hook); null when the track does not take the asset.
    TimelineClip* AddClip(std::shared_ptr<PlayableAsset> asset, double start, double duration);
    // Adds a clip as the authoring tool does: after the last clip, as long as the asset's natural
    // length (1 s without one), then the track's OnCreateClip.
    TimelineClip* CreateClip(std::shared_ptr<PlayableAsset> asset);
    // The end of the last clip, 0 without clips.
    double end() const;

    const std::vector<std::shared_ptr<TrackAsset>>& GetChildTracks() const { return children_; }
    // Makes t a sub-track (moving it from where it was).
    void AddChild(std::shared_ptr<TrackAsset> t);
    // Moves the last sub-track to stand just before t; false when t is not a sub-track.
    bool MoveLastChildBefore(const TrackAsset* t);

    // The mixer of the track's clips, made before them; an empty node with the inputs by default.
    virtual Playable CreateTrackMixer(PlayableGraph graph, GameObject* owner, int inputCount);

protected:
    // Authoring hook after CreateClip made a clip.
    virtual void OnCreateClip(TimelineClip& clip);

private:
    friend class TimelineAsset;
    std::vector<std::shared_ptr<TimelineClip>> clips_;
    std::vector<std::shared_ptr<TrackAsset>> children_;
    TrackAsset* parent_ = nullptr;
    TimelineAsset* timeline_ = nullptr;
};

// Holds tracks only; muting it mutes them.
class GroupTrack : public TrackAsset {
public:
    bool isGroup() const override { return true; }
    bool accepts(const PlayableAsset&) const override { return false; }
};

// Track kinds by full name ("RAZoro.Timeline.ActionTrack"), so that a layer which cannot see a
// kind's class can still ask whether a track is of that kind or derives from it. A kind is known
// once the layer that defines it registers it (ENGINE_REGISTER_TRACK).
struct TrackKind {
    std::string fullName;
    std::function<bool(const TrackAsset&)> isInstance;

    template <class T>
    static const TrackKind& of() {
        static_assert(std::is_base_of_v<TrackAsset, T>);
        static const TrackKind kind{
            fullTypeName<T>(), [](const TrackAsset& t) { return dynamic_cast<const T*>(&t) != nullptr; }};
        static const bool registered = (registerKind(&kind), true);
        (void)registered;
        return kind;
    }
    // The registered kind with that full name, or null.
    static const TrackKind* find(const std::string& fullName);
    // False for a null track and for a kind nobody registered.
    static bool Is(const TrackAsset* track, const std::string& fullName);
    static void registerKind(const TrackKind* kind);
};

#define ENGINE_REGISTER_TRACK(T)                                     \
    static const bool engine_track_registered_##T [[maybe_unused]] = \
        (static_cast<void>(::engine::TrackKind::of<T>()), true)

class TimelineAsset : public PlayableAsset {
public:
    enum class DurationMode { BasedOnClips, FixedLength };
    DurationMode durationMode = DurationMode::BasedOnClips;
    double fixedDuration = 0;
    double frameRate = 60;

    // The end of the last clip of any output track, or the fixed length.
    double duration() const override;
    Playable CreatePlayable(PlayableGraph graph, GameObject* owner) override;

    const std::vector<std::shared_ptr<TrackAsset>>& GetRootTracks() const { return tracks_; }
    // Every track that is not a group, depth first in track order (a track before its sub-tracks).
    std::vector<TrackAsset*> GetOutputTracks() const;
    void AddTrack(std::shared_ptr<TrackAsset> track);
    // Moves the last root track to stand just before t; false when t is not a root track.
    bool MoveLastRootTrackBefore(const TrackAsset* t);

    // Where a director looks up names its own table does not hold: exposed names and track names to
    // object paths relative to the director's object ("" or "." for the object itself).
    std::map<std::string, std::string> defaultReferences;
    std::map<std::string, std::string> defaultBindings;

private:
    friend class TrackAsset;
    std::vector<std::shared_ptr<TrackAsset>> tracks_;
};

// The root behaviour of a timeline's graph, which activates the clips.
class TimelinePlayable : public PlayableBehaviour {
public:
    // The clip's timing as it was when the graph was built.
    struct ClipRange {
        double start, end, clipIn, timeScale;
        Playable node, mixer;
        int port;
        int nextOnMixer = -1;  // the next clip by start on the same mixer (its place in ranges_)
        bool active = false;   // entered and not yet left
        double localTime(double t) const { return clipIn + (t - start) * timeScale; }
    };
    void addClip(const TimelineClip& clip, Playable node, Playable mixer, int port);
    void finishBuild();
    void PrepareFrame(Playable root, const FrameData& info) override;

private:
    void seekTo(double t);
    void stepTo(double from, double to, bool looped, double length);
    // Clips from `from` on that start up to upTo; returns where it stopped.
    std::size_t scanStarts(std::size_t from, double upTo, double t);
    std::size_t firstAfter(double time) const;
    void enter(std::size_t i, double t);
    // Stops an active clip (its entry in live_ is the caller's to drop).
    void stop(std::size_t i);
    void pass(std::size_t i);
    // Leaves the active clips that are not active at t. With `enterAfter` a number, a clip that
    // leaves hands over in place to the next on its mixer when that one starts after enterAfter
    // and is active at t (it is then entered already).
    void leaveAllBut(double t, double enterAfter = std::numeric_limits<double>::quiet_NaN());
    // The clip of `clock` hands over, its clock becoming the next one's; false, changing nothing,
    // when it cannot.
    bool handOver(PlayableGraph::ClipClock& clock, double t, double enterAfter);
    void prefetchAhead(double t, double dt, double length);

    PlayableGraph graph_;
    std::vector<ClipRange> ranges_;  // by start
    // The first clip that starts after the last evaluated time: playback moves it forward with time
    // (and back to the first clip when the time wraps), so a step looks only at the clips it passes.
    std::size_t next_ = 0;
    // Its start (infinity past the last clip), so that a step that enters nothing reads no record.
    double nextStart_ = std::numeric_limits<double>::infinity();
    void setNext(std::size_t i) {
        next_ = i;
        nextStart_ = i < ranges_.size() ? ranges_[i].start : std::numeric_limits<double>::infinity();
    }
    // The active clips in the order they entered, a clip that took over from another in that one's
    // place, with what each frame reads of them (their clocks set their nodes' times; a clock's tag
    // is the clip's place in ranges_). The order is the order of their stops, which only clips with
    // call-backs can tell, and those never take over.
    std::vector<PlayableGraph::ClipClock> live_;
    // While the time stays within [liveFrom_, liveUntil_) no active clip leaves (the bounds of the
    // clips that stayed at the last look, narrowed by those entered since).
    double liveFrom_ = 0, liveUntil_ = 0;
    void boundLive();  // to the bounds of no clip
    std::vector<std::size_t> scratch_;
    double last_ = 0;
    bool first_ = true;
};

}  // namespace engine
