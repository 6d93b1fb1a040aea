// What scripts see of the timelines: the idle-timeline component, the director and timeline asset
// with which a script puts an idle timeline on an object, and the facade of the staged timelines.
#include "engine/core/GameObject.h"
#include "engine/lua/Bind.h"
#include "engine/lua/PathText.h"
#include "engine/lua/ValueChecks.h"
#include "engine/timeline/Director.h"
#include "game/timeline/NewTimelineManager.h"
#include "game/timeline/TimelineAssets.h"
#include "game/timeline/TimelineIdleManager.h"

namespace lua = engine::lua;
using engine::PlayableDirector;
using engine::TimelineAsset;
using RAZoro::Timeline::NewTimelineManager;
using RAZoro::Timeline::Stage;
using RAZoro::Timeline::TimelineIdleManager;

// Values from scripts are checked here, before they reach the engine: numbers must be finite and
// enum values must be among those listed. Members that need no check or conversion are bound
// directly, the others through a lambda. The names in quotes are what scripts use, so renaming one
// breaks the scripts that call it.
FISH_LUA_BINDINGS(Timeline) {
    // A value added here must also go into the requireEnum list of extrapolationMode below, or
    // scripts could name it but not set it.
    r.enumeration<engine::DirectorWrapMode>("DirectorWrapMode", {{"Hold", engine::DirectorWrapMode::Hold},
                                                                 {"Loop", engine::DirectorWrapMode::Loop},
                                                                 {"None", engine::DirectorWrapMode::None}});
    // The same holds for this enum and the list in timeUpdateMode.
    r.enumeration<engine::DirectorUpdateMode>(
        "DirectorUpdateMode", {{"GameTime", engine::DirectorUpdateMode::GameTime},
                               {"UnscaledGameTime", engine::DirectorUpdateMode::UnscaledGameTime},
                               {"Manual", engine::DirectorUpdateMode::Manual}});
    // Needs no such list: `state` has no setter, and scripts change it through Play, Pause, Resume
    // and Stop.
    r.enumeration<engine::PlayState>(
        "PlayState", {{"Paused", engine::PlayState::Paused}, {"Playing", engine::PlayState::Playing}});

    // Has no constructor, so a script gets an asset from Load or from a director's playableAsset.
    // Both properties are read-only.
    r.beginClass<TimelineAsset>("TimelineAsset")
        .staticFunction(
            "Load", [](const lua::PathText& path) { return RAZoro::Timeline::TimelineAssets::Load(path); })
        .property("name", [](const TimelineAsset& t) { return t.name; })
        .property("duration", [](const TimelineAsset& t) { return t.duration(); });

    r.beginClass<PlayableDirector, engine::Behaviour>("PlayableDirector")
        .property(
            "playableAsset",
            [](const PlayableDirector& d) {
                // The director may hold another kind of playable asset. The cast then gives null,
                // so a script can't tell that case from a director with no asset.
                return std::dynamic_pointer_cast<TimelineAsset>(d.playableAsset());
            },
            [](PlayableDirector& d, std::shared_ptr<TimelineAsset> asset) {
                // Takes a timeline asset, narrower than what the director itself can hold. The
                // shared pointer is moved on, so the director's share in the asset doesn't depend
                // on the script keeping its own.
                d.setPlayableAsset(std::move(asset));
            })
        .property("state", &PlayableDirector::state)
        .property("time", &PlayableDirector::time,
                  [](PlayableDirector& d, double t) {
                      // Not a number compares false with everything, so as a time it would slip
                      // through range checks further on. It is refused here, before the director
                      // changes.
                      lua::requireFinite("PlayableDirector.time", t);
                      d.setTime(t);
                  })
        .property("duration", &PlayableDirector::duration)
        .property("extrapolationMode", &PlayableDirector::extrapolationMode,
                  [](PlayableDirector& d, engine::DirectorWrapMode m) {
                      using W = engine::DirectorWrapMode;
                      // An enum coming from a script may carry a number that matches no
                      // enumerator. The check runs before the setter, so a refused value leaves
                      // the old mode in place.
                      d.setExtrapolationMode(lua::requireEnum("PlayableDirector.extrapolationMode", m,
                                                              {W::Hold, W::Loop, W::None}));
                  })
        .property("timeUpdateMode", &PlayableDirector::timeUpdateMode,
                  [](PlayableDirector& d, engine::DirectorUpdateMode m) {
                      using U = engine::DirectorUpdateMode;
                      // Checked in the same way, against this enum's own three values.
                      d.setTimeUpdateMode(lua::requireEnum("PlayableDirector.timeUpdateMode", m,
                                                           {U::GameTime, U::UnscaledGameTime, U::Manual}));
                  })
        .method("Play", [](PlayableDirector& d) { d.Play(); })
        .method("Pause", &PlayableDirector::Pause)
        .method("Resume", &PlayableDirector::Resume)
        .method("Stop", &PlayableDirector::Stop)
        .method("Evaluate", &PlayableDirector::Evaluate)
        .method("SetReferenceValue", [](PlayableDirector& d, const std::string& name,
                                        engine::GameObject* value) { d.SetReferenceValue(name, value); });

    // Three calls take a number from the script and check it first: SetPlaybackSpeed, Play and
    // JumpTo. The id is a plain field that can also be written directly, beside SetId.
    r.beginClass<TimelineIdleManager, engine::Behaviour>("TimelineIdleManager")
        .method("SetLuaTable", &TimelineIdleManager::SetLuaTable)
        .method("LuaDispose", &TimelineIdleManager::LuaDispose)
        .method("SetId", &TimelineIdleManager::SetId)
        .method("SetPlaybackSpeed",
                [](TimelineIdleManager& m, float speed) {
                    // Only finiteness is checked here; zero and negative speeds are passed on to
                    // the manager.
                    lua::requireFinite("TimelineIdleManager.SetPlaybackSpeed", speed);
                    m.SetPlaybackSpeed(speed);
                })
        .method(
            "Play",
            [](TimelineIdleManager& m, float startTime) {
                lua::requireFinite("TimelineIdleManager.Play", startTime);
                // The start time may be left out: Play() arrives here as 0, Play(2.5) as 2.5.
                m.Play(startTime);
            },
            lua::defaults(0.0f))
        .method("ResumeTimeline", &TimelineIdleManager::ResumeTimeline)
        .method("PauseTimeline", &TimelineIdleManager::PauseTimeline)
        .method("JumpTo",
                [](TimelineIdleManager& m, float time) {
                    // Unlike Play, this has no default, so the script must give the time.
                    lua::requireFinite("TimelineIdleManager.JumpTo", time);
                    m.JumpTo(time);
                })
        .property(
            "camera", [](const TimelineIdleManager& m) { return m.camera.get(); },
            [](TimelineIdleManager& m, engine::Camera* c) { m.camera = c; })
        .field("id", &TimelineIdleManager::id)
        .property("director", &TimelineIdleManager::director)
        .property("isPaused", &TimelineIdleManager::isPaused)
        .staticProperty("ActiveTimelineIdleIdsCsv", &TimelineIdleManager::ActiveTimelineIdleIdsCsv);

    // The one class here that scripts construct themselves: they make an empty stage and fill in
    // its three fields.
    r.beginClass<Stage>("Stage")
        .constructor()
        .field("name", &Stage::name)
        .field("description", &Stage::description)
        .field("actions", &Stage::actions);

    // Instance is read as a property, without parentheses, and its lambda asks the manager on each
    // read. Methods with a path parameter go through lambdas that take a PathText, the type used
    // for paths from scripts.
    r.beginClass<NewTimelineManager, engine::Behaviour>("NewTimelineManager")
        .staticProperty("Instance", [] { return NewTimelineManager::Instance(); })
        .method("Preload", [](NewTimelineManager& m, const lua::PathText& asset) { m.Preload(asset); })
        .method("EarlyLoad", [](NewTimelineManager& m, const lua::PathText& asset) { m.EarlyLoad(asset); })
        .method(
            "LoadTimeline",
            [](NewTimelineManager& m, const std::string& id, const lua::PathText& asset,
               engine::lua::LuaTable lt, engine::lua::LuaFunction onCompleted, bool isAsync,
               int32_t msgDelay) {
                // The last four arguments are optional: a call with just id and asset passes an
                // empty table, an empty function, false and 0. The manager therefore has to cope
                // with an empty callback. The defaults are matched to the trailing parameters by
                // position, so a parameter added at the end needs a default as well.
                m.LoadTimeline(id, asset, std::move(lt), std::move(onCompleted), isAsync, msgDelay);
            },
            lua::defaults(engine::lua::LuaTable{}, engine::lua::LuaFunction{}, false, int32_t{0}))
        .method("SetPlaylist", &NewTimelineManager::SetPlaylist)
        .method("Play", &NewTimelineManager::Play, lua::defaults(false, false))
        .method("StopAnim", &NewTimelineManager::StopAnim)
        .method("StopAllAnim", &NewTimelineManager::StopAllAnim)
        .method("ReleasePreload", &NewTimelineManager::ReleasePreload)
        .method("ReleaseAllPreload", &NewTimelineManager::ReleaseAllPreload)
        .method("GetAsset", &NewTimelineManager::GetAsset)
        .method("IsPlaying", &NewTimelineManager::IsPlaying)
        .method("PauseTimeline", &NewTimelineManager::PauseTimeline)
        .method("ResumeTimeline", &NewTimelineManager::ResumeTimeline)
        .method("GetCurrentStage", &NewTimelineManager::GetCurrentStage)
        .method("JumpToNextStage", &NewTimelineManager::JumpToNextStage, lua::defaults(int32_t{0}))
        .method("JumpToStage", &NewTimelineManager::JumpToStage)
        .method("GetCurrentPlayStage", &NewTimelineManager::GetCurrentPlayStage)
        .method("GetCurrentPlayStageIndex", &NewTimelineManager::GetCurrentPlayStageIndex);
}
