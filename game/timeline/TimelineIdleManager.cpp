/*
 * Plays one timeline through the director on the same object and keeps the shared registry of
 * playing ids in step with it. Play starts the director at once or through a coroutine one frame
 * later, then marks the id and sets the speed on the graph's root. Pausing sets that speed to zero
 * instead of stopping, so the position is kept. Pause, disable, destroy and LuaDispose each take
 * the id out of the registry.
 */
#include "game/timeline/TimelineIdleManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace RAZoro::Timeline {

ENGINE_REGISTER_COMPONENT(TimelineIdleManager);

namespace {
// The set is also its own lock's subject: every add, remove and join takes the lock.
struct Registry {
    std::mutex lock;
    std::set<std::string> ids;
};
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

// The director, the paused flag and the script table are not copied: a clone starts unpaused and
// without a table, and finds its own director in awake.
TimelineIdleManager::TimelineIdleManager(const TimelineIdleManager& other)
    : Behaviour(other), camera(other.camera), id(other.id), _playbackSpeed(other._playbackSpeed) {}

TimelineIdleManager::~TimelineIdleManager() = default;

std::string TimelineIdleManager::ActiveTimelineIdleIdsCsv() {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    std::string out;
    for (const std::string& s : r.ids) {
        if (!out.empty()) out += '|';
        out += s;
    }
    return out;
}

void TimelineIdleManager::awake() {
    // The director the component needs: added when the object has none.
    engine::PlayableDirector* d = gameObject()->GetComponent<engine::PlayableDirector>();
    if (!d) d = gameObject()->AddComponent<engine::PlayableDirector>();
    _director = d;
    d->setTimeUpdateMode(engine::DirectorUpdateMode::UnscaledGameTime);
}

void TimelineIdleManager::onDisable() {
    UnmarkActive();
}

void TimelineIdleManager::onDestroy() {
    UnmarkActive();
}

void TimelineIdleManager::SetLuaTable(engine::lua::LuaTable table) {
    lt = std::move(table);
}

void TimelineIdleManager::LuaDispose() {
    UnmarkActive();
    if (lt) lt.CallMethod("Dispose");
}

// Entries are added and removed under the current id, so set it before Play and keep it while the
// timeline is marked.
void TimelineIdleManager::SetId(const std::string& timelineId) {
    id = timelineId;
}

void TimelineIdleManager::SetPlaybackSpeed(float speed) {
    _playbackSpeed = std::max(0.0, static_cast<double>(speed));
    ApplyPlaybackSpeed();
}

bool TimelineIdleManager::hasGraph() const {
    return _director && _director->playableGraph().IsValid();
}

// While paused the speed is just stored; ResumeTimeline clears the flag and calls this to apply
// it.
void TimelineIdleManager::ApplyPlaybackSpeed() {
    if (paused || !hasGraph()) return;
    _director->playableGraph().GetRootPlayable(0).SetSpeed(_playbackSpeed);
}

// The object is activated first, and a pause is lifted so that the root does not stay at speed
// zero.
void TimelineIdleManager::Play(float startTime) {
    if (!_director) return;
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
    if (paused) ResumeTimeline();
    if (startTime < 0) {
        _director->Play();
        MarkActive();
        ApplyPlaybackSpeed();
        return;
    }
    StartCoroutine(PlayNextFrame(startTime));
}

engine::Routine TimelineIdleManager::PlayNextFrame(float startTime) {
    co_await engine::nextFrame();
    StartPlaying(startTime);
}

// Runs a frame after Play was called. The graph is used after the director's Play, which is why
// the start time is set here and not in the coroutine's caller.
void TimelineIdleManager::StartPlaying(float startTime) {
    if (!_director) return;
    _director->Play();
    MarkActive();
    if (startTime > 0) _director->playableGraph().GetRootPlayable(0).SetTime(startTime);
    ApplyPlaybackSpeed();
}

void TimelineIdleManager::ResumeTimeline() {
    paused = false;
    if (hasGraph()) ApplyPlaybackSpeed();
}

// A paused idle timeline is not listed; the next Play marks it again.
void TimelineIdleManager::PauseTimeline() {
    paused = true;
    UnmarkActive();
    if (hasGraph()) _director->playableGraph().GetRootPlayable(0).SetSpeed(0);
}

void TimelineIdleManager::JumpTo(float time) {
    if (hasGraph()) _director->playableGraph().GetRootPlayable(0).SetTime(static_cast<double>(time));
}

void TimelineIdleManager::MarkActive() {
    if (id.empty()) return;
    auto& r = registry();
    std::lock_guard guard(r.lock);
    r.ids.insert(id);
}

// Erasing an id that is not there does nothing, so disable followed by destroy may both call this.
void TimelineIdleManager::UnmarkActive() {
    if (id.empty()) return;
    auto& r = registry();
    std::lock_guard guard(r.lock);
    r.ids.erase(id);
}

}  // namespace RAZoro::Timeline
