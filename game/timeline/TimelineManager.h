#pragma once
// The staged timeline player on the root of a timeline object, next to its director. It plays the
// timeline stage by stage: the scripts' play list of stages becomes a list of actions; the player
// seeks to each action (catching up time lost before it), waits for the action clip's "ActionEnd"
// and moves on. It dispatches the event clips of its timeline, and of the timelines nested in it by
// control tracks, to the scripts itself, watches that the director does not run past an action
// unnoticed, and switches effect objects off on its own clock.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/lua/LuaRef.h"
#include "engine/timeline/ControlTrack.h"
#include "engine/timeline/Director.h"
#include "game/timeline/ActionTrack.h"
#include "game/timeline/EventTrack.h"
#include "game/timeline/TimelineExtension.h"

namespace RAZoro::Timeline {

class TimelineManager : public engine::Behaviour, public engine::INotificationReceiver {
public:
    TimelineManager() = default;
    TimelineManager(const TimelineManager& other);
    ~TimelineManager() override;
    ENGINE_CLONEABLE(TimelineManager)

    static constexpr double ActionEndTolerance = 0.1;
    static constexpr double ActionEndTimeEpsilon = 1e-9;
    // The most event triggers one timeline collects, its own and those mapped from nested ones.
    static constexpr std::size_t MaxEventTriggers = 100000;

    std::vector<Stage> stages;
    std::vector<std::string> playlist;
    // Before the first Play: the load's time stamp; then the time by which the next seek lands late.
    double startOffset = 0;
    std::string id;
    engine::lua::LuaTable lt;
    std::vector<std::string> actions;
    std::vector<Fx> fxList;
    std::vector<int32_t> stageActionsNum;
    std::vector<EventTrigger> eventTriggers;
    bool paused = false, isJumping = false, isEvaluatingAction = false, isStopping = false,
         hasNotifiedPlaybackAbnormal = false, stoppedWithoutActionEnd = false;
    double actionEndReachedAt = -1;
    std::string lastStage;
    int32_t currentActionIndex = 0;
    int32_t actionPlaybackVersion = 0;
    // The player clock: seconds of unscaled time while the player runs (not while paused).
    double currentTime = 0;
    double currentActionEndTime = -1;
    int32_t currentStageIndex = -1;
    int32_t cardTraceSequence = 0;
    int32_t nextEventIdx = -1;

    engine::PlayableDirector* Director() const { return _director.get(); }
    bool isPaused() const { return paused; }

    void SetLuaTable(engine::lua::LuaTable luaTable) { lt = std::move(luaTable); }
    void SetId(const std::string& timelineId) { id = timelineId; }
    void SetPlaylist(const std::vector<int32_t>& stageIndices);
    void Play();
    // Plays as Play() and then lets the first action's end pass unchecked: the first action plays twice.
    void Play(bool isNegativeOne);
    void PauseTimeline();
    void ResumeTimeline();
    void JumpToNextStage(int32_t num = 1);
    void JumpToStage(int32_t index);
    std::optional<Stage> GetCurrentStage() const;
    std::string GetCurrentPlayStage() const;
    int32_t GetCurrentPlayStageIndex() const;
    void LuaDispose();

    // Keeps the object on until the player clock reaches now + duration.
    void ShowFxClip(engine::GameObject* obj, double duration);
    // Switches off and drops the effects whose time is up, newest first.
    void UpdateFx();
    // Switches off every effect still there, newest first, and forgets them.
    void CleanFx();

    // Events: the triggers of this timeline and of the timelines nested one level below.
    void CollectEvents();
    // Dispatches the due triggers of the current action (all before its end once it ended).
    void CheckEvents(bool actionEnded = false, std::optional<double> dispatchTime = std::nullopt);
    void RegisterRuntimeControlledChildDirectors();

    // The staged player that dispatches the events of a director's timeline: the player that owns the
    // director as a nested one, or whose scope holds it, else the player on the director's own object.
    static TimelineManager* ResolveEventOwner(engine::PlayableDirector* director);
    // Takes a nested director (and the objects under which its timeline counts as owned).
    void RegisterControlledChildTimelineOwner(engine::PlayableDirector* childDirector,
                                              engine::GameObject* controlRoot = nullptr);
    void ClearControlledChildTimelineOwners();

    // Health: true when playback was found abnormal in this call (it is then stopped and reported).
    bool CheckPlaybackAbnormal();
    void HandlePlaybackAbnormal(const std::string& reason);
    void OnDirectorStopped(engine::PlayableDirector* director);

    // The registry of staged timelines that play, process-wide.
    static void MarkActiveTimelineId(const std::string& timelineId);
    static void ClearActiveTimelineId(const std::optional<std::string>& timelineId = std::nullopt);
    static std::optional<std::string> ActiveTimelineId();
    static void SetActiveTimelineId(std::optional<std::string> timelineId);
    static std::vector<std::string> ActiveTimelineIdList();
    static std::string ActiveTimelineIdsCsv();

    bool IsCardTimeline() const;
    void TraceCardTimeline(const std::string& message);

    // What a finished or failed player asks of the script facade: release the object under its id.
    static inline std::function<void(const std::string&)> StopAnimHandler;

    void OnNotify(engine::Playable origin, const std::shared_ptr<const engine::INotification>& notification,
                  const std::any& context) override;

    // Seeks to the action, first passing over the actions the start offset has already overrun.
    // False when no action track knows the action.
    bool JumpToAction(const std::string& action);

protected:
    void awake() override;
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

private:
    // The common start of both Play forms; false when it did not reach the first action.
    bool StartPlayback();
    void ExpandActions();
    bool TryGetActionTimeRange(const std::string& action, double& start, double& end);
    int32_t GetStageIndexForAction(int32_t actionIndex) const;
    int32_t GetStageStartActionIndex(int32_t stage) const;
    int32_t GetStageEndActionIndex(int32_t stage) const;
    void NotifyStageStartIfChanged(double offset);
    // True when a call-out destroyed the player, or started, stopped or moved it (the version changed).
    static bool Superseded(const engine::Ref<TimelineManager>& self, int32_t version);
    // Tells the scripts of the stage reached by a jump, then seeks to its action unless they took over.
    void JumpAfterStageNotice();
    void FinishPlayback();
    void StopAnimThroughFacade(const std::string& timelineId);
    double GetCurrentStagePlayedDuration(int32_t firstAction);
    void ResumeStageAfterDelay(float delay);
    void StopResumeStageRoutine();
    engine::Routine DelayedResume(float delay);
    void TriggerEvent(const EventTrigger& trigger, double eventTime);
    void AddEventTrigger(const EventClip& clip, double time, double duration);
    void MapNestedEvents(const engine::TimelineClip& controlClip, engine::PlayableDirector& nested);
    std::string CurrentActionName() const;

    engine::Ref<engine::PlayableDirector> _director;
    int stoppedHandler_ = 0;
    std::vector<ActionTrack*> actionTracks;
    bool actionTracksCollected = false;
    std::optional<engine::Coroutine> resumeStageRoutine;
    std::map<int32_t, engine::Ref<engine::PlayableDirector>> controlledChildDirectors;
    std::map<const engine::PlayableAsset*, std::shared_ptr<engine::PlayableAsset>>
        controlledChildTimelineAssets;
    std::map<const engine::PlayableAsset*, std::vector<engine::Ref<engine::GameObject>>>
        controlledChildTimelineScopes;
};

}  // namespace RAZoro::Timeline
