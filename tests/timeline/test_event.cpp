// Event clips: the editing rules of their type and parameter, and what each kind of event sends to
// the scripts from an idle timeline, from a timeline with no player, and from a staged timeline.
#include <gtest/gtest.h>

#include "ScriptHost.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/timeline/Playables.h"
#include "game/timeline/EventTrack.h"
#include "game/timeline/TimelineIdleManager.h"
#include "game/timeline/TimelineManager.h"

namespace RAZoro::Timeline {
namespace {

// OnTypeValueChanged derives the parameter flag, the parameter type and the name from eventType,
// so it has to run after each assignment. The steps share one clip and thereby also check that the
// values of the previous type are overwritten: Int from FISH_CAMERA_SHAKE goes back to None at
// SHOW_FISH_CAMERA.
TEST(EventEditing, TheTypeSetsTheParameterAndTheName) {
    EventClip clip;
    EXPECT_EQ(clip.eventType, EventType::CUSTOM);
    clip.eventType = EventType::FISH_CAMERA_SHAKE;
    clip.OnTypeValueChanged();
    EXPECT_TRUE(clip.eventParam->hasParam);
    EXPECT_EQ(clip.eventParam->paramType, EventParamType::Int);
    EXPECT_EQ(clip.eventName, "FISH_CAMERA_SHAKE");
    clip.eventType = EventType::SHOW_FISH_CAMERA;
    clip.OnTypeValueChanged();
    EXPECT_FALSE(clip.eventParam->hasParam);
    EXPECT_EQ(clip.eventParam->paramType, EventParamType::None);
    EXPECT_EQ(clip.eventName, "SHOW_FISH_CAMERA");
    clip.eventType = EventType::FISH_IDLE_PLAY_SOUND;
    clip.OnTypeValueChanged();
    EXPECT_EQ(clip.eventName, "FISH_IDLE_PLAY_SOUND");
    // Going back to CUSTOM empties the name instead of keeping FISH_IDLE_PLAY_SOUND, so a custom
    // name has to be entered after the type is chosen, not before.
    clip.eventType = EventType::CUSTOM;
    clip.OnTypeValueChanged();
    EXPECT_EQ(clip.eventName, "");
    EXPECT_EQ(clip.eventParam->paramType, EventParamType::None);
}

TEST(EventEditing, ClearingHasParamResetsTheTypeAndSettingItKeepsNone) {
    EventParam p;
    p.hasParam = true;
    p.paramType = EventParamType::Float;
    p.OnValueChanged_HasParam();
    EXPECT_EQ(p.paramType, EventParamType::Float);
    p.hasParam = false;
    p.OnValueChanged_HasParam();
    EXPECT_EQ(p.paramType, EventParamType::None);
    // Setting the flag again does not bring Float back: clearing it has already overwritten the
    // type with None. The pair of a set flag and None is therefore a reachable state, and the
    // dispatch case NoneWithHasParamSendsNothing pins what it does at run time.
    p.hasParam = true;
    p.OnValueChanged_HasParam();
    EXPECT_EQ(p.paramType, EventParamType::None);
}

TEST(EventEditing, ANewClipOnTheTrackIsCalledEventAndOnlyEventClipsGoThere) {
    EventTrack track;
    engine::TimelineClip* clip = track.CreateClip(std::make_shared<EventClip>());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->displayName, "Event");
    // A plain PlayableAsset is refused with a null clip, not an exception, so callers have to
    // check the result before they use it.
    EXPECT_EQ(track.CreateClip(std::make_shared<engine::PlayableAsset>()), nullptr);
    auto node = std::make_shared<EventClip>();
    // The asset itself has no natural end; how long an event clip lasts comes from the duration of
    // the clip that carries it.
    EXPECT_TRUE(std::isinf(node->duration()));
}

// One event clip at 0.5 s on an object that carries the players the case asks for.
struct EventCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and made
    // of letters, digits and underscores.
    const char* name;
    bool idle, staged;
    // Pasted into the JSON text as it stands, so it must be a complete JSON object; "{}" leaves
    // the parameter at its defaults.
    std::string param;  // the clip's "eventParam" in the JSON form
    // The recorded script calls, joined with "; " when there are several. An empty text means that
    // nothing may reach the scripts.
    std::string expected;
    // Stands last and has a default, so a case names its event only when it needs another one.
    std::string eventName = "FISH_IDLE_PLAY_SOUND";
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// EventCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class EventDispatch : public timelinetest::ScriptHostTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(EventDispatch, WhatReachesTheScripts) {
    const EventCase& c = GetParam();
    auto* fish = engine::GameObject::Create("fish");
    auto* director = fish->AddComponent<engine::PlayableDirector>();
    if (c.idle) fish->AddComponent<TimelineIdleManager>()->SetId("fish_7");
    if (c.staged) fish->AddComponent<TimelineManager>();
    auto timeline = engine::TimelineJson::Parse(R"({"tracks": [{"type": "EventTrack", "clips": [
        {"start": 0.5, "duration": 0.25, "asset": {"eventName": ")" +
                                                c.eventName + R"(", "eventParam": )" + c.param + "}}]}]}");
    ASSERT_TRUE(timeline);
    // Created after the parse and before Play, so it counts the errors of the playback alone. The
    // cases that send nothing must also log no error.
    engine::LogCapture cap;
    director->Play(timeline);
    ticks(4);
    EXPECT_EQ(calls(), c.expected);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error), 0u);
}

// The first word of an expected text is the script function. An idle timeline uses
// TriggerTimelineEvent when there is a parameter and puts the parameter before its id; without one
// it uses TriggerEvent with the id. With no player the call is TriggerEvent with the parameter, if
// there is one, and no id. The event name is looked up in NotifyConsts first, so
// FISH_IDLE_PLAY_SOUND arrives as idle_sound.
const EventCase kEventCases[] = {
    {"IdleWithAnInteger", true, false, R"({"hasParam": true, "paramType": "Int", "intParam": 3})",
     "TriggerTimelineEvent Notifier idle_sound 3 fish_7 inf"},
    {"IdleWithoutParameter", true, false, "{}", "TriggerEvent Notifier idle_sound fish_7"},
    {"IdleWithAText", true, false, R"({"hasParam": true, "paramType": "String", "stringParam": "big"})",
     "TriggerTimelineEvent Notifier idle_sound big fish_7 inf"},
    {"NoPlayerWithoutParameter", false, false, "{}", "TriggerEvent Notifier idle_sound"},
    {"NoPlayerWithAVector", false, false,
     R"({"hasParam": true, "paramType": "Vector3", "vector3Param": [1, 2, 3]})",
     "TriggerEvent Notifier idle_sound (1,2,3)"},
    {"NoPlayerWithAFlag", false, false, R"({"hasParam": true, "paramType": "Bool", "boolParam": true})",
     "TriggerEvent Notifier idle_sound true"},
    {"NoPlayerWithAFloat", false, false, R"({"hasParam": true, "paramType": "Float", "floatParam": 0.5})",
     "TriggerEvent Notifier idle_sound 0.5"},
    {"StagedPlayerStaysSilent", false, true, "{}", ""},
    {"StagedPlayerStaysSilentBesideAnIdlePlayer", true, true,
     R"({"hasParam": true, "paramType": "Int", "intParam": 3})", ""},
    {"IdleIntListNeverReachesTheScripts", true, false,
     R"({"hasParam": true, "paramType": "IntList", "intListParam": [1, 2]})", ""},
    {"PlainVector3ListNeverReachesTheScripts", false, false,
     R"({"hasParam": true, "paramType": "Vector3List", "vector3ListParam": [[1, 2, 3]]})", ""},
    {"NoneWithHasParamSendsNothing", false, false, R"({"hasParam": true})", ""},
    {"ANameTheScriptsDoNotListIsDroppedSilently", true, false, "{}", "", "NOT_LISTED"},
};
INSTANTIATE_TEST_SUITE_P(Cases, EventDispatch, ::testing::ValuesIn(kEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

using EventScripts = timelinetest::ScriptHostTest;

// The clip starts at 0, so the first tick after Play dispatches it. The name goes into the JSON
// unescaped and must not contain quotes or backslashes.
std::shared_ptr<engine::TimelineAsset> oneEvent(const std::string& name) {
    return engine::TimelineJson::Parse(R"({"tracks": [{"type": "EventTrack", "clips": [
        {"start": 0, "duration": 0.25, "asset": {"eventName": ")" +
                                       name + R"("}}]}]})");
}

TEST_F(EventScripts, EachEntryIntoTheClipDispatchesAgain) {
    auto* director = engine::GameObject::Create("fish")->AddComponent<engine::PlayableDirector>();
    director->setExtrapolationMode(engine::DirectorWrapMode::Loop);
    auto timeline = oneEvent("SHOW_FISH_CAMERA");
    timeline->durationMode = engine::TimelineAsset::DurationMode::FixedLength;
    // The clip ends at 0.25 and the fixed length leaves another 0.25 s behind it. The playhead
    // thus leaves the clip in each round and enters it anew: ticks 1, 3 and 5 dispatch, ticks 2
    // and 4 do not.
    timeline->fixedDuration = 0.5;
    director->Play(timeline);
    ticks(5);  // 0, 0.25, 0 (again), 0.25, 0
    EXPECT_EQ(calls(),
              "TriggerEvent Notifier show_camera; TriggerEvent Notifier show_camera; TriggerEvent "
              "Notifier show_camera");
}

TEST_F(EventScripts, ScriptFailuresAreLoggedAndTheFrameGoesOn) {
    lua().DoString("function Notifier.TriggerEvent() error('scripted failure') end");
    auto* director = engine::GameObject::Create("fish")->AddComponent<engine::PlayableDirector>();
    director->Play(oneEvent("SHOW_FISH_CAMERA"));
    // Starting the capture after Play is early enough, because the dispatch happens in the first
    // tick and not inside Play.
    engine::LogCapture cap;
    ticks(2);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "scripted failure"), 1u);
    // Message and traceback are each found once over two ticks. The failed event is not tried
    // again while the timeline runs on, and the time of 0.25 shows that the second frame was still
    // evaluated.
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "stack traceback"), 1u);
    EXPECT_DOUBLE_EQ(director->time(), 0.25);
}

// One capture spans all three parts, so each message must appear once in the whole test. The order
// of the parts matters: Notifier is removed while NotifyConsts still exists, since otherwise the
// missing NotifyConsts would be reported in its place.
TEST_F(EventScripts, AnEntryThatIsNotATextOrMissingTablesAreErrors) {
    auto* director = engine::GameObject::Create("fish")->AddComponent<engine::PlayableDirector>();
    engine::LogCapture cap;
    director->Play(oneEvent("NUMBER"));
    ticks(1);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "NotifyConsts.NUMBER is not a text"), 1u);
    lua().DoString("Notifier = nil");
    director->Stop();
    director->Play(oneEvent("SHOW_FISH_CAMERA"));
    ticks(1);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "The script table Notifier is missing"), 1u);
    lua().DoString("NotifyConsts = nil");
    // Stop ends the earlier run, so the next Play enters the clip at 0 again. Play without an
    // argument reuses the timeline that the previous Play was given.
    director->Stop();
    director->Play();
    ticks(1);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "The script table NotifyConsts is missing"), 1u);
}

// A script that destroys an idle timeline's object from one of its events ends the object's events:
// the second of two at one time never reaches the scripts as an event without an owner.
TEST_F(EventScripts, TheEventsOfADestroyedIdleTimelineStopWithIt) {
    // The wrapper records the call first and destroys the object afterwards, so show_camera still
    // appears in the result. DestroyImmediate takes effect inside the call, while the second event
    // of the same frame is still to come.
    lua().DoString(R"lua(
        local plain = Notifier.TriggerEvent
        function Notifier.TriggerEvent(self, key, ...)
            plain(self, key, ...)
            if key == "show_camera" then GameObject.DestroyImmediate(GameObject.Find("fish")) end
        end
    )lua");
    auto* fish = engine::GameObject::Create("fish");
    auto* director = fish->AddComponent<engine::PlayableDirector>();
    // Leaves the start to idle->Play below, after the id is set; that id is the owner the scripts
    // receive.
    director->playOnAwake = false;
    director->setPlayableAsset(engine::TimelineJson::Parse(R"({"tracks": [{"type": "EventTrack", "clips": [
        {"start": 0, "duration": 0.25, "asset": {"eventName": "SHOW_FISH_CAMERA"}},
        {"start": 0, "duration": 0.25, "asset": {"eventName": "FISH_IDLE_PLAY_SOUND"}}]}]})"));
    auto* idle = fish->AddComponent<TimelineIdleManager>();
    idle->id = "fish_1";
    idle->Play(-1);
    ticks(3);
    EXPECT_EQ(calls(), "TriggerEvent Notifier show_camera fish_1");
}

// A nested director whose events a staged player collected stays silent, through the ownership map
// or through the scope it lies in; once the ownership is dropped it speaks for itself.
TEST_F(EventScripts, DirectorsOwnedByAStagedPlayerStaySilent) {
    auto* stage = engine::GameObject::Create("stage");
    stage->AddComponent<engine::PlayableDirector>();
    auto* player = stage->AddComponent<TimelineManager>();
    auto* scope = engine::GameObject::Create("scope");
    auto* inner = engine::GameObject::Create("inner");
    inner->transform()->SetParent(scope->transform());
    auto* mapped = engine::GameObject::Create("mapped")->AddComponent<engine::PlayableDirector>();
    auto* scoped = inner->AddComponent<engine::PlayableDirector>();
    auto timeline = oneEvent("SHOW_FISH_CAMERA");
    mapped->setPlayableAsset(timeline);
    scoped->setPlayableAsset(timeline);
    EXPECT_EQ(TimelineManager::ResolveEventOwner(stage->GetComponent<engine::PlayableDirector>()), player);
    EXPECT_EQ(TimelineManager::ResolveEventOwner(mapped), nullptr);
    // Registers two things at once: the director itself in the ownership map, and scope as a root
    // whose descendants belong to the player. The scoped director is never registered by itself
    // and is found through its parent.
    player->RegisterControlledChildTimelineOwner(mapped, scope);
    EXPECT_EQ(TimelineManager::ResolveEventOwner(mapped), player);
    EXPECT_EQ(TimelineManager::ResolveEventOwner(scoped), player);  // under the scope root
    mapped->Play();
    scoped->Play();
    ticks(1);
    EXPECT_EQ(calls(), "");
    player->ClearControlledChildTimelineOwners();
    EXPECT_EQ(TimelineManager::ResolveEventOwner(mapped), nullptr);
    // The silent run has already entered the clip, so the director is restarted to enter it again.
    // The scoped director is not restarted, which leaves one call to expect, without an id because
    // no player owns it.
    mapped->Stop();
    mapped->Play();
    ticks(1);
    EXPECT_EQ(calls(), "TriggerEvent Notifier show_camera");
    // The scope is optional; this entry rests on the map alone, and it must not outlive the player
    // that made it.
    player->RegisterControlledChildTimelineOwner(mapped);
    engine::Object::DestroyImmediate(stage);  // a dead owner owns nothing
    EXPECT_EQ(TimelineManager::ResolveEventOwner(mapped), nullptr);
}

}  // namespace
}  // namespace RAZoro::Timeline
