// The outputs a timeline's graph plays into, and track kinds asked for by name.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/timeline/Director.h"
#include "game/timeline/ActionTrack.h"
#include "game/timeline/EventTrack.h"

namespace {

// Plays a timeline through a director and reads back the outputs of its graph, then looks up track
// kinds by dotted full name. The first test keeps copies of the graph and of one output across
// Stop, so that both handles are queried after the graph behind them is gone. The second runs one
// table of tracks against three names; this empty struct supplies a track whose kind can come from
// its base class alone.
struct LaterActionTrack : RAZoro::Timeline::ActionTrack {};

TEST(GraphOutputs, OneOutputPerBuiltTrackFedByTheRootsPortAndGoneWithTheGraph) {
    engine::Player player{engine::Player::Options::fixed(0.25)};
    auto timeline = std::make_shared<engine::TimelineAsset>();
    auto group = std::make_shared<engine::GroupTrack>();
    auto a = std::make_shared<engine::TrackAsset>(), muted = std::make_shared<engine::TrackAsset>(),
         b = std::make_shared<engine::TrackAsset>();
    // Lies between a and b in the timeline, so the output indexes show that a skipped track leaves
    // no gap: a gets 0 and b gets 1.
    muted->muted = true;
    timeline->AddTrack(a);
    timeline->AddTrack(muted);
    timeline->AddTrack(group);
    group->AddChild(b);
    auto* director = engine::GameObject::Create("Stage")->AddComponent<engine::PlayableDirector>();
    director->setPlayableAsset(timeline);
    director->Play();
    engine::PlayableGraph graph = director->playableGraph();
    ASSERT_EQ(graph.GetOutputCount(), 2) << "muted tracks and groups make none";
    // b hangs under the group and still gets an output, so tracks inside a group count although
    // the group itself does not.
    const engine::TrackAsset* expected[] = {a.get(), b.get()};
    for (int i = 0; i < 2; ++i) {
        engine::PlayableGraphOutput out = graph.GetOutput(i);
        EXPECT_TRUE(out.IsOutputValid());
        EXPECT_EQ(out.GetReferenceObject(), expected[i]);
        EXPECT_EQ(out.GetSourcePlayable(), graph.GetRootPlayable(0));
        EXPECT_EQ(out.GetSourceOutputPort(), i);
        EXPECT_EQ(out.GetWeight(), 1.0f);
        EXPECT_TRUE(out.GetSourcePlayable().GetInput(i).IsValid());
    }
    // The weight is set through a temporary handle and read through a second one, so it must live
    // in the graph and not in the handle.
    graph.GetOutput(1).SetWeight(0.25f);
    EXPECT_EQ(graph.GetOutput(1).GetWeight(), 0.25f);
    // An index equal to the count and a negative one both give an invalid output instead of
    // failing.
    EXPECT_FALSE(graph.GetOutput(2).IsOutputValid());
    EXPECT_FALSE(graph.GetOutput(-1).IsOutputValid());

    engine::PlayableGraphOutput kept = graph.GetOutput(0);
    director->Stop();
    EXPECT_EQ(graph.GetOutputCount(), 0);
    EXPECT_FALSE(kept.IsOutputValid());
    EXPECT_EQ(kept.GetReferenceObject(), nullptr);
    EXPECT_EQ(kept.GetSourceOutputPort(), -1);
    kept.SetWeight(1);  // nothing to set: no crash
    // A graph from the pool starts with no outputs of its predecessor.
    director->Play();
    // The graph is fetched again because the old handle belongs to the stopped one. Leftover
    // outputs would push the count above 2.
    EXPECT_EQ(director->playableGraph().GetOutputCount(), 2);
}

TEST(GraphOutputs, TrackKindsByFullNameIncludeDerivedKinds) {
    struct Case {
        std::shared_ptr<engine::TrackAsset> track;
        bool action, event;
    } cases[] = {{std::make_shared<RAZoro::Timeline::ActionTrack>(), true, false},
                 {std::make_shared<LaterActionTrack>(), true, false},
                 {std::make_shared<RAZoro::Timeline::EventTrack>(), false, true},
                 {std::make_shared<engine::TrackAsset>(), false, false},
                 {nullptr, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(engine::TrackKind::Is(c.track.get(), "RAZoro.Timeline.ActionTrack"), c.action);
        EXPECT_EQ(engine::TrackKind::Is(c.track.get(), "RAZoro.Timeline.EventTrack"), c.event);
        EXPECT_FALSE(engine::TrackKind::Is(c.track.get(), "RAZoro.Timeline.NoSuchTrack"));
    }
    // An assertion that ends the test, because the next line dereferences the result.
    ASSERT_NE(engine::TrackKind::find("RAZoro.Timeline.EventTrack"), nullptr);
    EXPECT_EQ(engine::TrackKind::find("RAZoro.Timeline.EventTrack")->fullName, "RAZoro.Timeline.EventTrack");
}

}  // namespace
