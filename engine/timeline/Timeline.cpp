#include "engine/timeline/Timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"

namespace engine {

Playable PlayableAsset::CreatePlayable(PlayableGraph graph, GameObject*) {
    return graph.CreatePlayable();
}

double TimelineClip::effectiveClipIn() const {
    return asset && (asset->clipCaps() & ClipCaps::ClipIn) ? clipIn : 0.0;
}

double TimelineClip::effectiveTimeScale() const {
    return asset && (asset->clipCaps() & ClipCaps::SpeedMultiplier) ? timeScale : 1.0;
}

// --- tracks ---
bool TrackAsset::mutedInHierarchy() const {
    for (const TrackAsset* t = this; t; t = t->parent_)
        if (t->muted) return true;
    return false;
}

bool TrackAsset::accepts(const PlayableAsset& asset) const {
    return dynamic_cast<const TrackAsset*>(&asset) == nullptr;
}

TimelineAsset* TrackAsset::timeline() const {
    const TrackAsset* t = this;
    while (t->parent_) t = t->parent_;
    return t->timeline_;
}

TimelineClip* TrackAsset::AddClip(std::shared_ptr<PlayableAsset> asset, double start, double duration) {
    if (!asset || !accepts(*asset)) return nullptr;
    auto clip = std::make_shared<TimelineClip>();
    clip->asset = std::move(asset);
    clip->start = start;
    clip->duration = duration;
    clip->track_ = this;
    clips_.push_back(clip);
    return clip.get();
}

TimelineClip* TrackAsset::CreateClip(std::shared_ptr<PlayableAsset> asset) {
    double natural = asset ? asset->duration() : 0;
    double length = std::isfinite(natural) && natural > 0 ? natural : 1.0;
    TimelineClip* clip = AddClip(std::move(asset), end(), length);
    if (clip) OnCreateClip(*clip);
    return clip;
}

void TrackAsset::OnCreateClip(TimelineClip&) {}

double TrackAsset::end() const {
    double e = 0;
    for (auto& c : clips_) e = std::max(e, c->end());
    return e;
}

void TrackAsset::AddChild(std::shared_ptr<TrackAsset> t) {
    if (!t || t.get() == this) return;
    for (const TrackAsset* up = this; up; up = up->parent_)
        if (up == t.get()) return;  // would make a loop
    if (TrackAsset* old = t->parent_) {
        auto& v = old->children_;
        v.erase(std::remove(v.begin(), v.end(), t), v.end());
    } else if (TimelineAsset* owner = t->timeline_) {
        auto& v = owner->tracks_;
        v.erase(std::remove(v.begin(), v.end(), t), v.end());
    }
    t->parent_ = this;
    t->timeline_ = nullptr;
    children_.push_back(std::move(t));
}

namespace {
bool moveLastBefore(std::vector<std::shared_ptr<TrackAsset>>& list, const TrackAsset* t) {
    auto at = std::find_if(list.begin(), list.end(), [t](auto& x) { return x.get() == t; });
    if (at == list.end() || list.empty()) return false;
    auto last = list.back();
    if (last.get() == t) return true;
    list.pop_back();
    at = std::find_if(list.begin(), list.end(), [t](auto& x) { return x.get() == t; });
    list.insert(at, std::move(last));
    return true;
}

void collectOutputs(const std::vector<std::shared_ptr<TrackAsset>>& tracks, std::vector<TrackAsset*>& out,
                    int depth) {
    if (depth > 64) return;
    for (auto& t : tracks) {
        if (!t->isGroup()) out.push_back(t.get());
        collectOutputs(t->GetChildTracks(), out, depth + 1);
    }
}
}  // namespace

bool TrackAsset::MoveLastChildBefore(const TrackAsset* t) {
    return moveLastBefore(children_, t);
}

Playable TrackAsset::CreateTrackMixer(PlayableGraph graph, GameObject*, int inputCount) {
    return graph.CreatePlayable({}, inputCount);
}

// --- timeline ---
double TimelineAsset::duration() const {
    if (durationMode == DurationMode::FixedLength) return fixedDuration;
    double d = 0;
    for (TrackAsset* t : GetOutputTracks()) d = std::max(d, t->end());
    return d;
}

std::vector<TrackAsset*> TimelineAsset::GetOutputTracks() const {
    std::vector<TrackAsset*> out;
    collectOutputs(tracks_, out, 0);
    return out;
}

void TimelineAsset::AddTrack(std::shared_ptr<TrackAsset> track) {
    if (!track) return;
    if (TrackAsset* old = track->parent_) {
        auto& v = old->children_;
        v.erase(std::remove(v.begin(), v.end(), track), v.end());
        track->parent_ = nullptr;
    }
    track->timeline_ = this;
    tracks_.push_back(std::move(track));
}

bool TimelineAsset::MoveLastRootTrackBefore(const TrackAsset* t) {
    return moveLastBefore(tracks_, t);
}

Playable TimelineAsset::CreatePlayable(PlayableGraph graph, GameObject* owner) {
    auto behaviour = std::make_shared<TimelinePlayable>();
    Playable root = graph.CreatePlayable(behaviour);
    root.SetDuration(duration());
    auto* bindings = dynamic_cast<ITrackBindings*>(graph.GetResolver());
    int port = 0;
    for (TrackAsset* track : GetOutputTracks()) {
        if (track->mutedInHierarchy()) continue;
        const auto clips = track->GetClips();
        Playable mixer = track->CreateTrackMixer(graph, owner, static_cast<int>(clips.size()));
        if (!mixer.IsValid()) continue;
        graph.AddOutput(track, root, port);
        root.ConnectInput(port++, mixer, 1.0f);
        if (bindings) graph.SetPlayerData(mixer, bindings->GetGenericBinding(track));
        for (int i = 0; i < static_cast<int>(clips.size()); ++i) {
            const TimelineClip& clip = *clips[i];
            Playable node = clip.asset ? clip.asset->CreatePlayable(graph, owner) : graph.CreatePlayable();
            if (!node.IsValid()) node = graph.CreatePlayable();
            node.SetDuration(clip.localEnd());
            node.SetSpeed(clip.effectiveTimeScale());
            graph.SetTimeQuietly(node, clip.effectiveClipIn());
            node.Pause();
            if (node.GetOutput().IsValid()) continue;  // an asset that wired its node elsewhere
            mixer.ConnectInput(i, node, 0.0f);
            behaviour->addClip(clip, node, mixer, i);
        }
    }
    behaviour->finishBuild();
    return root;
}

// --- clip activation ---
void TimelinePlayable::addClip(const TimelineClip& clip, Playable node, Playable mixer, int port) {
    ranges_.push_back(
        {clip.start, clip.end(), clip.effectiveClipIn(), clip.effectiveTimeScale(), node, mixer, port});
}

void TimelinePlayable::finishBuild() {
    std::stable_sort(ranges_.begin(), ranges_.end(), [](auto& a, auto& b) { return a.start < b.start; });
    std::map<int, int> later;  // by mixer, the clip met last going backwards
    for (std::size_t i = ranges_.size(); i-- > 0;) {
        ClipRange& r = ranges_[i];
        r.active = false;
        auto [at, fresh] = later.try_emplace(r.mixer.index(), static_cast<int>(i));
        r.nextOnMixer = fresh ? -1 : std::exchange(at->second, static_cast<int>(i));
    }
    live_.clear();
    boundLive();
    setNext(0);
}

void TimelinePlayable::enter(std::size_t i, double t) {
    ClipRange& r = ranges_[i];
    r.active = true;
    live_.emplace_back(r.node, r.start, r.clipIn, r.timeScale, r.end, i);
    liveFrom_ = std::max(liveFrom_, r.start);
    liveUntil_ = std::min(liveUntil_, r.end);
    graph_.StartClip(r.node, r.mixer, r.port, r.localTime(t));
}

void TimelinePlayable::stop(std::size_t i) {
    ClipRange& r = ranges_[i];
    r.active = false;
    graph_.StopClip(r.node, r.mixer, r.port);
}

void TimelinePlayable::pass(std::size_t i) {
    ClipRange& r = ranges_[i];
    graph_.StartClip(r.node, r.mixer, r.port, r.clipIn);
    graph_.StopClip(r.node, r.mixer, r.port);
}

std::size_t TimelinePlayable::firstAfter(double time) const {
    auto at = std::upper_bound(ranges_.begin(), ranges_.end(), time,
                               [](double v, const ClipRange& r) { return v < r.start; });
    return static_cast<std::size_t>(at - ranges_.begin());
}

void TimelinePlayable::boundLive() {
    liveFrom_ = -std::numeric_limits<double>::infinity();
    liveUntil_ = std::numeric_limits<double>::infinity();
}

// In the order they entered: one pass finds them, then each hands over in its place in the list or
// is stopped, and those stopped leave the list.
void TimelinePlayable::leaveAllBut(double t, double enterAfter) {
    if (liveFrom_ <= t && t < liveUntil_) return;  // (false for a time that is not a number)
    // Without branches on the clips: which of them leave differs from step to step.
    if (scratch_.size() < live_.size()) scratch_.resize(live_.size());
    std::size_t leaving = 0;
    double from = -std::numeric_limits<double>::infinity(), until = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < live_.size(); ++k) {
        const auto& l = live_[k];
        const bool stays = (l.start <= t) & (t < l.end);
        scratch_[leaving] = k;
        leaving += !stays;
        from = stays && l.start > from ? l.start : from;
        until = stays && l.end < until ? l.end : until;
    }
    liveFrom_ = from;
    liveUntil_ = until;
    constexpr std::size_t kGone = std::numeric_limits<std::size_t>::max();
    bool stopped = false;
    for (std::size_t k : std::span(scratch_).first(leaving)) {
        PlayableGraph::ClipClock& l = live_[k];
        if (!handOver(l, t, enterAfter)) {
            stop(l.tag);
            l.tag = kGone;
            stopped = true;
        }
    }
    if (stopped) std::erase_if(live_, [](const auto& l) { return l.tag == kGone; });
}

// The clip that follows on a track enters as the one before it leaves: one switch in the graph
// where a stop and a start would take two. The graph refuses it for clips whose switch it cannot do
// in place (call-backs, inputs of their own); those leave and enter one by one.
bool TimelinePlayable::handOver(PlayableGraph::ClipClock& clock, double t, double enterAfter) {
    ClipRange& r = ranges_[clock.tag];
    if (r.nextOnMixer < 0 || !(enterAfter < t)) return false;
    const auto j = static_cast<std::size_t>(r.nextOnMixer);
    ClipRange& n = ranges_[j];
    if (n.active || !(enterAfter < n.start && n.start <= t && t < n.end) ||
        !graph_.SwitchClip(r.node, n.node, r.mixer, r.port, n.port, n.localTime(t)))
        return false;
    r.active = false;
    n.active = true;
    clock = PlayableGraph::ClipClock(n.node, n.start, n.clipIn, n.timeScale, n.end, j);
    liveFrom_ = std::max(liveFrom_, n.start);
    liveUntil_ = std::min(liveUntil_, n.end);
    return true;
}

void TimelinePlayable::seekTo(double t) {
    leaveAllBut(t);
    for (std::size_t i = 0; i < ranges_.size() && ranges_[i].start <= t; ++i)
        if (!ranges_[i].active && t < ranges_[i].end) enter(i, t);
    setNext(firstAfter(t));
}

// Clips from `from` on that start up to upTo: entered when active at t, else played and paused at
// once.
std::size_t TimelinePlayable::scanStarts(std::size_t from, double upTo, double t) {
    std::size_t i = from;
    for (; i < ranges_.size() && ranges_[i].start <= upTo; ++i) {
        if (ranges_[i].active) continue;
        if (ranges_[i].start <= t && t < ranges_[i].end)
            enter(i, t);
        else
            pass(i);
    }
    return i;
}

void TimelinePlayable::stepTo(double from, double to, bool looped, double length) {
    // Within one lap, a clip that starts after `from` would be entered below: one that leaves hands
    // over to it.
    leaveAllBut(to, looped ? std::numeric_limits<double>::quiet_NaN() : from);
    // The cursor stands at the first clip after `from`, the last evaluated time (a time that is
    // not a number orders with nothing: searched as such).
    const std::size_t start = std::isnan(from) ? firstAfter(from) : next_;
    if (looped) {
        scanStarts(start, length, to);
        setNext(scanStarts(0, to, to));
    } else if (start != next_ || nextStart_ <= to) {
        setNext(scanStarts(start, to, to));
    }
    if (std::isnan(to)) setNext(firstAfter(to));
}

void TimelinePlayable::PrepareFrame(Playable root, const FrameData& info) {
    graph_ = root.GetGraph();
    Playable::Clock clock;
    root.GetClock(clock);
    const double t = clock.time;
    bool playback = info.evaluationType == FrameEvaluationType::Playback;
    if (first_ || info.seekOccurred || !playback || (t < last_ && !info.timeLooped))
        seekTo(t);
    else if (t != last_ || info.timeLooped)
        stepTo(last_, t, info.timeLooped, clock.duration);
    first_ = false;
    last_ = t;
    graph_.SetClipTimesQuietly(live_, t);
    if (playback) prefetchAhead(t, std::abs(static_cast<double>(info.deltaTime)), clock.duration);
}

// The clips that enter or leave at the next step of this size have what that reads hinted: their
// records, their nodes and their mixer inputs, touched only then, long after they left the cache.
// The hints are given at the start of the next evaluation, while the directors just before this one
// step: given now, they would be evicted again by the other directors' frames before they are used.
void TimelinePlayable::prefetchAhead(double t, double dt, double length) {
    if (!(dt > 0) || ranges_.empty()) return;
    constexpr int kMaxClips = 8;
    // A clip that switches the step after next has only its record hinted, by address: read then
    // for the hints above, it is in the cache by the time they are given.
    const double nextStep = t + dt, stepAfter = t + 2 * dt;
    auto hint = [&](const ClipRange& r) {
        graph_.PrefetchAtNextStep(&r.node, &r.mixer, r.port, &r, sizeof r);
    };
    auto hintRecord = [&](const ClipRange& r) {
        graph_.PrefetchAtNextStep(nullptr, nullptr, -1, &r, sizeof r);
    };
    // One that hands over to the next on its mixer (hinted above) needs no hints of the mixer again.
    auto leaving = [&](const ClipRange& r) {
        if (r.nextOnMixer < 0) return hint(r);
        const double next = ranges_[static_cast<std::size_t>(r.nextOnMixer)].start;
        if (!(t < next && next <= nextStep)) return hint(r);
        graph_.PrefetchAtNextStep(&r.node, nullptr, -1, &r, sizeof r);
    };
    int budget = kMaxClips;
    if (nextStart_ <= nextStep)
        for (std::size_t i = next_; i < ranges_.size() && ranges_[i].start <= nextStep && budget > 0;
             ++i, --budget)
            hint(ranges_[i]);
    else if (nextStart_ <= stepAfter)
        hintRecord(ranges_[next_]);
    if (nextStep >= length && length > 0)
        for (std::size_t i = 0; i < ranges_.size() && ranges_[i].start <= nextStep - length && budget > 0;
             ++i, --budget)
            hint(ranges_[i]);
    // No active clip ends before liveUntil_ (a bound at most their earliest end).
    if (liveUntil_ <= stepAfter) {
        for (const auto& l : live_) {
            if (l.end <= nextStep)
                leaving(ranges_[l.tag]);
            else if (l.end <= stepAfter)
                hintRecord(ranges_[l.tag]);
        }
    }
}

// --- track kinds ---
namespace {
std::map<std::string, const TrackKind*>& trackKinds() {
    static std::map<std::string, const TrackKind*> kinds;
    return kinds;
}
}  // namespace

void TrackKind::registerKind(const TrackKind* kind) {
    if (kind) trackKinds().emplace(kind->fullName, kind);
}

const TrackKind* TrackKind::find(const std::string& fullName) {
    auto it = trackKinds().find(fullName);
    return it == trackKinds().end() ? nullptr : it->second;
}

bool TrackKind::Is(const TrackAsset* track, const std::string& fullName) {
    const TrackKind* kind = track ? find(fullName) : nullptr;
    return kind && kind->isInstance(*track);
}

}  // namespace engine
