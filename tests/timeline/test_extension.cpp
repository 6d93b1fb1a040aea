// Track helpers: the clips of the action tracks of a name, sub-tracks and reordering.
#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/timeline/Playables.h"
#include "game/timeline/ActionTrack.h"
#include "game/timeline/EventTrack.h"
#include "game/timeline/TimelineExtension.h"

namespace RAZoro::Timeline {
namespace {

// Each clip starts at the current end of the track and lasts 1 s, so {"a", "b"} lie one behind the
// other without overlap. Tracks that take no action clips are built with the empty default.
std::shared_ptr<engine::TrackAsset> named(std::shared_ptr<engine::TrackAsset> t, const std::string& name,
                                          std::vector<std::string> actions = {}) {
    t->name = name;
    for (auto& a : actions) {
        auto clip = std::make_shared<ActionClip>();
        clip->actionName = a;
        t->AddClip(clip, t->end(), 1);
    }
    return t;
}

std::vector<std::string> actionsOf(const std::vector<std::shared_ptr<engine::TimelineClip>>& clips) {
    std::vector<std::string> out;
    // The cast to a reference throws std::bad_cast for a clip of another kind, so a wrong clip
    // fails the test instead of being passed over.
    for (auto& c : clips) out.push_back(dynamic_cast<ActionClip&>(*c->asset).actionName);
    return out;
}

std::vector<std::string> names(const std::vector<std::shared_ptr<engine::TrackAsset>>& tracks) {
    std::vector<std::string> out;
    for (auto& t : tracks) out.push_back(t->name);
    return out;
}

// The result follows the order of the root tracks and, within a track, the order of its clips.
// Names are compared with case, and a null timeline or an unknown name gives an empty list.
TEST(TimelineExtension, GetClipsJoinsTheRootActionTracksOfTheName) {
    engine::TimelineAsset timeline;
    timeline.AddTrack(named(std::make_shared<ActionTrack>(), "Actions", {"a", "b"}));
    timeline.AddTrack(named(std::make_shared<EventTrack>(), "Actions"));  // another kind: passed over
    timeline.AddTrack(named(std::make_shared<ActionTrack>(), "Other", {"x"}));
    auto second = named(std::make_shared<ActionTrack>(), "Actions", {"c"});
    timeline.AddTrack(second);
    second->AddChild(named(std::make_shared<ActionTrack>(), "Actions", {"nested"}));  // not a root track
    EXPECT_EQ(actionsOf(TimelineExtension::GetClips(&timeline, "Actions")),
              (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(TimelineExtension::GetClips(&timeline, "actions").empty());
    EXPECT_TRUE(TimelineExtension::GetClips(&timeline, "None").empty());
    EXPECT_TRUE(TimelineExtension::GetClips(nullptr, "Actions").empty());
}

TEST(TimelineExtension, AddClipMakesASubTrackAndTheMovesReorder) {
    engine::TimelineAsset timeline;
    auto a = named(std::make_shared<engine::GroupTrack>(), "a");
    auto b = named(std::make_shared<engine::TrackAsset>(), "b");
    auto c = named(std::make_shared<engine::TrackAsset>(), "c");
    for (auto& t : {a, b, c}) timeline.AddTrack(t);
    // Takes the last root track, here c, and puts it in front of b: a, b, c becomes a, c, b.
    TimelineExtension::MoveLastTrackBefore(&timeline, b.get());
    EXPECT_EQ(names(timeline.GetRootTracks()), (std::vector<std::string>{"a", "c", "b"}));
    // The track moves rather than being copied: it leaves the root list and is appended to the
    // children of a, while its timeline stays the same.
    TimelineExtension::AddClip(a.get(), b);
    TimelineExtension::AddClip(a.get(), c);
    EXPECT_EQ(names(timeline.GetRootTracks()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(names(a->GetChildTracks()), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(c->parent(), a.get());
    EXPECT_EQ(c->timeline(), &timeline);
    // The same move works among the children of a track, so b, c becomes c, b.
    TimelineExtension::MoveLastTrackBefore(a.get(), b.get());
    EXPECT_EQ(names(a->GetChildTracks()), (std::vector<std::string>{"c", "b"}));
    std::vector<std::string> outputs;
    // The group a is not an output itself; its children are listed in their new order.
    for (auto* t : timeline.GetOutputTracks()) outputs.push_back(t->name);
    EXPECT_EQ(outputs, (std::vector<std::string>{"c", "b"}));
}

TEST(TimelineExtension, AnEffectRecordKeepsItsObjectWeakly) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto* go = engine::GameObject::Create("fx");
    Fx fx(go, 2.5);
    EXPECT_EQ(fx.go.get(), go);
    EXPECT_EQ(fx.endTime, 2.5);
    // The record neither keeps the object alive nor has to be told of its end: its reference turns
    // empty by itself.
    engine::Object::DestroyImmediate(go);
    EXPECT_FALSE(fx.go);
}

}  // namespace
}  // namespace RAZoro::Timeline
