/*
 * Plays a timeline as a list of stages, each a run of named actions, by moving one director from
 * action to action. StartPlayback expands the play list, collects the events and jumps to the
 * first action; each accepted ActionEnd notice then leads OnNotify to the next action or to the
 * finish. lateUpdate fires due events, ends effects and watches for a playback that got stuck.
 * Scripts called on the way may destroy or restart the player, so methods hold a Ref to it and
 * compare actionPlaybackVersion before they go on. Two locked registries, for nested directors and
 * for active ids, are shared by the whole process.
 */
#include "game/timeline/TimelineManager.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/timeline/TimelineNotifications.h"

namespace RAZoro::Timeline {

ENGINE_REGISTER_COMPONENT(TimelineManager);

namespace {
// The process-wide ownership of nested directors, both maps under the lock of the first.
struct Owners {
    std::mutex lock;
    std::map<int32_t, engine::Ref<TimelineManager>> ControlledTimelineOwners;  // director id -> player
    std::map<int32_t, engine::Ref<TimelineManager>> TimelineEventOwners;       // players that own some
};
Owners& owners() {
    static Owners o;
    return o;
}

// The ids of the staged timelines that play, in the order they were marked.
struct ActiveIds {
    std::mutex lock;
    std::vector<std::string> ids;
    std::optional<std::string> last;
};
ActiveIds& activeIds() {
    static ActiveIds a;
    return a;
}

// Slack for comparing clip times, so that rounding neither loses an event on a boundary nor counts
// it twice.
constexpr double kEps = 1e-6;

// A closed script state is reported as null too, so callers have one case to test.
engine::lua::LuaState* scripts() {
    engine::lua::LuaState* lua = ROZazuvi::LuaScriptManager::Instance().LuaState();
    return lua && !lua->closed() ? lua : nullptr;
}

// A missing table throws here and in eventKey. CheckEvents and the guarded abnormal report catch
// it, so it ends that one event or report and not the frame.
engine::lua::LuaTable notifierTable(engine::lua::LuaState& lua) {
    engine::lua::LuaTable notifier = lua.GetTable("Notifier");
    if (!notifier) throw std::runtime_error("The script table Notifier is missing");
    return notifier;
}

// The script event key of an event: nothing when NotifyConsts has no entry.
std::optional<std::string> eventKey(engine::lua::LuaState& lua, const std::string& eventName) {
    engine::lua::LuaTable consts = lua.GetTable("NotifyConsts");
    if (!consts) throw std::runtime_error("The script table NotifyConsts is missing");
    return ScriptEventKey(lua, consts, eventName);
}
}  // namespace

// The stages, the play list and the id are copied. The director, its handler, the script table and
// all playback state are left out, so a clone does not act on the original's run.
TimelineManager::TimelineManager(const TimelineManager& other)
    : Behaviour(other), stages(other.stages), playlist(other.playlist), id(other.id) {}

TimelineManager::~TimelineManager() = default;

void TimelineManager::awake() {
    _director = gameObject()->GetComponent<engine::PlayableDirector>();
    if (!_director) return;
    _director->setTimeUpdateMode(engine::DirectorUpdateMode::UnscaledGameTime);
    // The handler holds a Ref and not a bare this, so a stop that arrives after this player is
    // destroyed is ignored.
    engine::Ref<TimelineManager> self = this;
    stoppedHandler_ = _director->addStopped([self](engine::PlayableDirector* d) {
        if (self) self->OnDirectorStopped(d);
    });
}

void TimelineManager::onDisable() {
    ClearControlledChildTimelineOwners();
}

void TimelineManager::onDestroy() {
    if (_director && stoppedHandler_) _director->removeHandler(stoppedHandler_);
    ClearControlledChildTimelineOwners();
}

// ---- Play list and stage arithmetic ----

void TimelineManager::SetPlaylist(const std::vector<int32_t>& stageIndices) {
    // An empty list, or a player without stages, leaves the old play list as it is. Indices out of
    // range are dropped one by one.
    if (stages.empty() || stageIndices.empty()) return;
    playlist.clear();
    stageActionsNum.clear();
    currentStageIndex = -1;
    int32_t sum = 0;
    for (int32_t i : stageIndices) {
        if (i < 0 || static_cast<std::size_t>(i) >= stages.size()) continue;
        playlist.push_back(stages[i].name);
        sum += static_cast<int32_t>(stages[i].actions.size());
        // Running totals, one for each play list entry: stages with 2 and 3 actions give {2, 5}.
        // The stage arithmetic below reads an entry as the end, exclusive, of that stage's
        // actions.
        stageActionsNum.push_back(sum);
    }
}

// Goes by name and takes the first stage that bears it; a stage listed twice adds its actions
// twice. The order is that of the play list, which keeps the indices in line with stageActionsNum.
void TimelineManager::ExpandActions() {
    actions.clear();
    for (const std::string& name : playlist) {
        auto it = std::find_if(stages.begin(), stages.end(), [&](const Stage& s) { return s.name == name; });
        if (it != stages.end()) actions.insert(actions.end(), it->actions.begin(), it->actions.end());
    }
}

bool TimelineManager::TryGetActionTimeRange(const std::string& action, double& start, double& end) {
    if (!actionTracksCollected) {
        // The tracks are gathered at the first call and reused after it. The flag is set before
        // the search, so a player without a timeline does not search again.
        actionTracksCollected = true;
        auto* asset =
            _director ? dynamic_cast<engine::TimelineAsset*>(_director->playableAsset().get()) : nullptr;
        if (asset)
            for (engine::TrackAsset* t : asset->GetOutputTracks())
                if (auto* a = dynamic_cast<ActionTrack*>(t)) actionTracks.push_back(a);
    }
    for (ActionTrack* t : actionTracks) {
        double s = t->GetActionStartTime(action), e = t->GetActionEndTime(action);
        // A negative start, or an end before the start, counts as "not on this track", and the
        // next track is asked. The first track with a valid range wins.
        if (s >= 0 && e >= s) {
            start = s;
            end = e;
            return true;
        }
    }
    start = end = 0;
    return false;
}

// With totals {2, 5}, actions 0 and 1 give stage 0 and actions 2 to 4 give stage 1. An index past
// the end gives the last stage, and a negative one gives -1. The result is a position in the play
// list, not in the authored stages.
int32_t TimelineManager::GetStageIndexForAction(int32_t a) const {
    if (stageActionsNum.empty() || a < 0) return -1;
    // The strict comparison passes over stages without actions: with totals {2, 2, 5}, action 2
    // belongs to stage 2, not 1.
    for (std::size_t k = 0; k < stageActionsNum.size(); ++k)
        if (stageActionsNum[k] > a) return static_cast<int32_t>(k);
    return static_cast<int32_t>(playlist.size()) - 1;
}

// A stage starts where the one before it ends: with totals {2, 5}, stage 1 starts at action 2.
int32_t TimelineManager::GetStageStartActionIndex(int32_t k) const {
    if (k < 0 || static_cast<std::size_t>(k) >= stageActionsNum.size()) return -1;
    return k == 0 ? 0 : stageActionsNum[k - 1];
}

// One past the stage's last action, so a stage without actions has a start equal to its end.
int32_t TimelineManager::GetStageEndActionIndex(int32_t k) const {
    if (k < 0 || static_cast<std::size_t>(k) >= stageActionsNum.size()) return -1;
    return stageActionsNum[k];
}

// Unlike GetStageIndexForAction, this counts index -1 as stage 0 and answers the play list's size
// once all actions are behind, which GetCurrentPlayStage turns into an empty name.
int32_t TimelineManager::GetCurrentPlayStageIndex() const {
    for (std::size_t k = 0; k < stageActionsNum.size(); ++k)
        if (currentActionIndex < stageActionsNum[k]) return static_cast<int32_t>(k);
    return static_cast<int32_t>(playlist.size());
}

std::string TimelineManager::GetCurrentPlayStage() const {
    int32_t k = GetCurrentPlayStageIndex();
    return k >= 0 && static_cast<std::size_t>(k) < playlist.size() ? playlist[k] : std::string();
}

// Walks the authored stages in their own order, whereas GetCurrentPlayStage goes by the play list.
// Past the last action it returns a copy of the last stage.
std::optional<Stage> TimelineManager::GetCurrentStage() const {
    if (stages.empty()) return std::nullopt;
    int32_t sum = 0;
    for (const Stage& s : stages) {
        sum += static_cast<int32_t>(s.actions.size());
        if (currentActionIndex < sum) return s;
    }
    return stages.back();
}

// Tells the script table about a stage once, however many of its actions follow. Call it after
// currentActionIndex has changed; offset is how many seconds late the stage begins.
void TimelineManager::NotifyStageStartIfChanged(double offset) {
    int32_t k = GetStageIndexForAction(currentActionIndex);
    if (k < 0 || k == currentStageIndex) return;
    // Stored before the script is called, so a nested call for the same stage does not report it
    // again.
    currentStageIndex = k;
    if (!lt) return;
    const engine::lua::LuaTable table = lt;  // the script may destroy this player, and its table with it
    try {
        table.CallMethod("OnStagePlay", k, offset);
    } catch (...) {  // the script's own affair
    }
}

// The test to make after anything that may run a script: true when the player is gone, another
// jump or start has raised the version, or playback is stopping. It is static and takes the Ref,
// so it can be asked about a destroyed player; a caller that gets true must leave without touching
// members.
bool TimelineManager::Superseded(const engine::Ref<TimelineManager>& self, int32_t version) {
    return !self || self->actionPlaybackVersion != version || self->isStopping ||
           self->hasNotifiedPlaybackAbnormal;
}

std::string TimelineManager::CurrentActionName() const {
    return currentActionIndex >= 0 && static_cast<std::size_t>(currentActionIndex) < actions.size()
               ? actions[currentActionIndex]
               : std::string();
}

// ---- Playback ----

void TimelineManager::Play() {
    StartPlayback();
}

// With the index at -1, OnNotify accepts the next ActionEnd whatever action it names, and steps on
// to action 0.
void TimelineManager::Play(bool) {
    if (StartPlayback()) currentActionIndex = -1;
}

// Returns true when the jump to the first action went through. The flags and times of an earlier
// run are reset first, since a leftover isStopping or hasNotifiedPlaybackAbnormal would make every
// later check give up.
bool TimelineManager::StartPlayback() {
    if (paused) ResumeTimeline();
    CleanFx();
    isJumping = isStopping = hasNotifiedPlaybackAbnormal = stoppedWithoutActionEnd = false;
    actionEndReachedAt = -1;
    currentActionIndex = 0;
    // The new version makes any event loop or jump of an earlier run, still on the call stack, see
    // itself as superseded.
    const int32_t v = ++actionPlaybackVersion;
    const engine::Ref<TimelineManager> self = this;
    currentTime = 0;
    currentActionEndTime = -1;
    currentStageIndex = -1;
    if (stages.empty()) {
        HandlePlaybackAbnormal("EmptyStages");
        return false;
    }
    // The play list may have changed since the last run, so the flat action list is rebuilt at
    // each start.
    ExpandActions();
    if (actions.empty()) {
        HandlePlaybackAbnormal("NoPlayableActions");
        return false;
    }
    MarkActiveTimelineId(id);
    // Runs before the director starts, so ResolveEventOwner can already find this player for the
    // nested directors known from the clips.
    CollectEvents();
    if (_director) {
        // Hold keeps the director at its end instead of stopping it there; the finish is decided
        // by the ActionEnd notices and FinishPlayback.
        _director->setExtrapolationMode(engine::DirectorWrapMode::Hold);
        _director->Play();
        if (!self) return false;
    }
    // This needs a valid graph, so it comes after Play. It catches nested directors that the clips
    // alone could not name.
    RegisterRuntimeControlledChildDirectors();
    NotifyStageStartIfChanged(startOffset);
    // A script that destroyed the player or started it again has taken over.
    if (Superseded(self, v)) return false;
    // The name is copied because a script called during the jump may rebuild the action list.
    const std::string first = actions[0];
    if (JumpToAction(first)) return true;
    if (self) HandlePlaybackAbnormal("ActionNotFound");
    return false;
}

// Moves the director to an action's start plus startOffset and picks the first event for it. False
// means that the action has no time range. A jump that ended playback or was superseded returns
// true, so that StartPlayback does not report it as a missing action.
bool TimelineManager::JumpToAction(const std::string& actionIn) {
    std::string action = actionIn;
    TraceCardTimeline("Jump.Begin target=" + action);
    const int32_t v = ++actionPlaybackVersion;
    const engine::Ref<TimelineManager> self = this;
    actionEndReachedAt = -1;
    double start = 0, end = 0;
    TryGetActionTimeRange(action, start, end);  // collects the tracks
    if (paused) ResumeTimeline();
    double target = 0;
    // Skips actions that the delay has already used up. With startOffset 0.5 and an action from
    // 1.0 to 1.3, the target 1.5 lies past its end: its events fire, 0.2 seconds remain, and the
    // next action begins 0.2 seconds after its own start.
    for (;;) {
        if (!TryGetActionTimeRange(action, start, end)) {
            engine::Debug::LogError("Action not found: " + action);
            startOffset = 0;
            return false;
        }
        currentActionEndTime = end;
        // The triggers are sorted by time, so the first at or after the start is where dispatch
        // begins; -1 means that none is left.
        nextEventIdx = -1;
        for (std::size_t i = 0; i < eventTriggers.size(); ++i)
            if (eventTriggers[i].triggerTime >= start) {
                nextEventIdx = static_cast<int32_t>(i);
                break;
            }
        target = start + startOffset;
        if (target < end) break;
        TraceCardTimeline(
            fmt::format("Jump.CatchUp target={0} targetTime={1:.4f} start={2:.4f}", action, target, start));
        // The director has not moved to the skipped action, so its end is passed as the dispatch
        // time. Events that allow skipping are measured against that.
        CheckEvents(true, end);
        if (Superseded(self, v)) return true;
        startOffset = std::max(0.0, startOffset - (end - start));
        // The delay outlasted the last action too, so playback ends here without a further seek.
        if (currentActionIndex >= static_cast<int32_t>(actions.size()) - 1) {
            startOffset = 0;
            FinishPlayback();
            return true;
        }
        ++currentActionIndex;
        action = actions[currentActionIndex];
        NotifyStageStartIfChanged(startOffset);
        if (Superseded(self, v)) return true;
    }
    if (_director && _director->playableGraph().IsValid()) {
        _director->setTime(target);
        // Evaluating at the new time can raise notices by itself. While the flag is set OnNotify
        // ignores them, so a seek does not advance the action list.
        isEvaluatingAction = true;
        // Tracks call scripts while they evaluate; any of them may destroy this player.
        try {
            _director->Evaluate();
            if (self) _director->Evaluate();
        } catch (...) {
            // Left set, the flag would make OnNotify reject each ActionEnd that follows.
            if (self) isEvaluatingAction = false;
            throw;
        }
        if (!self) return true;
        isEvaluatingAction = false;
    }
    // The delay has been used and must not be added to the next jump.
    startOffset = 0;
    TraceCardTimeline(fmt::format("Jump.Ready target={0} targetTime={1:.4f}", action, target));
    return true;
}

// The step from one action to the next. It acts on an ActionEnd notice with an ActionNotifyContext
// as payload, fires what is left of the action's events, then pauses, jumps on or finishes.
void TimelineManager::OnNotify(engine::Playable,
                               const std::shared_ptr<const engine::INotification>& notification,
                               const std::any& payload) {
    const auto* ctx = std::any_cast<ActionNotifyContext>(&payload);
    if (notification && ctx && notification->id() == "ActionEnd" && IsCardTimeline())
        TraceCardTimeline(fmt::format(
            "ActionEnd.Receive from={0} pauseOnExit={1} elapsedMs={2} local={3:.4f} duration={4:.4f} "
            "frameDelta={5:.4f} seek={6} evaluate={7} evaluatingAction={8} stopping={9} abnormal={10}",
            ctx->actionName, ctx->pauseOnExit, UtcNowMilliseconds() - ctx->endTime, ctx->playableTime,
            ctx->duration, ctx->frameDelta, ctx->seekOccurred, ctx->isEvaluate, isEvaluatingAction,
            isStopping, hasNotifiedPlaybackAbnormal));
    if (isStopping || hasNotifiedPlaybackAbnormal || isEvaluatingAction || !notification || !ctx) return;
    if (!dynamic_cast<const TimelineNotification*>(notification.get()) || notification->id() != "ActionEnd")
        return;
    const int32_t count = static_cast<int32_t>(actions.size());
    if (currentActionIndex > count - 1) return;
    // The first notice after a stage jump may still come from the action that was left. If it
    // names lastStage, it is dropped; any other is taken as the end of the current action.
    if (isJumping) {
        isJumping = false;
        if (lastStage == ctx->actionName) {
            lastStage.clear();
            return;
        }
    } else if (currentActionIndex >= 0 && ctx->actionName != actions[currentActionIndex]) {
        // A notice from an action that is not the current one must not move the list on.
        return;
    }
    TraceCardTimeline("ActionEnd.Accept from=" + ctx->actionName);
    // Taken before CheckEvents runs scripts, as are the values from the payload, so that the code
    // after it can tell whether this run still counts.
    const int32_t v = actionPlaybackVersion;
    const engine::Ref<TimelineManager> self = this;
    const bool pauseOnExit = ctx->pauseOnExit;
    const int64_t endTime = ctx->endTime;
    stoppedWithoutActionEnd = false;
    // Fires the events up to the action's end, even when the director's time stands a little
    // before it.
    CheckEvents(true);
    if (Superseded(self, v)) return;
    // The index stays on the finished action, so the stage queries still answer for it.
    if (pauseOnExit) return PauseTimeline();
    if (currentActionIndex < count - 1) {
        ++currentActionIndex;
        // The time since the action ended, from milliseconds to seconds: a notice handled 40 ms
        // late starts the next action 0.04 seconds in, so delays do not add up.
        startOffset = static_cast<double>(UtcNowMilliseconds() - endTime) / 1000.0;
        NotifyStageStartIfChanged(startOffset);
        if (Superseded(self, v)) return;
        const std::string next = actions[currentActionIndex];
        JumpToAction(next);
    } else {
        FinishPlayback();
    }
}

// The regular end of a run. Both flags are set before the director stops, so that
// OnDirectorStopped takes the stop as intended and not as a lost ActionEnd.
void TimelineManager::FinishPlayback() {
    isStopping = paused = true;
    StopResumeStageRoutine();
    // Copies: the stop and the facade may destroy this player.
    const std::string timelineId = id;
    const engine::Ref<TimelineManager> self = this;
    if (_director) _director->Stop();
    ClearActiveTimelineId(timelineId);
    StopAnimThroughFacade(timelineId);
}

// The stop goes out through a handler; when none is set, nothing happens.
void TimelineManager::StopAnimThroughFacade(const std::string& timelineId) {
    if (StopAnimHandler) StopAnimHandler(timelineId);
}

// Speed zero keeps the graph and its time, which a stop would not. Without a valid graph the
// paused flag stays as it was.
void TimelineManager::PauseTimeline() {
    if (!_director || !_director->playableGraph().IsValid()) return;
    paused = true;
    _director->playableGraph().GetRootPlayable(0).SetSpeed(0);
}

void TimelineManager::ResumeTimeline() {
    if (!_director || !_director->playableGraph().IsValid()) return;
    // The linger clock starts afresh, or the time spent paused would count as an action stuck at
    // its end.
    actionEndReachedAt = -1;
    paused = false;
    _director->playableGraph().GetRootPlayable(0).SetSpeed(1);
}

// Jumps to the stage after the current one, or num stages further. With totals {2, 5, 6} and
// action 1 current, num 0 goes to action 2 and num 1 goes to action 5. Nothing happens when the
// last stage is current or the target lies outside the list.
void TimelineManager::JumpToNextStage(int32_t num) {
    TraceCardTimeline(fmt::format("JumpToNextStage.Request num={0}", num));
    if (stageActionsNum.empty() || currentActionIndex >= stageActionsNum.back()) return;
    int32_t k = -1;
    for (int32_t i = 0;
         i + 1 < static_cast<int32_t>(playlist.size()) && i < static_cast<int32_t>(stageActionsNum.size());
         ++i)
        if (currentActionIndex < stageActionsNum[i]) {
            k = i;
            break;
        }
    if (k < 0) return;
    // Widened to 64 bits so that a very large num cannot overflow the sum.
    const int64_t p = static_cast<int64_t>(k) + num;
    if (p < 0 || p >= static_cast<int64_t>(stageActionsNum.size())) return;
    // The total of stage p is also the index of the first action after it. For the last stage it
    // equals the number of actions, which the next check refuses.
    const int32_t t = stageActionsNum[p];
    if (t < 0 || t >= static_cast<int32_t>(actions.size())) return;
    StopResumeStageRoutine();
    // Despite its name this holds an action name: OnNotify compares it with the late notice of the
    // action left here.
    lastStage = CurrentActionName();
    currentActionIndex = t;
    startOffset = 0;
    isJumping = true;
    JumpAfterStageNotice();
}

// Goes forward only: a stage before the current one is refused. A later stage is jumped to, while
// the current stage is held for a time and then goes on.
void TimelineManager::JumpToStage(int32_t index) {
    TraceCardTimeline(fmt::format("JumpToStage.Request targetStage={0}", index));
    if (stageActionsNum.empty() || index < 0 || index >= static_cast<int32_t>(stageActionsNum.size())) return;
    const int32_t c = GetCurrentPlayStageIndex();
    if (index < c) return;
    const int32_t s = GetStageStartActionIndex(index), e = GetStageEndActionIndex(index);
    // A stage without actions has s equal to e and cannot be a target.
    if (s < 0 || s >= e || s >= static_cast<int32_t>(actions.size())) return;
    if (index == c) {
        if (!_director || _director->state() != engine::PlayState::Playing || paused) return;
        // If the current stage has played for 1.5 seconds, it now stands still for 1.5 real
        // seconds and then resumes from the same point. The duration is read before the pause.
        const double d = GetCurrentStagePlayedDuration(s);
        StopResumeStageRoutine();
        PauseTimeline();
        ResumeStageAfterDelay(static_cast<float>(d));
        return;
    }
    double start = 0, end = 0;
    // Tested before any state changes, so a target whose first action has no time range leaves the
    // playback as it was.
    if (!TryGetActionTimeRange(actions[s], start, end)) return;
    StopResumeStageRoutine();
    lastStage = CurrentActionName();
    currentActionIndex = s;
    startOffset = 0;
    isJumping = true;
    JumpAfterStageNotice();
}

// The shared tail of both stage jumps; currentActionIndex and isJumping must be set before it. The
// stage notice runs a script, and if that script started another jump, this one gives way.
void TimelineManager::JumpAfterStageNotice() {
    const engine::Ref<TimelineManager> self = this;
    const int32_t v = actionPlaybackVersion;
    NotifyStageStartIfChanged(0);
    if (Superseded(self, v)) return;
    const std::string action = actions[currentActionIndex];
    JumpToAction(action);
}

// Adds the full length of the stage's finished actions to the played part of the current one. With
// actions of 2 and 3 seconds, and the director 1 second into the second, the result is 3.
double TimelineManager::GetCurrentStagePlayedDuration(int32_t s) {
    const int32_t count = static_cast<int32_t>(actions.size());
    double played = 0, start = 0, end = 0;
    for (int32_t a = s; a < std::min(currentActionIndex, count); ++a)
        if (TryGetActionTimeRange(actions[a], start, end)) played += end - start;
    if (s <= currentActionIndex && currentActionIndex < count &&
        TryGetActionTimeRange(actions[currentActionIndex], start, end)) {
        const double t = _director ? _director->time() : 0;
        // Held between zero and the action's length, so a director time before the start or past
        // the end does not distort the sum.
        played += std::max(0.0, std::min(t, end) - start);
    }
    return played;
}

// Without a delay playback resumes at once and no routine is kept.
void TimelineManager::ResumeStageAfterDelay(float delay) {
    if (delay <= 0) return ResumeTimeline();
    resumeStageRoutine = StartCoroutine(DelayedResume(delay));
}

engine::Routine TimelineManager::DelayedResume(float delay) {
    co_await engine::waitRealSeconds(delay);
    // The handle is dropped before resuming, because this routine is about to end and must not be
    // stopped later through it.
    resumeStageRoutine.reset();
    ResumeTimeline();
}

// Jumps and stops call this first; a resume still waiting would otherwise change the speed in the
// middle of the new state.
void TimelineManager::StopResumeStageRoutine() {
    if (resumeStageRoutine) StopCoroutine(*resumeStageRoutine);
    resumeStageRoutine.reset();
}

// Raising the version ends event loops still running for this player, and the nested directors are
// released before the script's Dispose is called.
void TimelineManager::LuaDispose() {
    ++actionPlaybackVersion;
    ClearControlledChildTimelineOwners();
    const engine::lua::LuaTable table = lt;  // Dispose may destroy this player
    if (table) table.CallMethod("Dispose");
}

void TimelineManager::lateUpdate() {
    if (paused) return;
    if (!isStopping && IsCardTimeline() && engine::Time::unscaledDeltaTime() >= 0.15f)
        TraceCardTimeline("Hitch");
    if (paused || isStopping) return;
    // The health check comes first, as it may stop playback and destroy this player; when it
    // reports a problem no member is touched afterwards.
    if (CheckPlaybackAbnormal()) return;
    // This clock stands still while paused, so effects shown by ShowFxClip last through a pause.
    // It is separate from the director's time and does not jump with it.
    currentTime += engine::Time::unscaledDeltaTime();
    UpdateFx();
    CheckEvents();
}

// ---- Effects ----

void TimelineManager::ShowFxClip(engine::GameObject* obj, double duration) {
    if (engine::isNull(obj)) return;
    fxList.emplace_back(obj, currentTime + duration);
}

void TimelineManager::UpdateFx() {
    // Runs backwards and tests the index again, since hiding an object may run code that shortens
    // the list. The entry is erased before its object is hidden, so nested calls do not find it.
    for (std::size_t i = fxList.size(); i-- > 0;) {
        if (i >= fxList.size() || fxList[i].endTime > currentTime) continue;
        engine::Ref<engine::GameObject> go = fxList[i].go;
        fxList.erase(fxList.begin() + static_cast<std::ptrdiff_t>(i));
        if (go) go->SetActive(false);
    }
}

void TimelineManager::CleanFx() {
    // The list is moved out first, so code that runs while the objects are hidden works on the
    // new, empty list.
    auto list = std::move(fxList);
    fxList.clear();
    for (std::size_t i = list.size(); i-- > 0;)
        if (engine::GameObject* go = list[i].go.get()) go->SetActive(false);
}

// ---- Events ----

void TimelineManager::AddEventTrigger(const EventClip& clip, double time, double duration) {
    EventTrigger t;
    t.eventName = clip.eventName;
    t.eventType = clip.eventType;
    t.eventParam = clip.eventParam;
    // The time is on this player's own timeline; MapNestedEvents converts nested times before it
    // gets here.
    t.triggerTime = time;
    t.duration = duration;
    t.allowSkip = clip.allowSkip;
    eventTriggers.push_back(std::move(t));
}

// Rebuilds the trigger list from two sources: the timeline's own event tracks, and the event
// tracks of timelines that its control clips drive. It also drops the old ownership entries and
// registers each nested director anew.
void TimelineManager::CollectEvents() {
    eventTriggers.clear();
    nextEventIdx = -1;
    ClearControlledChildTimelineOwners();
    auto* asset =
        _director ? dynamic_cast<engine::TimelineAsset*>(_director->playableAsset().get()) : nullptr;
    if (!asset) return;
    for (engine::TrackAsset* track : asset->GetOutputTracks()) {
        if (dynamic_cast<EventTrack*>(track)) {
            for (const auto& clip : track->GetClips())
                if (auto* e = dynamic_cast<const EventClip*>(clip->asset.get()))
                    AddEventTrigger(*e, clip->start, clip->duration);
            continue;
        }
        if (!dynamic_cast<engine::ControlTrack*>(track) || track->mutedInHierarchy()) continue;
        for (const auto& clip : track->GetClips()) {
            auto* control = dynamic_cast<engine::ControlPlayableAsset*>(clip->asset.get());
            // A clip without length or with a time scale of zero or less shows nothing, and the
            // scale is a divisor in MapNestedEvents.
            if (!control || !control->updateDirector || clip->duration <= 0 || clip->timeScale <= 0) continue;
            // The prefab field takes precedence; the scene reference, resolved through the
            // director, is the fallback.
            engine::GameObject* root = control->prefabGameObject.get();
            if (!root) root = control->sourceGameObject.Resolve(_director.get());
            if (engine::isNull(root)) continue;
            std::vector<engine::PlayableDirector*> candidates =
                control->searchHierarchy ? root->GetComponentsInChildren<engine::PlayableDirector>(true)
                                         : root->GetComponents<engine::PlayableDirector>();
            for (engine::PlayableDirector* d : candidates) {
                // The player's own director, or another that plays the same asset, is left out, as
                // it would map the timeline into itself.
                if (engine::isNull(d) || d == _director.get() || !d->enabled() || !d->playableAsset() ||
                    d->playableAsset().get() == asset)
                    continue;
                RegisterControlledChildTimelineOwner(d, root);
                MapNestedEvents(*clip, *d);
            }
        }
    }
    // JumpToAction and CheckEvents rely on ascending times. The stable sort keeps events at the
    // same time in the order they were collected.
    std::stable_sort(
        eventTriggers.begin(), eventTriggers.end(),
        [](const EventTrigger& a, const EventTrigger& b) { return a.triggerTime < b.triggerTime; });
}

// Converts the events of a nested timeline to times on the outer one. With a control clip at S =
// 10, length D = 4, clip-in I = 1 and scale k = 2, the nested time runs from 1 to E = 9, and an
// event at 3 fires at 10 + (3 - 1) / 2 = 11.
void TimelineManager::MapNestedEvents(const engine::TimelineClip& control, engine::PlayableDirector& nested) {
    auto* timeline = dynamic_cast<engine::TimelineAsset*>(nested.playableAsset().get());
    if (!timeline) return;
    const double S = control.start, D = control.duration, I = control.clipIn, k = control.timeScale;
    const double L = timeline->duration();
    if (L <= kEps) return;
    const bool loop = nested.extrapolationMode() == engine::DirectorWrapMode::Loop;
    double E = I + D * k;
    // Without looping, nothing happens after the nested timeline's own end.
    if (!loop) E = std::min(E, L);
    for (engine::TrackAsset* track : timeline->GetOutputTracks()) {
        if (!dynamic_cast<EventTrack*>(track) || track->mutedInHierarchy()) continue;
        for (const auto& clip : track->GetClips()) {
            auto* e = dynamic_cast<const EventClip*>(clip->asset.get());
            if (!e) continue;
            const double s = clip->start;
            if (s < -kEps || s >= L - kEps) continue;
            // The event's length is cut at the nested timeline's end, then scaled in add and cut
            // again at the control clip's end, because it decides how long a late event may still
            // be sent.
            const double length = std::min(clip->duration, L - s);
            auto add = [&](double t) {
                const double T = S + (t - I) / k;
                AddEventTrigger(*e, T, std::max(0.0, std::min(length / k, (S + D) - T)));
            };
            if (loop) {
                // The first loop in which the event falls at or after the clip-in. With a loop of
                // L = 2, an event at s = 0.5 and I = 1, this gives 1, so the first local time is
                // 2.5. With E = 9 the times are 2.5, 4.5, 6.5 and 8.5, four occurrences.
                const double first = std::ceil((I - s - kEps) / L);
                int64_t m = std::isfinite(first) ? std::max<int64_t>(0, static_cast<int64_t>(first)) : 0;
                // One trigger per loop before the clip's local end: counted against the budget first, as a
                // long control clip over a short loop asks for millions.
                const double last = std::ceil((E - kEps - s) / L);
                const double occurrences = std::max(0.0, last - static_cast<double>(m));
                if (!std::isfinite(occurrences) ||
                    occurrences > static_cast<double>(MaxEventTriggers - eventTriggers.size())) {
                    engine::Debug::LogError(fmt::format(
                        "Timeline {0}: the looping timeline of \"{1}\" under the control clip at {2} would "
                        "raise {3} events, more than the {4} a timeline may; its events are left out",
                        id, nested.gameObject()->name(), S, occurrences, MaxEventTriggers));
                    return;
                }
                for (int64_t n = m; s + L * static_cast<double>(n) < E - kEps; ++n)
                    add(s + L * static_cast<double>(n));
            } else if (I - kEps <= s && s < E - kEps) {
                // Played once, and just when it lies inside the stretch that the control clip
                // shows.
                add(s);
            }
        }
    }
}

// Walks the running graph for nested directors and registers those whose asset CollectEvents has
// already noted. This covers directors that belong to another instance than the one found through
// the clip.
void TimelineManager::RegisterRuntimeControlledChildDirectors() {
    if (!_director || !_director->playableGraph().IsValid()) return;
    engine::PlayableGraph graph = _director->playableGraph();
    std::vector<engine::Playable> visited;
    std::function<void(engine::Playable)> walk = [&](engine::Playable p) {
        // A node can be reached by more than one way, so visited nodes are skipped, which also
        // ends the walk on a cycle.
        if (!p.IsValid() || std::find(visited.begin(), visited.end(), p) != visited.end()) return;
        visited.push_back(p);
        if (auto* control = p.GetBehaviour<engine::DirectorControlPlayable>()) {
            engine::PlayableDirector* d = control->director.get();
            if (d && d != _director.get() && d->playableAsset() &&
                controlledChildTimelineAssets.count(d->playableAsset().get()))
                RegisterControlledChildTimelineOwner(d);
        }
        for (int i = 0; i < p.GetInputCount(); ++i) walk(p.GetInput(i));
    };
    for (int r = 0; r < graph.GetRootPlayableCount(); ++r) walk(graph.GetRootPlayable(r));
}

// Sends the current action's due events in time order. On a normal frame those are the ones up to
// the director's time; with actionEnded it is all that remain in the action. dispatchTime replaces
// the director's time when an action is skipped whole.
void TimelineManager::CheckEvents(bool actionEnded, std::optional<double> dispatchTime) {
    if (nextEventIdx < 0 || currentActionEndTime < 0) return;
    const double directorTime = _director ? _director->time() : 0;
    const double limit = actionEnded ? currentActionEndTime : std::min(directorTime, currentActionEndTime);
    const int32_t v = actionPlaybackVersion;
    const engine::Ref<TimelineManager> self = this;
    const std::string timelineId = id;
    std::size_t from = static_cast<std::size_t>(nextEventIdx), to = from;
    // An event exactly at the action's end is left for the next action: with a border at 2.0, an
    // event at 2.0 belongs to the action that starts there, as JumpToAction includes its start.
    while (to < eventTriggers.size() && eventTriggers[to].triggerTime <= limit &&
           eventTriggers[to].triggerTime < currentActionEndTime)
        ++to;
    if (to == from) return;
    // Moved on before anything is sent, so a script that leads back into this method does not fire
    // the same events twice.
    nextEventIdx = to < eventTriggers.size() ? static_cast<int32_t>(to) : -1;
    // A copy: a script may start the player again, which rebuilds the list.
    std::vector<EventTrigger> run(eventTriggers.begin() + static_cast<std::ptrdiff_t>(from),
                                  eventTriggers.begin() + static_cast<std::ptrdiff_t>(to));
    for (const EventTrigger& trigger : run) {
        // Tested before each event, since the one before may have destroyed, stopped or restarted
        // the player.
        if (Superseded(self, v)) return;
        const double eventTime = dispatchTime ? *dispatchTime : (_director ? _director->time() : 0);
        TraceCardTimeline(fmt::format(
            "Event.Dispatch name={0} scheduled={1:.4f} duration={2:.4f} allowSkip={3} actionEnded={4} "
            "dispatchTime={5:.4f}",
            trigger.eventName, trigger.triggerTime, trigger.duration, trigger.allowSkip, actionEnded,
            eventTime));
        // A script error is logged with copied values and ends that event alone; the rest of the
        // run is still sent.
        try {
            TriggerEvent(trigger, eventTime);
        } catch (...) {
            engine::logException(fmt::format("Timeline event failed: id={0}, event={1}, triggerTime={2}",
                                             timelineId, trigger.eventName, trigger.triggerTime),
                                 std::current_exception());
        }
    }
}

void TimelineManager::TriggerEvent(const EventTrigger& trigger, double eventTime) {
    // An event due at 2.0 with length 0.5 is dropped at 2.6 if it allows skipping, and still sent
    // at 2.4. One that does not allow skipping goes out however late it is.
    if (trigger.allowSkip && eventTime > trigger.triggerTime + trigger.duration) {
        TraceCardTimeline(fmt::format("Event.Skip name={0} dispatchTime={1:.4f} clipEnd={2:.4f}",
                                      trigger.eventName, eventTime, trigger.triggerTime + trigger.duration));
        return;
    }
    engine::lua::LuaState* lua = scripts();
    if (!lua) throw std::runtime_error("No script state");
    std::optional<std::string> key = eventKey(*lua, trigger.eventName);
    // An event without a script key is passed over without an error.
    if (!key) return;
    engine::lua::LuaTable notifier = notifierTable(*lua);
    const EventParam none;
    const EventParam& p = trigger.eventParam ? *trigger.eventParam : none;
    if (!p.hasParam) {
        notifier.CallMethod("TriggerEvent", *key, id);
        return;
    }
    // What is left of the event's length when it is sent: length 2, due at 5.0 and sent at 5.5
    // gives 1.5. For a late event that may not be skipped it can be negative.
    const double remaining = trigger.duration - (eventTime - trigger.triggerTime);
    auto send = [&](const auto& value) {
        notifier.CallMethod("TriggerTimelineEvent", *key, value, id, remaining);
    };
    switch (p.paramType) {
        case EventParamType::Int:
            return send(p.intParam);
        case EventParamType::Vector3:
            return send(p.vector3Param);
        case EventParamType::String:
            return send(p.stringParam);
        case EventParamType::Bool:
            return send(p.boolParam);
        case EventParamType::Float:
            return send(p.floatParam);
        // These kinds send nothing, even though the event is marked as having a parameter.
        case EventParamType::None:
        case EventParamType::IntList:
        case EventParamType::Vector3List:
            return;
    }
}

// ---- Ownership of nested directors ----

void TimelineManager::RegisterControlledChildTimelineOwner(engine::PlayableDirector* childDirector,
                                                           engine::GameObject* controlRoot) {
    if (engine::isNull(childDirector) || !childDirector->playableAsset()) return;
    const auto& asset = childDirector->playableAsset();
    // Ownership is noted on both sides: here for the later clean-up and the asset lookup, and in
    // the shared maps so that a nested director can find its player. Registering the same director
    // again replaces its entry.
    controlledChildDirectors[childDirector->GetInstanceID()] = childDirector;
    controlledChildTimelineAssets[asset.get()] = asset;
    // CollectEvents passes the root that a clip controls; the graph walk has none to pass and adds
    // no scope.
    if (!engine::isNull(controlRoot)) controlledChildTimelineScopes[asset.get()].emplace_back(controlRoot);
    auto& o = owners();
    std::lock_guard guard(o.lock);
    o.ControlledTimelineOwners[childDirector->GetInstanceID()] = this;
    o.TimelineEventOwners[GetInstanceID()] = this;
}

void TimelineManager::ClearControlledChildTimelineOwners() {
    {
        auto& o = owners();
        std::lock_guard guard(o.lock);
        for (auto& [directorId, director] : controlledChildDirectors) {
            auto it = o.ControlledTimelineOwners.find(directorId);
            // The entry is erased if it still names this player; another player may have
            // registered the same director since, and keeps it.
            if (it != o.ControlledTimelineOwners.end() && it->second.id() == GetInstanceID())
                o.ControlledTimelineOwners.erase(it);
        }
        o.TimelineEventOwners.erase(GetInstanceID());
    }
    controlledChildDirectors.clear();
    controlledChildTimelineAssets.clear();
    controlledChildTimelineScopes.clear();
}

// Finds the player that answers for a director's events in three steps: the registered owner, then
// a player whose control root holds the director and which knows its asset, then the player on the
// director's own object. The result may be null.
TimelineManager* TimelineManager::ResolveEventOwner(engine::PlayableDirector* director) {
    if (engine::isNull(director)) return nullptr;
    {
        auto& o = owners();
        std::lock_guard guard(o.lock);
        auto it = o.ControlledTimelineOwners.find(director->GetInstanceID());
        if (it != o.ControlledTimelineOwners.end() && it->second) return it->second.get();
        const auto* asset = dynamic_cast<const engine::TimelineAsset*>(director->playableAsset().get());
        if (asset) {
            for (auto& [playerId, player] : o.TimelineEventOwners) {
                if (!player) continue;
                auto scopes = player->controlledChildTimelineScopes.find(asset);
                if (scopes == player->controlledChildTimelineScopes.end()) continue;
                // The asset alone is not enough, since several players may control copies of the
                // same timeline; the director must also stand below a root of that player.
                for (auto& root : scopes->second)
                    if (root && director->transform()->IsChildOf(root->transform())) return player.get();
            }
        }
    }
    return director->gameObject()->GetComponent<TimelineManager>();
}

// ---- Health ----

bool TimelineManager::CheckPlaybackAbnormal() {
    // Paused, stopping or already reported playback is not judged, nor is a player without a
    // current action.
    if (paused || isStopping || hasNotifiedPlaybackAbnormal || currentActionEndTime < 0 || !_director)
        return false;
    const double t = _director->time();
    const double now = engine::Time::realtimeSinceStartupAsDouble();
    bool lingering = false;
    if (t >= currentActionEndTime - ActionEndTimeEpsilon) {
        // Remembers when the director was first seen at the action's end. A director that holds
        // there never runs past it, so the real time spent waiting is what shows that the
        // ActionEnd notice did not come.
        if (actionEndReachedAt < 0) actionEndReachedAt = now;
        lingering = now - actionEndReachedAt > ActionEndTolerance;
    } else {
        actionEndReachedAt = -1;
    }
    if (!(t > currentActionEndTime + ActionEndTolerance || lingering || stoppedWithoutActionEnd))
        return false;
    // The reason depends on the place: in the last action playback should have finished, in an
    // earlier one the next action should have begun.
    HandlePlaybackAbnormal(currentActionIndex == static_cast<int32_t>(actions.size()) - 1
                               ? "PlaybackNotStopped"
                               : "ActionOverrun");
    return true;
}

void TimelineManager::OnDirectorStopped(engine::PlayableDirector*) {
    // Just recorded here and judged by the next lateUpdate. The player's own stops set isStopping
    // and paused beforehand and are not counted.
    if (!isStopping && !paused && currentActionEndTime >= 0) stoppedWithoutActionEnd = true;
}

void TimelineManager::HandlePlaybackAbnormal(const std::string& reason) {
    // One report for each run; StartPlayback clears the flag.
    if (hasNotifiedPlaybackAbnormal) return;
    hasNotifiedPlaybackAbnormal = true;
    const std::string timelineId = id;
    const engine::Ref<TimelineManager> self = this;
    // Set before the director stops, so that neither the stop handler nor a late notice acts on
    // the ending run.
    isStopping = paused = true;
    actionEndReachedAt = -1;
    // Each step is guarded by itself, so an exception in one does not keep the id marked as active
    // or the report from being sent.
    engine::runGuarded("TimelineManager stop resume", [&] { StopResumeStageRoutine(); });
    engine::runGuarded("TimelineManager stop director", [&] {
        if (_director) _director->Stop();
    });
    // The stop reaches scripts, which may have destroyed this player: the rest uses copies only.
    engine::runGuarded("TimelineManager clean effects", [&] {
        if (self) CleanFx();
    });
    engine::runGuarded("TimelineManager clear id", [&] { ClearActiveTimelineId(timelineId); });
    engine::runGuarded("TimelineManager StopAnim", [&] {
        if (!timelineId.empty()) StopAnimThroughFacade(timelineId);
    });
    engine::runGuarded("TimelineManager abnormal report", [&] {
        engine::lua::LuaState* lua = scripts();
        if (!lua) throw std::runtime_error("No script state");
        // Uses the same script method as events with a parameter: the reason takes the value's
        // place, and 0.0 that of the remaining time.
        if (!notifierTable(*lua).CallMethod("TriggerTimelineEvent", std::string("TIMELINE_PLAYBACK_ABNORMAL"),
                                            reason, timelineId, 0.0))
            throw std::runtime_error("Notifier.TriggerTimelineEvent is missing");
    });
}

// ---- Registry of active ids ----

void TimelineManager::MarkActiveTimelineId(const std::string& timelineId) {
    if (timelineId.empty()) return;
    auto& a = activeIds();
    std::lock_guard guard(a.lock);
    // An id is listed once, in the place where it was first marked, but each call makes it the
    // latest.
    if (std::find(a.ids.begin(), a.ids.end(), timelineId) == a.ids.end()) a.ids.push_back(timelineId);
    a.last = timelineId;
}

void TimelineManager::ClearActiveTimelineId(const std::optional<std::string>& timelineId) {
    auto& a = activeIds();
    std::lock_guard guard(a.lock);
    // No id at all clears the whole registry, which differs from an empty string.
    if (!timelineId) {
        a.ids.clear();
        a.last.reset();
        return;
    }
    std::erase(a.ids, *timelineId);
    // When the latest id goes, the oldest one left takes its place: with a, b and c marked in that
    // order, clearing c makes a the latest, while clearing b leaves c.
    if (a.last == *timelineId)
        a.last = a.ids.empty() ? std::nullopt : std::optional<std::string>(a.ids.front());
}

std::optional<std::string> TimelineManager::ActiveTimelineId() {
    auto& a = activeIds();
    std::lock_guard guard(a.lock);
    return a.last;
}

// Changes the latest id alone; the list of playing ids stays as it is.
void TimelineManager::SetActiveTimelineId(std::optional<std::string> timelineId) {
    auto& a = activeIds();
    std::lock_guard guard(a.lock);
    a.last = std::move(timelineId);
}

std::vector<std::string> TimelineManager::ActiveTimelineIdList() {
    auto& a = activeIds();
    std::lock_guard guard(a.lock);
    return a.ids;
}

std::string TimelineManager::ActiveTimelineIdsCsv() {
    auto& a = activeIds();
    std::lock_guard guard(a.lock);
    std::string out;
    for (const std::string& s : a.ids) {
        if (!out.empty()) out += '|';
        out += s;
    }
    return out;
}

// ---- Card-timeline trace ----

bool TimelineManager::IsCardTimeline() const {
    // A plain search for this text anywhere in the id; it decides just whether the trace is
    // written.
    return id.find("eff_bs_0102") != std::string::npos;
}

void TimelineManager::TraceCardTimeline(const std::string& message) {
    if (!IsCardTimeline()) return;
    // The number orders lines that share a frame and lets a reader notice gaps between them.
    ++cardTraceSequence;
    const std::string action = CurrentActionName();
    engine::Debug::Log(fmt::format(
        "[CardTL] seq={0} id={1} instance={2} frame={3} real={4:.4f} dt={5:.4f} udt={6:.4f} director={7:.4f} "
        "action={8} index={9} end={10:.4f} offset={11:.4f} version={12} jumping={13} last={14} paused={15} "
        "{16}",
        cardTraceSequence, id, GetInstanceID(), engine::Time::frameCount(),
        engine::Time::realtimeSinceStartupAsDouble(), engine::Time::deltaTime(),
        engine::Time::unscaledDeltaTime(), _director ? _director->time() : -1.0,
        action.empty() ? "none" : action, currentActionIndex, currentActionEndTime, startOffset,
        actionPlaybackVersion, isJumping, lastStage, paused, message));
}

}  // namespace RAZoro::Timeline
