/*
 * Plays a timeline through a graph whose root node holds the director's time. updateAll steps the
 * playing directors each frame, and a manual one is moved by driveTo; both set the root's time
 * themselves and then evaluate the graph with its own advance turned off. Call-backs and handlers
 * may stop, restart or destroy the director in mid-method, so changeState, stopNow and step work
 * on a copy of the graph handle and check a weak reference before they touch members again.
 */
#include "engine/timeline/Director.h"

#include <algorithm>
#include <cmath>

#include "engine/async/Task.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(PlayableDirector);

namespace {
// Weak handles: awake adds them, and updateAll drops the dead ones before its walk.
std::vector<Ref<PlayableDirector>>& directors() {
    static std::vector<Ref<PlayableDirector>> list;
    return list;
}
// Directors driving directors driving ...: a loop of control tracks ends here.
int gDriveDepth = 0;
constexpr int kMaxDriveDepth = 8;
}  // namespace

// A copy starts stopped at initialTime: the graph, the play state and the event handlers stay with
// the original.
PlayableDirector::PlayableDirector(const PlayableDirector& other)
    : Behaviour(other),
      IExposedPropertyTable(other),
      ITrackBindings(other),
      playOnAwake(other.playOnAwake),
      initialTime(other.initialTime),
      asset_(other.asset_),
      wrap_(other.wrap_),
      update_(other.update_),
      time_(other.initialTime),
      references_(other.references_),
      bindings_(other.bindings_) {}

PlayableDirector::~PlayableDirector() {
    graph_.Destroy();
}

void PlayableDirector::awake() {
    directors().emplace_back(this);
}

void PlayableDirector::onEnable() {
    if (playOnAwake && asset_ && state_ != PlayState::Playing) Play();
}

void PlayableDirector::onDisable() {
    Stop();
}

void PlayableDirector::onDestroy() {
    Stop();
}

void PlayableDirector::setPlayableAsset(std::shared_ptr<PlayableAsset> asset) {
    if (asset == asset_) return;
    // Before the swap, so that the old graph's last call-backs and the stopped handlers still see
    // the old asset.
    Stop();
    asset_ = std::move(asset);
}

// While a graph lives its root has the current time; time_ is then only the start time for the
// next graph and is not moved by stepping.
double PlayableDirector::time() const {
    Playable r = root();
    return r.IsValid() ? r.GetTime() : time_;
}

void PlayableDirector::setTime(double time) {
    time_ = time;
    if (Playable r = root(); r.IsValid()) {
        r.SetTime(time);
        r.SetDone(wrap_ != DirectorWrapMode::Loop && time >= r.GetDuration());
    }
}

double PlayableDirector::duration() const {
    return asset_ ? asset_->duration() : 0;
}

// Rebuilding over a live graph is a full stop: the stopped handlers run, time_ returns to
// initialTime and the state becomes Paused, so the caller has to call Play again.
void PlayableDirector::RebuildGraph() {
    if (graph_.IsValid()) stopNow(0);
    if (!asset_) return;
    graph_ = PlayableGraph::Create(gameObject() ? gameObject()->name() : std::string());
    // Must precede CreatePlayable, since control clips resolve their objects through the graph's
    // resolver while they are built.
    graph_.SetResolver(this);
    graph_.SetNotificationTarget(gameObject());
    Playable r = asset_->CreatePlayable(graph_, gameObject());
    if (!r.IsValid()) r = graph_.CreatePlayable();
    graph_.AddRoot(r);
    r.SetDuration(asset_->duration());
    graph_.SetTimeQuietly(r, time_);
    lastDriven_ = time_;
    fresh_ = true;
}

void PlayableDirector::Play() {
    if (!asset_) return;
    if (!graph_.IsValid()) RebuildGraph();
    if (!graph_.IsValid() || state_ == PlayState::Playing) return;
    changeState(PlayState::Playing, &PlayableGraph::Play, played_);
}

// The state is set before the graph changes, so a call-back that asks for it, or calls Play again,
// meets the new one. `handlers` is a member's list, hence read only while self lives.
void PlayableDirector::changeState(PlayState to, void (PlayableGraph::*change)(), const Handlers& handlers) {
    state_ = to;
    Ref<PlayableDirector> self(this);
    PlayableGraph g = graph_;
    (g.*change)();
    if (!self) return;
    g.FlushNotifications();
    if (self) raise(handlers);
}

void PlayableDirector::Play(std::shared_ptr<PlayableAsset> asset) {
    setPlayableAsset(std::move(asset));
    Play();
}

void PlayableDirector::Pause() {
    if (state_ == PlayState::Playing) changeState(PlayState::Paused, &PlayableGraph::Pause, paused_);
}

void PlayableDirector::Resume() {
    if (state_ == PlayState::Paused && graph_.IsValid()) Play();
}

void PlayableDirector::Stop() {
    if (graph_.IsValid() || state_ == PlayState::Playing) stopNow(0);
}

// Members are reset before the graph is destroyed: a call-back that calls Stop finds nothing to
// do, and one that calls Play builds a new graph. `dt` becomes the step length the last pause
// call-backs see. When the graph itself is calling out, its destruction waits for that call to
// end, so the stopped handlers run first.
void PlayableDirector::stopNow(double dt) {
    bool had = graph_.IsValid();
    PlayableGraph g = graph_;
    graph_ = {};
    state_ = PlayState::Paused;
    time_ = initialTime;
    Ref<PlayableDirector> self(this);
    g.DestroyAfterStep(dt);
    if (had && self) raise(stopped_);
}

void PlayableDirector::Evaluate() {
    if (!asset_) return;
    if (!graph_.IsValid()) RebuildGraph();
    // The start time counts as shown now, so the next step advances at once.
    fresh_ = false;
    PlayableGraph g = graph_;
    g.EvaluateWith(0, {FrameEvaluationType::Evaluate, false, false});
    g.FlushNotifications();
}

void PlayableDirector::step(double dt) {
    Playable r = root();
    Playable::Clock clock;
    if (!r.GetClock(clock)) return;
    PlayableGraph g = graph_;
    // The first frame shows the start time itself: from 0 with steps of 0.02, the evaluations are
    // at 0, 0.02, 0.04.
    if (fresh_) {
        fresh_ = false;
        g.EvaluateWith(0, {FrameEvaluationType::Playback, false, false});
        g.FlushNotifications();
        return;
    }
    const double length = clock.duration;
    double t = clock.time + dt * clock.speed;
    bool looped = false, ended = false;
    switch (wrap_) {
        case DirectorWrapMode::Loop:
            // With length 4, a time of 4.2 wraps to 0.2; running backwards, -0.5 gives fmod -0.5
            // and then 3.5.
            if (length > 0 && (t >= length || t < 0)) {
                t = std::fmod(t, length);
                if (t < 0) t += length;
                looped = true;
            } else if (length <= 0) {
                t = 0;
            }
            break;
        case DirectorWrapMode::Hold:
            t = std::clamp(t, 0.0, std::max(0.0, length));
            break;
        case DirectorWrapMode::None:
            if (t >= length) ended = true;
            t = std::max(t, 0.0);
            break;
    }
    // The last evaluation of a timeline that ends keeps the clips that reach its end playing.
    g.SetTimeQuietly(r, ended ? std::nextafter(length, -std::numeric_limits<double>::infinity()) : t);
    r.SetDone(wrap_ != DirectorWrapMode::Loop && t >= length);
    // Only an ending step reads the director after the evaluation, whose call-backs may destroy it
    // (a weak handle costs a shared count: the other steps take none).
    Ref<PlayableDirector> self(ended ? this : nullptr);
    g.EvaluateWith(dt, {FrameEvaluationType::Playback, false, looped});
    // A call-back may have stopped the director or given it a new graph, which must not be stopped
    // in place of the old one. No flush is needed on this path, as destroying the graph delivers
    // what is pending.
    if (ended && self && g == graph_) {
        g.SetTimeQuietly(r, length);
        r.SetDone(true);
        stopNow(dt);
        return;
    }
    g.FlushNotifications();
}

void PlayableDirector::driveTo(double time, double dt, FrameEvaluationType type, bool seek) {
    if (!asset_) return;
    if (gDriveDepth >= kMaxDriveDepth) {
        Debug::LogError("Director on '" + name() + "' is driven too deep: a loop of control tracks?");
        return;
    }
    if (!graph_.IsValid()) RebuildGraph();
    if (state_ != PlayState::Playing) Play();
    Playable r = root();
    if (!r.IsValid()) return;
    double length = r.GetDuration();
    double t = std::max(0.0, time);
    bool looped = false;
    if (wrap_ == DirectorWrapMode::Loop && length > 0) {
        // lastDriven_ keeps the driver's unwrapped time, so a wrap shows as a change of lap. With
        // length 2, going from 3.9 to 4.1 moves from lap 1 to lap 2: looped, and t becomes 0.1.
        looped = std::floor(t / length) != std::floor(lastDriven_ / length);
        t = std::fmod(t, length);
    } else {
        t = std::min(t, std::max(0.0, length));
    }
    // SetTime marks a seek, the quiet form does not. A driver that goes back in time counts as
    // seeking even when it reports none.
    if (seek || time < lastDriven_ || fresh_)
        r.SetTime(t);
    else
        graph_.SetTimeQuietly(r, t);
    fresh_ = false;
    r.SetDone(wrap_ != DirectorWrapMode::Loop && time >= length);
    lastDriven_ = time;
    // Nested directors are driven from inside this evaluation, so the count is the depth of
    // nesting.
    ++gDriveDepth;
    PlayableGraph g = graph_;
    g.EvaluateWith(dt, {type, false, looped && !seek});
    --gDriveDepth;
    g.FlushNotifications();
}

void PlayableDirector::updateAll() {
    // Directors that wake during the walk join the list's end and step from the next frame.
    auto& list = directors();
    // Entries are erased only before the walk, so indices hold during it; the loop goes by index
    // because a director that wakes may make the vector reallocate.
    std::erase_if(list, [](auto& d) { return !d; });
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) {
        // What the next ones read is fetched while this one steps, one link of the chain a director
        // ahead: the director and its handle's record four ahead, its graph's record three ahead,
        // the graph's walk (and the hints its timeline kept) two ahead, the nodes and behaviours of
        // the walk for the next.
        if (i + 4 < count) list[i + 4].prefetch();
        if (i + 3 < count)
            if (PlayableDirector* soon = list[i + 3].get()) soon->graph_.PrefetchCore();
        if (i + 2 < count)
            if (PlayableDirector* later = list[i + 2].get()) later->graph_.PrefetchPlan();
        if (i + 1 < count)
            if (PlayableDirector* next = list[i + 1].get()) next->graph_.PrefetchLastWalk();
        PlayableDirector* d = list[i].get();
        if (!d || d->state_ != PlayState::Playing || d->update_ == DirectorUpdateMode::Manual) continue;
        if (!d->isActiveAndEnabled()) continue;
        d->step(d->update_ == DirectorUpdateMode::UnscaledGameTime ? Time::unscaledDeltaTime()
                                                                   : Time::deltaTime());
    }
}

// --- bindings and references ---
Object* PlayableDirector::resolvePath(const std::map<std::string, std::string>& table,
                                      const std::string& name, bool& found) const {
    // `found` tells whether the table knows the name, not whether the path leads to an object: a
    // known name with a dead path gives null and true.
    found = false;
    auto it = table.find(name);
    if (it == table.end() || !gameObject()) return nullptr;
    found = true;
    const std::string& path = it->second;
    if (path.empty() || path == ".") return gameObject();
    Transform* t = transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

Object* PlayableDirector::GetGenericBinding(const TrackAsset* track) const {
    if (!track) return nullptr;
    // An entry wins even when its object is null or gone, so binding null hides the asset's
    // default.
    if (auto it = bindings_.find(track); it != bindings_.end()) return it->second.get();
    auto* timeline = dynamic_cast<const TimelineAsset*>(asset_.get());
    bool found = false;
    return timeline ? resolvePath(timeline->defaultBindings, track->name, found) : nullptr;
}

void PlayableDirector::SetGenericBinding(const TrackAsset* track, Object* value) {
    if (track) bindings_[track] = value;
}

Object* PlayableDirector::GetReferenceValue(const std::string& name, bool& idValid) {
    if (auto it = references_.find(name); it != references_.end()) {
        idValid = true;
        return it->second.get();
    }
    auto* timeline = dynamic_cast<const TimelineAsset*>(asset_.get());
    idValid = false;
    return timeline ? resolvePath(timeline->defaultReferences, name, idValid) : nullptr;
}

void PlayableDirector::SetReferenceValue(const std::string& name, Object* value) {
    references_[name] = value;
}

// Brings the asset's default back, whereas setting the value to null keeps hiding it.
void PlayableDirector::ClearReferenceValue(const std::string& name) {
    references_.erase(name);
}

// --- events ---
int PlayableDirector::addHandler(Handlers& list, Handler h) {
    // The three lists share one counter, so an id is unique across them and removeHandler needs no
    // list.
    list.emplace_back(nextHandler_, std::move(h));
    return nextHandler_++;
}

void PlayableDirector::removeHandler(int id) {
    for (Handlers* list : {&played_, &paused_, &stopped_})
        std::erase_if(*list, [id](auto& p) { return p.first == id; });
}

// Walks a copy, so handlers may add or remove others; one removed meanwhile is still called this
// time. An exception is logged and the rest still run.
void PlayableDirector::raise(const Handlers& list) {
    Ref<PlayableDirector> self(this);
    for (auto& [id, fn] : Handlers(list)) {
        if (!self) return;
        try {
            fn(this);
        } catch (...) {
            Debug::LogError("Exception in a handler of the director on '" + name() +
                            "': " + describeException(std::current_exception()));
        }
    }
}

}  // namespace engine
