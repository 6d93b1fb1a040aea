// Graphs and directors around the clips: notifications to the receivers on the director's object,
// bindings and exposed references, call-backs that stop, seek or destroy what called them, and the
// rules of the graph's own wiring.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>

#include <fmt/format.h>

#include "Recording.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"

namespace timelinetest {
namespace {

// The id is the given name, which lets a receiver's log say which notification arrived.
struct Note : engine::INotification {
    std::string name;
    explicit Note(std::string n) : name(std::move(n)) {}
    std::string id() const override { return name; }
};

// A node that runs a script of its own at one of its call-backs.
struct Hook : engine::PlayableBehaviour {
    // Tests fill in just the call-backs they need. The guards below matter because calling an
    // empty std::function throws std::bad_function_call.
    std::function<void(engine::Playable, const engine::FrameData&)> onPlay, onProcess, onPause;
    void OnBehaviourPlay(engine::Playable p, const engine::FrameData& f) override {
        if (onPlay) onPlay(p, f);
    }
    void ProcessFrame(engine::Playable p, const engine::FrameData& f, engine::Object*) override {
        if (onProcess) onProcess(p, f);
    }
    void OnBehaviourPause(engine::Playable p, const engine::FrameData& f) override {
        if (onPause) onPause(p, f);
    }
};
// Scripts are set on templ before the director plays, since the node is made from it when the
// graph is built.
struct HookClip : engine::PlayableAsset {
    Hook templ;
    engine::Playable CreatePlayable(engine::PlayableGraph g, engine::GameObject*) override {
        return engine::ScriptPlayable<Hook>::Create(g, templ);
    }
};

std::shared_ptr<engine::TimelineAsset> timelineOf(std::shared_ptr<engine::PlayableAsset> clip, double start,
                                                  double duration) {
    auto timeline = std::make_shared<engine::TimelineAsset>();
    auto track = std::make_shared<engine::TrackAsset>();
    // The binding test finds this track through the key "Main" in defaultBindings, so the name
    // must not change alone.
    track->name = "Main";
    track->AddClip(std::move(clip), start, duration);
    timeline->AddTrack(track);
    return timeline;
}

// Being both a component and a receiver is what lets the director's object hand it notifications.
// Each one becomes a line such as "Hello 7 frame 2 from a node".
struct Receiver : engine::Behaviour, engine::INotificationReceiver {
    std::vector<std::string> got;
    std::function<void()> then;
    void OnNotify(engine::Playable origin, const std::shared_ptr<const engine::INotification>& n,
                  const std::any& context) override {
        // The pointer form of any_cast gives null instead of throwing when the context is empty or
        // holds another type. Such a notification is logged with the value -1.
        const int* value = std::any_cast<int>(&context);
        got.push_back(n->id() + " " + std::to_string(value ? *value : -1) + " frame " +
                      std::to_string(engine::Time::frameCount()) + (origin.IsValid() ? " from a node" : ""));
        // Runs last, when the entry is already stored, because the script may destroy the very
        // object this component sits on. Nothing of the receiver is touched afterwards.
        if (then) then();
    }
};

class GraphTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.25)};
    engine::GameObject* stage = engine::GameObject::Create("Stage");
    engine::PlayableDirector* director = stage->AddComponent<engine::PlayableDirector>();
    void ticks(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
};

TEST_F(GraphTest, NotificationsReachEveryReceiverOnTheObjectAfterTheStep) {
    auto clip = std::make_shared<HookClip>();
    // Starts as true so that the check at the end also fails when no notification arrives and the
    // flag is not written.
    bool evaluatingWhenReceived = true;
    clip->templ.onProcess = [](engine::Playable p, const engine::FrameData& f) {
        f.output->PushNotification(p, std::make_shared<Note>("Hello"), 7);
    };
    // Pushed without a context, which is why the log shows -1 for "Bye" and 7 for "Hello".
    clip->templ.onPause = [](engine::Playable p, const engine::FrameData& f) {
        f.output->PushNotification(p, std::make_shared<Note>("Bye"));
    };
    auto* first = stage->AddComponent<Receiver>();
    auto* second = stage->AddComponent<Receiver>();
    first->then = [&] { evaluatingWhenReceived = director->playableGraph().IsEvaluating(); };
    // The clip covers 0.25 to 0.5 s: it is processed once, in frame 2, and pauses in frame 3. No
    // "Bye" comes before that, so a clip that has not started sends no pause.
    director->Play(timelineOf(clip, 0.25, 0.25));
    ticks(4);
    EXPECT_EQ(first->got,
              (std::vector<std::string>{"Hello 7 frame 2 from a node", "Bye -1 frame 3 from a node"}));
    EXPECT_EQ(second->got, first->got);
    EXPECT_FALSE(evaluatingWhenReceived);
}

TEST_F(GraphTest, ARecieverMayStopOrDestroyTheDirectorItHearsFrom) {
    for (bool destroy : {false, true}) {
        auto* go = engine::GameObject::Create("Other");
        auto* d = go->AddComponent<engine::PlayableDirector>();
        auto clip = std::make_shared<HookClip>();
        clip->templ.onProcess = [](engine::Playable p, const engine::FrameData& f) {
            f.output->PushNotification(p, std::make_shared<Note>("Now"));
        };
        auto* r = go->AddComponent<Receiver>();
        // The script runs while the notifications of a step are being delivered, so the delivery
        // loop itself has to survive losing its director or its whole object.
        r->then = [=] {
            if (destroy)
                engine::Object::DestroyImmediate(go);
            else
                d->Stop();
        };
        go->AddComponent<Receiver>();  // the second receiver of a destroyed object hears nothing more
        d->Play(timelineOf(clip, 0, 1));
        ticks(3);
        // In the destroy pass r and d are gone with their object and must not be read; getting
        // through three ticks is the test. In the other pass a single entry shows that Stop()
        // ended the processing that would otherwise send one per tick.
        if (!destroy) {
            EXPECT_EQ(r->got.size(), 1u);
            EXPECT_EQ(d->state(), engine::PlayState::Paused);
        }
    }
}

// Call-backs that tear down or re-enter what is calling them: nothing breaks, the frame goes on.
struct ReentryCase {
    const char* name;
    const char* hook;  // "play", "process" or "pause"
    // Gets the director and the node whose call-back is running, so a case can act on the whole
    // timeline, the graph or just that node.
    std::function<void(engine::PlayableDirector*, engine::Playable)> act;
    // Null means that the case must log no error at all. Otherwise the given text has to be logged
    // at least once.
    const char* error = nullptr;
};

// Takes the player, stage and director from GraphTest, so each case runs on a fresh set and a
// destroyed stage does not affect the next.
class Reentry : public GraphTest, public ::testing::WithParamInterface<ReentryCase> {};

TEST_P(Reentry, NothingBreaks) {
    const ReentryCase& c = GetParam();
    engine::LogCapture cap;
    auto clip = std::make_shared<HookClip>();
    engine::PlayableDirector* d = director;
    // The director pointer is copied and the case is held by reference; the case belongs to the
    // test framework and outlives the test body.
    auto act = [d, &c](engine::Playable p, const engine::FrameData&) { c.act(d, p); };
    std::string hook = c.hook;
    (hook == "play"      ? clip->templ.onPlay
     : hook == "process" ? clip->templ.onProcess
                         : clip->templ.onPause) = act;
    auto trail = std::make_shared<Trail>();
    // With steps of 0.25 the clip plays in frame 2, is processed in frames 2 and 3 and pauses in
    // frame 4. Eight ticks thus pass each of the three hooks and leave some frames after them.
    auto timeline = timelineOf(clip, 0.25, 0.5);
    auto track = std::make_shared<engine::TrackAsset>();
    // A second track runs beside the hooked one from time 0, so a call-back that tears things down
    // does so while another node is in the middle of its life.
    track->AddClip(std::make_shared<RecordingClip>(trail, "", RecordOptions{false, true}), 0, 2);
    timeline->AddTrack(track);
    director->Play(timeline);
    ticks(8);
    // At least one, not exactly one: a process hook can run in two frames and log its error in
    // both.
    if (c.error)
        EXPECT_GE(cap.count(engine::LogSeverity::Error, c.error), 1u);
    else
        EXPECT_EQ(cap.count(engine::LogSeverity::Error), 0u);
    // The other clip's node saw a whole life, whatever happened.
    if (!trail->empty()) {
        EXPECT_EQ(trail->front(), "create");
    }
    // One more tick after the checks, since damage done by a call-back may show just when the
    // player next walks its objects. In two cases the director's object no longer exists by now.
    player.tick();
}

// The test framework finds this by argument-dependent lookup, so it must stay in the namespace of
// ReentryCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReentryCase& c, std::ostream* os) {
    *os << c.name;
}

const ReentryCase kReentryCases[] = {
    {"StopOnPlay", "play", [](engine::PlayableDirector* d, engine::Playable) { d->Stop(); }},
    {"StopOnProcess", "process", [](engine::PlayableDirector* d, engine::Playable) { d->Stop(); }},
    {"StopOnPause", "pause", [](engine::PlayableDirector* d, engine::Playable) { d->Stop(); }},
    {"PauseOnProcess", "process", [](engine::PlayableDirector* d, engine::Playable) { d->Pause(); }},
    {"SeekOnPlay", "play", [](engine::PlayableDirector* d, engine::Playable) { d->setTime(0); }},
    {"RebuildOnProcess", "process", [](engine::PlayableDirector* d, engine::Playable) { d->RebuildGraph(); }},
    {"DestroyGraphOnPlay", "play",
     [](engine::PlayableDirector*, engine::Playable p) { p.GetGraph().Destroy(); }},
    {"DestroyNodeOnProcess", "process",
     [](engine::PlayableDirector*, engine::Playable p) { p.GetGraph().DestroyPlayable(p); }},
    {"DestroyObjectOnProcess", "process",
     [](engine::PlayableDirector* d, engine::Playable) {
         engine::Object::DestroyImmediate(d->gameObject());
     }},
    {"DestroyObjectOnPause", "pause",
     [](engine::PlayableDirector* d, engine::Playable) {
         engine::Object::DestroyImmediate(d->gameObject());
     }},
    {"EvaluateOnProcess", "process", [](engine::PlayableDirector* d, engine::Playable) { d->Evaluate(); },
     "cannot be evaluated while it evaluates"},
    {"ThrowOnProcess", "process",
     [](engine::PlayableDirector*, engine::Playable) { throw std::runtime_error("x"); },
     "Exception in ProcessFrame"},
};
// The case names become part of the test names, so they must be unique and hold just letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Reentry, ::testing::ValuesIn(kReentryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphTest, TrackBindingsReachProcessFrameAndReferencesResolveByName) {
    auto* model = engine::GameObject::Create("Model");
    // The names in the timeline's defaults are looked up from the stage, so Model is placed under
    // it. "Other" is left outside and reached through the explicit setters alone.
    model->transform()->SetParent(stage->transform());
    auto* other = engine::GameObject::Create("Other");
    auto clip = std::make_shared<HookClip>();
    std::vector<std::string> seen;
    // A local class cannot use the variables of the function around it, so the vector is passed by
    // pointer: from the clip to the node, and from there to ProcessFrame.
    struct Binding : engine::PlayableBehaviour {
        std::vector<std::string>* seen;
        void ProcessFrame(engine::Playable, const engine::FrameData&, engine::Object* data) override {
            seen->push_back(data ? data->name() : "none");
        }
    };
    struct BindingClip : engine::PlayableAsset {
        std::vector<std::string>* seen;
        engine::Playable CreatePlayable(engine::PlayableGraph g, engine::GameObject*) override {
            auto b = std::make_shared<Binding>();
            b->seen = seen;
            return g.CreatePlayable(b);
        }
    };
    auto bindingClip = std::make_shared<BindingClip>();
    bindingClip->seen = &seen;
    auto timeline = timelineOf(bindingClip, 0, 5);
    // Defaults hold names, not objects: the track "Main" is bound to "Model" and the director
    // looks the object up. In the references, "." stands for the director's own object.
    timeline->defaultBindings["Main"] = "Model";
    timeline->defaultReferences["fx"] = "Model";
    timeline->defaultReferences["self"] = ".";
    timeline->defaultReferences["gone"] = "Nowhere";
    director->Play(timeline);
    player.tick();
    // Set on the director, this binding wins over the timeline's default. The graph is rebuilt and
    // played again before the tick, and one tick per binding gives exactly the two entries
    // expected.
    director->SetGenericBinding(timeline->GetOutputTracks()[0], other);
    director->RebuildGraph();
    director->Play();
    player.tick();
    EXPECT_EQ(seen, (std::vector<std::string>{"Model", "Other"}));

    // The flag answers whether the name is known, not whether an object was found. "gone" gives
    // null with true, "unknown" gives null with false, so a caller must read both.
    bool valid = false;
    EXPECT_EQ(director->GetReferenceValue("fx", valid), model);
    EXPECT_TRUE(valid);
    EXPECT_EQ(director->GetReferenceValue("self", valid), stage);
    EXPECT_EQ(director->GetReferenceValue("gone", valid), nullptr);
    EXPECT_TRUE(valid);  // a known name whose object is not there
    EXPECT_EQ(director->GetReferenceValue("unknown", valid), nullptr);
    EXPECT_FALSE(valid);
    director->SetReferenceValue("fx", other);
    EXPECT_EQ(director->GetReferenceValue("fx", valid), other);
    engine::ExposedReference<engine::GameObject> ref{"fx"};
    EXPECT_EQ(ref.Resolve(director), other);
    // Clearing removes just the director's own entry; the timeline's default shows through again
    // and "fx" leads back to Model.
    director->ClearReferenceValue("fx");
    EXPECT_EQ(ref.Resolve(director), model);
}

TEST(PlayableGraphWiring, InputsWeightsAndLifeOfNodes) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto trail = std::make_shared<Trail>();
    engine::PlayableGraph graph = engine::PlayableGraph::Create("wiring");
    auto make = [&](const std::string& tag) {
        return engine::ScriptPlayable<Recorder>::Create(graph, Recorder(trail, tag, {true, true}));
    };
    // The chain built here is b into a into root, with room for one output per node. The three
    // refused calls each break a rule and must leave that chain as it was.
    engine::Playable root = make("root"), a = make("a"), b = make("b");
    EXPECT_TRUE(graph.AddRoot(root));
    EXPECT_TRUE(root.ConnectInput(0, a, 0.5f));
    EXPECT_TRUE(a.ConnectInput(0, b, 1.0f));
    EXPECT_FALSE(b.ConnectInput(0, root));  // a loop
    EXPECT_FALSE(root.ConnectInput(1, b));  // b feeds a already
    EXPECT_FALSE(graph.AddRoot(a));         // a feeds root
    EXPECT_EQ(root.GetInput(0), a);
    EXPECT_EQ(a.GetOutput(), root);
    EXPECT_FLOAT_EQ(root.GetInputWeight(0), 0.5f);
    // The speed of a node scales the step handed to what feeds it: 0.25 at speed 2 reaches b as
    // the "dt 0.5" checked below.
    a.SetSpeed(2);
    a.SetDuration(3);
    graph.Play();
    graph.Evaluate(0.25);
    EXPECT_DOUBLE_EQ(root.GetTime(), 0.25);  // roots advance; the rest by their own behaviours
    for (engine::Playable p : {root, a}) {
        // GetClock reads three values in one call, and each must equal what its own getter gives.
        engine::Playable::Clock clock;
        ASSERT_TRUE(p.GetClock(clock));
        EXPECT_EQ(clock.time, p.GetTime());
        EXPECT_EQ(clock.speed, p.GetSpeed());
        EXPECT_EQ(clock.duration, p.GetDuration());
    }
    // The last entry is b's because the process pass goes from the root down the inputs, and b is
    // the deepest node.
    EXPECT_EQ(trail->back(), "b process 0 0 dt 0.5");
    // The pause reaches b at once, inside this call and without an evaluation.
    a.Pause();  // b stops playing with it
    EXPECT_EQ(trail->back(), "b pause 0 Paused 0");
    trail->clear();
    graph.Evaluate(0.25);
    // The prepare and process passes both stop at the paused node: neither a nor b, which feeds
    // it, is called.
    EXPECT_EQ(*trail, (Trail{"root prepare 0", "root process 0 0.5 dt 0.25"}));
    // Destroying the middle node cuts the links on both sides. Root's port stays but is empty, and
    // b lives on without an output.
    graph.DestroyPlayable(a);
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.GetOutput().IsValid());
    EXPECT_FALSE(root.GetInput(0).IsValid());
    graph.Destroy();
    EXPECT_FALSE(graph.IsValid());
    EXPECT_FALSE(root.IsValid());
    EXPECT_EQ(root.GetTime(), 0);  // a stale handle reads defaults and changes nothing
    // The fives show that a failed GetClock still writes: the clock comes back with the defaults
    // of time 0, speed 1 and no end, not with what it held before.
    engine::Playable::Clock clock{5, 5, 5};
    EXPECT_FALSE(root.GetClock(clock));
    EXPECT_EQ(clock.time, 0);
    EXPECT_EQ(clock.speed, 1);
    EXPECT_EQ(clock.duration, std::numeric_limits<double>::infinity());
    // Nothing is checked after these calls; they just have to return quietly on a handle whose
    // node is gone.
    root.SetTime(3);
    root.Play();
}

// The binding ProcessFrame gets is that of the nearest node (itself or one it feeds) that was given
// player data, an empty one included; one whose object died reads null, and a new binding is handed
// over from the next evaluation on, also to a node that starts playing under a bound one.
TEST(PlayableGraphWiring, PlayerDataComesFromTheNearestNodeThatHasIt) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    struct Seen : engine::PlayableBehaviour {
        engine::Object* data = nullptr;
        int calls = 0;
        void ProcessFrame(engine::Playable, const engine::FrameData&, engine::Object* d) override {
            data = d;
            ++calls;
        }
    };
    // None means that SetPlayerData is not called for the node, while Empty calls it with null.
    // The two differ: an empty binding hides one further up, a missing one lets it through.
    enum class Set { None, Empty, Object };
    struct Case {
        const char* name;
        Set root, mixer, clip;
        int expected;  // 0 none, 1 the root's object, 2 the mixer's, 3 the clip's
    };
    const Case cases[] = {
        {"nothing bound", Set::None, Set::None, Set::None, 0},
        {"from the root", Set::Object, Set::None, Set::None, 1},
        {"the mixer's over the root's", Set::Object, Set::Object, Set::None, 2},
        {"an empty binding over the root's", Set::Object, Set::Empty, Set::None, 0},
        {"the clip's own over an empty one", Set::Object, Set::Empty, Set::Object, 3},
        {"an empty one of its own", Set::None, Set::Object, Set::Empty, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject* objects[] = {engine::GameObject::Create("root"),
                                         engine::GameObject::Create("mixer"),
                                         engine::GameObject::Create("clip")};
        engine::PlayableGraph graph = engine::PlayableGraph::Create("bindings");
        // Root and mixer get no behaviour, so just the data set on them counts. The mixer has a
        // second port for the node that starts late.
        engine::Playable root = graph.CreatePlayable({}, 1), mixer = graph.CreatePlayable({}, 2);
        auto seen = std::make_shared<Seen>(), late = std::make_shared<Seen>();
        engine::Playable clip = graph.CreatePlayable(seen), other = graph.CreatePlayable(late);
        graph.AddRoot(root);
        root.ConnectInput(0, mixer, 1);
        mixer.ConnectInput(0, clip, 1);
        mixer.ConnectInput(1, other, 1);
        // Paused before the first evaluation, so that its first call comes after the others have
        // already received their data.
        other.Pause();
        const std::pair<engine::Playable, Set> sets[] = {{root, c.root}, {mixer, c.mixer}, {clip, c.clip}};
        for (int i = 0; i < 3; ++i)
            if (sets[i].second != Set::None)
                graph.SetPlayerData(sets[i].first, sets[i].second == Set::Object ? objects[i] : nullptr);
        graph.Play();
        graph.Evaluate(0.25);
        // The expected number is one above the index, which leaves 0 free to mean none.
        engine::Object* expected = c.expected ? objects[c.expected - 1] : nullptr;
        EXPECT_EQ(seen->data, expected);
        other.Play();  // starts under the same nodes
        graph.Evaluate(0.25);
        // Exactly one call: the node was skipped while paused and took part in the evaluation
        // right after Play().
        EXPECT_EQ(late->calls, 1);
        // The late node has no data of its own and inherits from the mixer or root. The case's
        // expected value fits it just when the clip has none either, so cases with a clip binding
        // are left out.
        if (c.clip == Set::None) {
            EXPECT_EQ(late->data, expected);
        }
        // A binding set now is read from the next evaluation on.
        graph.SetPlayerData(clip, objects[0]);
        graph.Evaluate(0.25);
        EXPECT_EQ(seen->data, objects[0]);
        // The dead binding must read null and not fall back to the next one up. In the case where
        // the mixer is bound, the mixer's object is still alive here and yet the clip gets null.
        engine::Object::DestroyImmediate(objects[0]);
        graph.Evaluate(0.25);
        EXPECT_EQ(seen->data, nullptr);
        graph.Destroy();
        // The first object was destroyed above, so just the other two remain to be removed.
        engine::Object::DestroyImmediate(objects[1]);
        engine::Object::DestroyImmediate(objects[2]);
    }
}

// What an evaluation visits, in order, with the weights it hands over, after random rewiring: the
// nodes' walk must be the one the public wiring describes (inputs in port order, paused nodes and
// all that feed them left out, each weight that of the input as last set).
struct Visit : engine::PlayableBehaviour {
    // Points at the test's own shared pointer, so that variable must outlive the nodes; the tests
    // destroy the graph before it goes out of scope.
    std::shared_ptr<std::vector<std::string>>* log = nullptr;
    int tag = 0;
    void ProcessFrame(engine::Playable, const engine::FrameData& f, engine::Object*) override {
        (*log)->push_back(std::to_string(tag) + " w " + std::to_string(f.weight) + " e " +
                          std::to_string(f.effectiveWeight));
    }
};

// A time set on a node that propagates reaches its inputs and, through those that propagate too,
// theirs.
TEST(PlayableGraphWiring, SetTimePropagatesDownTheInputsByEitherRoute) {
    struct Route {
        const char* name;
        bool quiet;
    };
    // Both routes must give the same times: one goes through the node's handle, the other through
    // the graph.
    for (const Route route : {Route{"SetTime", false}, Route{"SetTimeQuietly", true}}) {
        SCOPED_TRACE(route.name);
        engine::PlayableGraph graph = engine::PlayableGraph::Create("propagation");
        // Two branches hang from root: a with b below it and c with d below it. They differ in
        // just the flag set further down, so b and d show what the flag does.
        engine::Playable root = graph.CreatePlayable({}, 2), a = graph.CreatePlayable({}, 1),
                         b = graph.CreatePlayable(), c = graph.CreatePlayable({}, 1),
                         d = graph.CreatePlayable();
        ASSERT_TRUE(graph.AddRoot(root));
        ASSERT_TRUE(root.ConnectInput(0, a, 1));
        ASSERT_TRUE(root.ConnectInput(1, c, 1));
        ASSERT_TRUE(a.ConnectInput(0, b, 1));
        ASSERT_TRUE(c.ConnectInput(0, d, 1));
        root.SetPropagateSetTime(true);
        a.SetPropagateSetTime(true);  // c does not: d keeps its time
        // A time unlike both 0 and 2 makes it plain that d was neither reset nor reached by the
        // later set.
        d.SetTime(0.5);
        graph.Evaluate(0);  // clears the seek of d's set
        if (route.quiet)
            graph.SetTimeQuietly(root, 2);
        else
            root.SetTime(2);
        // c has the new time although it does not propagate: the flag governs what a node hands
        // on, not what it accepts.
        for (engine::Playable p : {root, a, b, c}) EXPECT_DOUBLE_EQ(p.GetTime(), 2);
        EXPECT_DOUBLE_EQ(d.GetTime(), 0.5);
        // The set moves the old time into the previous one, so b reports going from 0 to 2.
        EXPECT_DOUBLE_EQ(b.GetPreviousTime(), 0);
        graph.Destroy();
    }
}

// Builds the expected log from the public getters alone, node first and then its inputs by port,
// so it does not depend on how the graph stores its walk. "w" is the weight at the node's own port
// and "e" the product down from the root: 0.5 over 0.25 gives "w 0.25 e 0.125".
void expectedWalk(engine::Playable p, float parent, float port, std::vector<std::string>& out) {
    // Returning here leaves out the node and its whole branch, even if nodes below it are playing.
    if (p.GetPlayState() != engine::PlayState::Playing) return;
    const float weight = parent * port;
    out.push_back(std::to_string(p.GetBehaviour<Visit>()->tag) + " w " + std::to_string(port) + " e " +
                  std::to_string(weight));
    for (int k = 0; k < p.GetInputCount(); ++k)
        if (engine::Playable in = p.GetInput(k); in.IsValid())
            expectedWalk(in, weight, p.GetInputWeight(k), out);
}

// One evaluation from `root`: the calls it logs must be the walk its wiring describes.
void checkWalk(engine::PlayableGraph graph, engine::Playable root, std::vector<std::string>& log,
               const std::string& when) {
    // The log is shared by the evaluations of a test, so it is emptied first. The expected walk
    // may be built after the evaluation because a Visit node records its call and rewires nothing.
    log.clear();
    graph.Evaluate(0.25);
    std::vector<std::string> expected;
    expectedWalk(root, 1.0f, 1.0f, expected);
    ASSERT_EQ(log, expected) << when;
}

// Inputs that stop and start one after another at the same place, as clips on a track do, and then
// change weight: each walk, and each weight it hands over, must be the one the wiring describes,
// also next to an input that feeds a branch of its own.
TEST(PlayableGraphWiring, TheWalkFollowsInputsStoppingAndStartingInTurn) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto log = std::make_shared<std::vector<std::string>>();
    struct Case {
        const char* name;
        std::vector<int> turns;  // a leaf of the mixer by port: paused when playing, else played
    };
    const Case cases[] = {
        {"the next one after each", {0, 1, 1, 2, 2, 3}},
        {"the same one again", {1, 1, 1, 1}},
        {"one before it", {2, 1, 1, 0}},
        {"two stopped, then started in turn", {0, 1, 0, 1}},
        {"after the branch", {3, 4, 4, 3}},
        {"all stopped and started", {0, 1, 2, 3, 4, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::PlayableGraph graph = engine::PlayableGraph::Create("turns");
        // Tags count the nodes in order of creation within one graph, so a failing log can be
        // matched to the wiring below.
        int tags = 0;
        auto make = [&](int inputs) {
            auto b = std::make_shared<Visit>();
            b->log = &log;
            b->tag = tags++;
            return graph.CreatePlayable(b, inputs);
        };
        engine::Playable root = make(2), mixer = make(5), other = make(1);
        graph.AddRoot(root);
        root.ConnectInput(0, mixer, 1);
        root.ConnectInput(1, other, 1);
        // A second branch beside the mixer, at half weight. It is visited after the mixer's
        // inputs, so a change among those must not disturb what follows them.
        other.ConnectInput(0, make(0), 0.5f);
        std::vector<engine::Playable> leaves;
        for (int port = 0; port < 5; ++port) {
            // Port 2 feeds a branch: a node with a leaf of its own.
            leaves.push_back(make(port == 2 ? 1 : 0));
            mixer.ConnectInput(port, leaves.back(), 1);
            if (port == 2) leaves.back().ConnectInput(0, make(0), 0.25f);
            // The odd ports begin paused and the even ones play, so 0, 2 and 4 are in the first
            // walk and 1 and 3 are not.
            if (port % 2) leaves.back().Pause();
        }
        graph.Play();
        auto check = [&](const std::string& when) { checkWalk(graph, root, *log, when); };
        check("at first");
        // For the turns 0, 1, 1, 2, 2, 3 the playing ports go from 0 2 4 to 2 4, then 1 2 4, 2 4,
        // 4, 2 4 and at last 2 3 4. Nodes leave and enter the walk at neighbouring places.
        for (std::size_t k = 0; k < c.turns.size(); ++k) {
            engine::Playable leaf = leaves[static_cast<std::size_t>(c.turns[k])];
            if (leaf.GetPlayState() == engine::PlayState::Playing)
                leaf.Pause();
            else
                leaf.Play();
            // Checked before the weights change, so a failure tells a wrong order of nodes from a
            // weight that was not handed over.
            check("turn " + std::to_string(k));
            // Paused ports get new weights as well, and a later turn must then start them with the
            // weight set last. Eighths are exact in a float: turn 0 gives port 4 the weight 5 / 8
            // = 0.625.
            for (int port = 0; port < 5; ++port)
                mixer.SetInputWeight(port, static_cast<float>(k + 1 + port) / 8);
            check("weights after turn " + std::to_string(k));
        }
        graph.Destroy();
    }
}

// A clip handing over to the next on its mixer in one switch: done in place, it leaves the graph as
// a stop and a start would (play states, weights, the new clip's time, the walk, later weight
// changes); refused, it changes nothing.
TEST(PlayableGraphWiring, SwitchClipHandsOverInPlaceOrChangesNothing) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto log = std::make_shared<std::vector<std::string>>();
    // The body is empty, but overriding the call-back is what sets this node apart: the switch has
    // to be refused for it, while a plain Visit node is accepted.
    struct PlayCallBack : Visit {
        void OnBehaviourPlay(engine::Playable, const engine::FrameData&) override {}
    };
    struct Case {
        const char* name;
        // Of two inputs in this list, one lying between from and to blocks the switch, as 1 does
        // from 0 to 3. One lying beyond does not, as 5 in the same move.
        std::vector<int> playing;  // the mixer's ports that play before
        int from, to;
        int fromPort, toPort;  // as handed to the switch; -1 for the ports of from and to
        bool done;
    };
    // Port 2 feeds a branch of its own, port 4's node has a play call-back.
    const Case cases[] = {
        {"to the next port", {0}, 0, 1, -1, -1, true},
        {"to a later port, none playing between", {0, 5}, 0, 3, -1, -1, true},
        {"to an earlier port", {3, 5}, 3, 1, -1, -1, true},
        {"the last to the first", {5}, 5, 0, -1, -1, true},
        {"past a playing input", {0, 1}, 0, 3, -1, -1, false},
        {"back past a playing input", {1, 3}, 3, 0, -1, -1, false},
        {"from a paused input", {1}, 0, 3, -1, -1, false},
        {"to a playing input", {0, 1}, 0, 1, -1, -1, false},
        {"to a node with inputs", {0}, 0, 2, -1, -1, false},
        {"to a node with a play call-back", {3}, 3, 4, -1, -1, false},
        {"to itself", {0}, 0, 0, -1, -1, false},
        {"a port that is not its own", {0}, 0, 1, 1, -1, false},
        {"a port out of range", {0}, 0, 1, -1, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::PlayableGraph graph = engine::PlayableGraph::Create("handover");
        int tags = 0;
        // The type of the node is chosen when it is made; the log and tag are set through the
        // common base in either case.
        auto make = [&](int inputs, bool playCallBack = false) {
            std::shared_ptr<Visit> b =
                playCallBack ? std::make_shared<PlayCallBack>() : std::make_shared<Visit>();
            b->log = &log;
            b->tag = tags++;
            return graph.CreatePlayable(b, inputs);
        };
        engine::Playable root = make(1), mixer = make(6);
        graph.AddRoot(root);
        root.ConnectInput(0, mixer, 1);
        std::vector<engine::Playable> leaves;
        for (int port = 0; port < 6; ++port) {
            leaves.push_back(make(port == 2 ? 1 : 0, port == 4));
            // Connected at weight 0 and paused, as a clip outside its time would be. The ports a
            // case lists are then played at weight 1.
            mixer.ConnectInput(port, leaves.back(), 0);
            if (port == 2) leaves.back().ConnectInput(0, make(0), 0.5f);
            // A different time for each port, such as 0.375 for port 3, shows when a switch writes
            // a time to the wrong node or when a refused one still sets it.
            graph.SetTimeQuietly(leaves.back(), 0.125 * port);
            leaves.back().Pause();
        }
        for (int port : c.playing) {
            leaves[static_cast<std::size_t>(port)].Play();
            mixer.SetInputWeight(port, 1);
        }
        graph.Play();
        auto check = [&](const std::string& when) { checkWalk(graph, root, *log, when); };
        // An evaluation before the switch lets the graph settle on a walk, so the switch has to
        // alter one already in use.
        check("before");
        struct State {
            engine::PlayState play;
            float weight;
            double time;
            // Equality covers the play state, weight and time together, which lets the six ports
            // be compared in one go.
            bool operator==(const State&) const = default;
        };
        auto states = [&] {
            std::vector<State> v;
            for (int port = 0; port < 6; ++port)
                v.push_back({leaves[static_cast<std::size_t>(port)].GetPlayState(),
                             mixer.GetInputWeight(port), leaves[static_cast<std::size_t>(port)].GetTime()});
            return v;
        };
        // Taken just before the switch. A refused switch must leave exactly this state, so the
        // list is changed below just when the switch was done.
        std::vector<State> expected = states();
        // A port of -1 in the case stands for the node's real port. The other values hand over a
        // wrong one, such as port 1 for the node at port 0, which must be refused though both
        // nodes would qualify.
        const bool done = graph.SwitchClip(
            leaves[static_cast<std::size_t>(c.from)], leaves[static_cast<std::size_t>(c.to)], mixer,
            c.fromPort >= 0 ? c.fromPort : c.from, c.toPort >= 0 ? c.toPort : c.to, 2.5);
        ASSERT_EQ(done, c.done);
        if (done) {
            // The node that stops keeps its time; just its state and weight change. The new one
            // takes over weight 1 and the time 2.5 given in the call.
            expected[static_cast<std::size_t>(c.from)].play = engine::PlayState::Paused;
            expected[static_cast<std::size_t>(c.from)].weight = 0;
            expected[static_cast<std::size_t>(c.to)] = {engine::PlayState::Playing, 1, 2.5};
        }
        EXPECT_TRUE(states() == expected);
        check("after the switch");
        // New weights go to the paused inputs too. The walk must pass on those of the playing ones
        // and still have the others ready for a later start.
        for (int port = 0; port < 6; ++port) mixer.SetInputWeight(port, static_cast<float>(port + 1) / 8);
        check("after new weights");
        // The one stopped starts again where it was.
        leaves[static_cast<std::size_t>(c.from)].Play();
        // After a done switch both nodes play again side by side, so the stopped one has to return
        // to its place by port, before or after the other.
        check("after the first plays again");
        graph.Destroy();
    }
}

TEST(PlayableGraphWiring, TheWalkFollowsRandomRewiring) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto log = std::make_shared<std::vector<std::string>>();
    // A fixed seed makes a failure repeatable: the round and step in the message lead back to the
    // same sequence of changes.
    std::mt19937 gen(11);
    for (int round = 0; round < 20; ++round) {
        engine::PlayableGraph graph = engine::PlayableGraph::Create("random");
        std::vector<engine::Playable> nodes;
        auto make = [&] {
            auto b = std::make_shared<Visit>();
            b->log = &log;
            // After a destroy eleven nodes are left, so the replacement gets tag 11 and may share
            // it with an older node. The comparison still works, as both lists read the tag from
            // the node itself.
            b->tag = static_cast<int>(nodes.size());
            nodes.push_back(graph.CreatePlayable(b));
        };
        for (int i = 0; i < 12; ++i) make();
        engine::Playable root = nodes[0];
        graph.AddRoot(root);
        graph.Play();
        auto pick = [&] { return nodes[gen() % nodes.size()]; };
        for (int step = 0; step < 300; ++step) {
            engine::Playable a = pick(), b = pick();
            // The port may lie beyond the inputs a node has at the moment, so the calls are also
            // tried with ports that are not there.
            const int port = static_cast<int>(gen() % 5);
            const float weight = static_cast<float>(gen() % 9) / 8;
            switch (gen() % 9) {
                case 0:
                case 1:
                    // Root is not offered as an input. The connection may still be refused, for a
                    // loop for example, and the result is dropped because the expected walk is
                    // read from the wiring as it turns out.
                    b == root ? void() : void(a.ConnectInput(port, b, weight));
                    break;
                case 2:
                    a.DisconnectInput(port);
                    break;
                case 3:
                case 4:
                    a.SetInputWeight(port, weight);
                    break;
                case 5:
                    // Root is kept playing, since pausing it would make the walk empty and the
                    // step would test nothing.
                    a == root ? void() : a.Pause();
                    break;
                case 6:
                    a.Play();
                    break;
                case 7:
                    // A count of 0 to 4 can also shrink a node and cut off inputs that were
                    // playing.
                    a.SetInputCount(port);
                    break;
                case 8:
                    // The extra draw of one in four keeps destruction rare, so that wiring has
                    // time to build up between losses.
                    if (a != root && gen() % 4 == 0) {
                        graph.DestroyPlayable(a);
                        // The dead handle is taken out so that pick() does not draw it again, and
                        // make() brings the number back to twelve.
                        std::erase(nodes, a);
                        make();
                    }
                    break;
            }
            log->clear();
            // Evaluated after each single step, so a mismatch points at the last change and not at
            // a group of them.
            graph.Evaluate(0.25);
            std::vector<std::string> expected;
            expectedWalk(root, 1.0f, 1.0f, expected);
            ASSERT_EQ(*log, expected) << "round " << round << " step " << step;
        }
        graph.Destroy();
    }
}

}  // namespace
}  // namespace timelinetest

namespace {

// A graph as its public wiring shows it, walked the way an evaluation is specified to go when its own
// call-backs rewire it: each node's inputs read after its call-back, by position in its list of
// playing inputs as that list stands when the walk comes back to it.
struct Mirror {
    struct Node {
        // calls tells whether the node has a behaviour. One without is still walked and passes
        // weights on, but adds no line to the log.
        bool playing = true, calls = true;
        std::vector<std::pair<int, float>> inputs;  // source (-1 for none) and weight by port
    };
    std::vector<Node> nodes;

    // Copies the graph through its public getters, and the nodes' positions in the list become
    // their numbers. It must run before the evaluation, because the call-backs then change the
    // graph itself.
    static Mirror of(const std::vector<engine::Playable>& real, const std::vector<bool>& calls) {
        Mirror m;
        for (std::size_t i = 0; i < real.size(); ++i) {
            Node n;
            n.playing = real[i].GetPlayState() == engine::PlayState::Playing;
            n.calls = calls[i];
            for (int k = 0; k < real[i].GetInputCount(); ++k) {
                engine::Playable in = real[i].GetInput(k);
                const auto at = std::find(real.begin(), real.end(), in);
                // An empty port becomes -1 but keeps its place, so later changes by port number
                // still hit the right input.
                n.inputs.emplace_back(in.IsValid() ? static_cast<int>(at - real.begin()) : -1,
                                      real[i].GetInputWeight(k));
            }
            m.nodes.push_back(n);
        }
        return m;
    }
    // Worked out anew from the present state at each call, in port order. It returns copies, so
    // the caller may change the mirror while holding the list.
    std::vector<std::pair<int, float>> playingInputs(int i) const {
        std::vector<std::pair<int, float>> out;
        for (auto [src, w] : nodes[static_cast<std::size_t>(i)].inputs)
            if (src >= 0 && nodes[static_cast<std::size_t>(src)].playing) out.emplace_back(src, w);
        return out;
    }
};

// A change a call-back makes, kept so that the mirror can make it at the same point of its walk.
struct Change {
    // Kind 0 pauses node a, 1 plays it, 2 connects b to a's port with the weight, 3 disconnects
    // that port and 4 sets its weight. Fields that a kind does not use hold values without effect.
    int kind, a, b, port;
    float weight;
};

// Makes no checks of its own: it expects changes the graph has accepted. Kinds 3 and 4 index the
// port directly and so rely on the port being there.
void applyTo(Mirror& m, const Change& c) {
    auto& a = m.nodes[static_cast<std::size_t>(c.a)];
    switch (c.kind) {
        case 0:
            a.playing = false;
            break;
        case 1:
            a.playing = true;
            break;
        case 2:
            // Connecting past the last port makes room for it. Port 3 on a node with one input
            // gives four ports, with 1 and 2 empty at weight 0.
            if (static_cast<std::size_t>(c.port) >= a.inputs.size())
                a.inputs.resize(static_cast<std::size_t>(c.port) + 1, {-1, 0.0f});
            a.inputs[static_cast<std::size_t>(c.port)] = {c.b, c.weight};
            break;
        case 3:
            // The port is emptied, not removed, so the numbers of the ports after it stay the
            // same.
            a.inputs[static_cast<std::size_t>(c.port)] = {-1, 0.0f};
            break;
        case 4:
            a.inputs[static_cast<std::size_t>(c.port)].second = c.weight;
            break;
    }
}

struct MirrorWalk {
    Mirror& m;
    const std::vector<std::vector<Change>>& changes;  // by call, in the order of the calls
    std::vector<std::string>& log;
    std::size_t call = 0;
    void visit(int i, float parent, float port, const char* pass) {
        // Asked when the walk arrives, not in advance, since a call-back earlier in the same pass
        // may have paused this node.
        if (!m.nodes[static_cast<std::size_t>(i)].playing) return;
        // Fixed before the node's own changes are applied. If its call-back alters the weight of
        // the port it feeds, this visit still uses the old value and the next pass reads the new
        // one.
        const float weight = parent * port;
        if (m.nodes[static_cast<std::size_t>(i)].calls) {
            log.push_back(fmt::format("{} {} w {} e {}", pass, i, port, weight));
            // If the two walks have drifted apart there may be no entry for this call. The guard
            // then lets the logs be compared and the difference reported instead of reading past
            // the end.
            if (call < changes.size())
                for (const Change& c : changes[call]) applyTo(m, c);
            // Counts just nodes that have call-backs, because the real graph adds one list of
            // changes per call.
            ++call;
        }
        // The position k stays while the list is read again after each visit. With inputs A, B, C,
        // if A is paused during its own visit the list becomes B, C, and k = 1 goes on to C: B is
        // skipped in this pass.
        for (std::size_t k = 0;; ++k) {
            const auto inputs = m.playingInputs(i);
            if (k >= inputs.size()) break;
            visit(inputs[k].first, weight, inputs[k].second, pass);
        }
    }
};

// Logs each frame call and makes the changes a shared script gives it.
struct Rewirer : engine::PlayableBehaviour {
    // The node's position in the test's list, which is also its number in the mirror.
    int tag = 0;
    std::function<void(int, const char*, const engine::FrameData&)> onCall;
    // Both frame calls go through one function, which logs first and rewires after. The word
    // passed along tells the two passes apart in the log.
    void PrepareFrame(engine::Playable, const engine::FrameData& f) override { onCall(tag, "prepare", f); }
    void ProcessFrame(engine::Playable, const engine::FrameData& f, engine::Object*) override {
        onCall(tag, "process", f);
    }
};

}  // namespace

// The walk an evaluation keeps between frames must stay the one the wiring describes when the
// evaluation's own call-backs pause, play, connect, disconnect and reweigh nodes before, at and after
// the node being called, as the walk goes.
TEST(PlayableGraphWiring, TheWalkFollowsRewiringByItsOwnCallBacks) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    std::mt19937 gen(5);
    for (int round = 0; round < 30; ++round) {
        engine::PlayableGraph graph = engine::PlayableGraph::Create("rewired");
        std::vector<engine::Playable> nodes;
        std::vector<bool> calls;
        std::vector<std::string> log;
        // One list per call-back in the order they ran, empty ones included, so the index is the
        // number of the call.
        std::vector<std::vector<Change>> changes;
        // True just while the graph evaluates, so that call-backs rewire in that time alone.
        bool rewire = false;
        auto pick = [&] { return static_cast<int>(gen() % nodes.size()); };
        // A change at random, made on the graph and kept when the graph took it.
        auto change = [&](std::vector<Change>& made) {
            // The members in braces are evaluated from left to right, so the random numbers are
            // drawn in a fixed order and the seed repeats the run.
            Change c{static_cast<int>(gen() % 5), pick(), pick(), static_cast<int>(gen() % 4),
                     static_cast<float>(gen() % 5) / 4};
            engine::Playable a = nodes[static_cast<std::size_t>(c.a)];
            bool taken = false;
            switch (c.kind) {
                case 0:
                    // Whether the change counts is decided before it is made, because afterwards
                    // the node already reads as paused. Node 0 is the root and is left playing.
                    taken = c.a != 0 && a.GetPlayState() == engine::PlayState::Playing;
                    if (taken) a.Pause();
                    break;
                case 1:
                    taken = a.GetPlayState() == engine::PlayState::Paused;
                    a.Play();
                    break;
                case 2:
                    // The test for the root comes first, so no connection is tried with it as a
                    // source. After that the graph decides, and just an accepted connection is
                    // recorded.
                    taken =
                        c.b != 0 && a.ConnectInput(c.port, nodes[static_cast<std::size_t>(c.b)], c.weight);
                    break;
                case 3:
                    // Read before disconnecting: once the input is gone the port would look as if
                    // there had been nothing to remove.
                    taken = c.port < a.GetInputCount() && a.GetInput(c.port).IsValid();
                    a.DisconnectInput(c.port);
                    break;
                case 4:
                    taken = c.port < a.GetInputCount();
                    a.SetInputWeight(c.port, c.weight);
                    break;
            }
            if (taken) made.push_back(c);
        };
        for (int i = 0; i < 14; ++i) {
            // The root has a behaviour in each graph, so there is at least one call per pass.
            // About a quarter of the others have none, which tests the walk through nodes that are
            // not called.
            const bool hasCalls = i == 0 || gen() % 4 != 0;
            std::shared_ptr<Rewirer> b;
            if (hasCalls) {
                b = std::make_shared<Rewirer>();
                b->tag = i;
                b->onCall = [&](int tag, const char* pass, const engine::FrameData& f) {
                    log.push_back(fmt::format("{} {} w {} e {}", pass, tag, f.weight, f.effectiveWeight));
                    // Added even when no change follows, which keeps the lists in step with the
                    // mirror's count of calls.
                    changes.emplace_back();
                    // The reference to the last list stays good during the change, because pausing
                    // or playing a Rewirer node calls nothing that would add another list.
                    if (rewire && gen() % 2 == 0) change(changes.back());
                };
            }
            nodes.push_back(graph.CreatePlayable(b));
            calls.push_back(hasCalls);
        }
        graph.AddRoot(nodes[0]);
        graph.Play();
        // Changes made between frames need no record: the next frame copies the graph afresh, with
        // them already in it.
        std::vector<Change> ignored;
        // A tree to start from, each node feeding an earlier one.
        for (int i = 1; i < static_cast<int>(nodes.size()); ++i)
            nodes[gen() % static_cast<std::size_t>(i)].ConnectInput(static_cast<int>(gen() % 4),
                                                                    nodes[static_cast<std::size_t>(i)], 0.5f);
        for (int frame = 0; frame < 40; ++frame) {
            // A new copy per frame, so a difference cannot carry over from one frame to the next.
            Mirror mirror = Mirror::of(nodes, calls);
            log.clear();
            changes.clear();
            rewire = true;
            // The evaluation has to run first, for it fills the lists of changes that the mirror
            // then replays.
            graph.Evaluate(0.25);
            rewire = false;
            std::vector<std::string> expected;
            // One walk object serves both passes. Its call count runs on from prepare to process,
            // and changes made while preparing are in force when processing starts.
            MirrorWalk walk{mirror, changes, expected};
            walk.visit(0, 1.0f, 1.0f, "prepare");
            walk.visit(0, 1.0f, 1.0f, "process");
            ASSERT_EQ(log, expected) << "round " << round << " frame " << frame;
            // Between frames too, now and then.
            if (frame % 3 == 0) change(ignored);
        }
        graph.Destroy();
    }
}
