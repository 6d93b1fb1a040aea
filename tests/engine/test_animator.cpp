// State animation: jumps and cross-fades on the component's clock (scaled or unscaled frame time
// times its speed), trigger transitions, layers, the restart on re-enabling, the request log, the
// controller description; and cross-fades of the clip component.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ComponentFields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"

namespace {

using engine::Animator;
using engine::AnimatorController;
using engine::AnimatorParameterType;

// Base layer: idle (loops, 1 s), swim (loops, 2 s), die (once, 0.5 s); "hit" goes from swim to die
// over 0.5 s, "reset" from any state to idle at once. Layer "face": blink (once, 0.25 s).
std::shared_ptr<AnimatorController> FishController() {
    // Each call builds a new controller, so a test can add a broken transition to its own copy, as
    // the trigger test does, without touching the others.
    auto c = std::make_shared<AnimatorController>("fish");
    c->AddState("idle", 1, true);
    c->AddState("swim", 2, true);
    c->AddState("die", 0.5f, false);
    // This is the first state given layer 1, and the two lines below index layers[1], so it has to
    // be added before them.
    c->AddState("blink", 0.25f, false, 1);
    c->layers[1].name = "face";
    c->layers[1].weight = 0.5f;
    c->AddParameter("hit", AnimatorParameterType::Trigger);
    c->AddParameter("reset", AnimatorParameterType::Trigger);
    // The defaults 1.5 and 3 matter: later tests expect them after refused writes, and 1.5 again
    // once a new controller is set.
    c->AddParameter("depth", AnimatorParameterType::Float, 1.5f);
    c->AddParameter("lives", AnimatorParameterType::Int, 3);
    c->AddParameter("angry", AnimatorParameterType::Bool);
    // With the tests' 0.25 s frames this fade is half done after one frame and complete after two.
    c->AddTransition("swim", "die", "hit", 0.5f);
    // An empty source name stands for any state, and a duration of 0 makes the transition a jump,
    // so no fade is ever seen for it.
    c->AddTransition("", "idle", "reset", 0);
    return c;
}

// Setting the controller already enters its default state: idle, the first one added, is current
// before any frame has run. The tests create their Player first and never delete the returned
// component themselves.
Animator* NewAnimator() {
    auto* a = engine::GameObject::Create("fish")->AddComponent<Animator>();
    a->setRuntimeAnimatorController(FishController());
    return a;
}

// Flattens the request log to text so that one comparison checks the order, names, layers and
// values together.
std::vector<std::string> Calls(const Animator& a) {
    std::vector<std::string> out;
    for (const auto& c : a.calls()) out.push_back(c.text());
    return out;
}

// All cases start the same 1 s fade from idle to swim, and only the clock differs. While the fade
// runs, idle stays the current state and swim is the next one; when it ends, swim becomes current
// with the time it gathered during the fade.
TEST(Animator, PlaysAndCrossFadesOnItsClock) {
    struct Case {
        const char* what;
        float timeScale, speed;
        engine::AnimatorUpdateMode mode;
        int frames;  // of 0.25 s after CrossFade("swim", 1)
        bool inTransition;
        float progress;
        const char* current;
        float currentTime;
    };
    // The clock advances by 0.25 times the speed in each frame, and in Normal mode times the time
    // scale too. Half scale: 4 x 0.25 x 0.5 = 0.5 s, half of the 1 s fade. Unscaled: 4 x 0.25 = 1
    // s, so the fade is over. Speed 2: 1 x 0.25 x 2 = 0.5 s.
    const Case cases[] = {
        {"half way after 0.5 s", 1, 1, engine::AnimatorUpdateMode::Normal, 2, true, 0.5f, "idle", 0.5f},
        {"done after 1 s; the target ran during the fade", 1, 1, engine::AnimatorUpdateMode::Normal, 4, false,
         0, "swim", 1.0f},
        {"half the time scale, half the way", 0.5f, 1, engine::AnimatorUpdateMode::Normal, 4, true, 0.5f,
         "idle", 0.5f},
        {"unscaled time ignores the time scale", 0.5f, 1, engine::AnimatorUpdateMode::UnscaledTime, 4, false,
         0, "swim", 1.0f},
        {"speed 2 doubles the clock", 1, 2, engine::AnimatorUpdateMode::Normal, 1, true, 0.5f, "idle", 0.5f},
        {"speed 0 holds everything", 1, 0, engine::AnimatorUpdateMode::Normal, 8, true, 0, "idle", 0},
    };
    // One player drives all the cases. Animators from earlier cases tick along with it, but only
    // the newest one is read.
    engine::Player player{engine::Player::Options::fixed(0.25)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The time scale is static, not part of the animator or the player, so each case sets its
        // own before its frames run.
        engine::Time::setTimeScale(c.timeScale);
        auto* a = NewAnimator();
        a->speed = c.speed;
        a->updateMode = c.mode;
        ASSERT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "idle");
        ASSERT_TRUE(a->CrossFade("swim", 1.0f));
        for (int i = 0; i < c.frames; ++i) player.tick();
        EXPECT_EQ(a->IsInTransition(0), c.inTransition);
        // Progress reads 0 when no fade is running, which is why the finished cases expect 0 and
        // not 1.
        EXPECT_FLOAT_EQ(a->GetTransitionProgress(0), c.progress);
        EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, c.current);
        EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).time, c.currentTime);
        if (c.inTransition) {
            EXPECT_EQ(a->GetNextAnimatorStateInfo(0).name, "swim");
        }
    }
    // The static scale would outlast this test, and the frame times that later tests count on
    // assume a scale of 1.
    engine::Time::setTimeScale(1);
}

TEST(Animator, StatesLoopOrHoldAndPlayStartsWhereAsked) {
    engine::Player player{engine::Player::Options::fixed(0.25)};
    auto* a = NewAnimator();
    struct Case {
        const char* state;
        float normalizedTime;
        int frames;
        float time, normalized;
    };
    // Idle: 6 x 0.25 = 1.5 s over a length of 1 gives 1.5, as a looping state's time is not
    // wrapped. Die would also reach 1.5 s but is held at its length of 0.5, so 1.0. Swim starts at
    // 0.5 x 2 = 1 s and gains 0.5 s, and 1.5 / 2 = 0.75.
    const Case cases[] = {
        {"idle", Animator::kStart, 6, 1.5f, 1.5f},  // loops: the whole part counts the loops
        {"die", Animator::kStart, 6, 0.5f, 1.0f},   // once: holds at its end
        {"swim", 0.5f, 2, 1.5f, 0.75f},             // starts half way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The same animator goes through all the cases, so Play has to set the time anew. If the
        // clock carried over, die would begin with idle's 1.5 s behind it.
        ASSERT_TRUE(a->Play(c.state, 0, c.normalizedTime));
        for (int i = 0; i < c.frames; ++i) player.tick();
        const auto info = a->GetCurrentAnimatorStateInfo(0);
        EXPECT_TRUE(info.IsName(c.state));
        EXPECT_FLOAT_EQ(info.time, c.time);
        EXPECT_FLOAT_EQ(info.normalizedTime(), c.normalized);
    }
    // A fade under way is cut short by a jump, and by a second fade, whose source is the first's target.
    a->Play("idle");
    a->CrossFade("swim", 1);
    player.tick();
    a->CrossFade("die", 1);
    // The first fade is only a quarter done here, yet swim already counts as current. The change
    // happens inside the CrossFade call, as no frame runs before these checks.
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "swim");
    EXPECT_EQ(a->GetNextAnimatorStateInfo(0).name, "die");
    a->Play("idle");
    EXPECT_FALSE(a->IsInTransition(0));
    // Asking for the next state when no fade runs is allowed and gives an info with an empty name.
    EXPECT_EQ(a->GetNextAnimatorStateInfo(0).name, "");
    // A fade of no length jumps.
    a->CrossFade("swim", 0);
    // The jump takes effect within the call: no frame has run since, and swim is already current.
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "swim");
}

TEST(Animator, UnknownStatesLayersAndParametersChangeNothing) {
    engine::Player player{engine::Player::Options::fixed(0.25)};
    auto* a = NewAnimator();
    // Starting from swim and not from the default idle makes a failed call that fell back to the
    // default show up below.
    a->Play("swim");
    EXPECT_FALSE(a->Play("fly"));
    EXPECT_FALSE(a->CrossFade("fly", 1));
    EXPECT_FALSE(a->Play("blink", 0)) << "blink is on layer 1";
    // Layer 5 lies past the last layer, and -2 is below -1, the one negative value that has a
    // meaning: find the layer that has the state.
    EXPECT_FALSE(a->Play("swim", 5));
    EXPECT_FALSE(a->Play("swim", -2));
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "swim");
    EXPECT_FALSE(a->IsInTransition(0));

    // A setter whose type differs from the parameter's is ignored, not converted: lives stays 3
    // and depth stays 1.5. Writing to an unknown name does not create it either.
    a->SetFloat("lives", 9);  // an int
    a->SetInteger("nothing", 1);
    a->SetTrigger("depth");
    EXPECT_EQ(a->GetInteger("lives"), 3);
    EXPECT_FLOAT_EQ(a->GetFloat("depth"), 1.5f);
    EXPECT_FALSE(a->HasParameter("nothing"));

    // Without a controller there is nothing to play.
    auto* bare = engine::GameObject::Create("bare")->AddComponent<Animator>();
    EXPECT_FALSE(bare->Play("idle"));
    EXPECT_EQ(bare->layerCount(), 0);
    EXPECT_EQ(bare->GetCurrentAnimatorStateInfo(0).name, "");
    // A frame must also pass over an animator that has no controller and therefore no layers.
    player.tick();
}

TEST(Animator, LayersPlayTheirOwnStates) {
    engine::Player player{engine::Player::Options::fixed(0.25)};
    auto* a = NewAnimator();
    ASSERT_EQ(a->layerCount(), 2);
    EXPECT_EQ(a->GetLayerIndex("face"), 1);
    // An unknown layer name gives -1, the same value that Play takes as a request to search the
    // layers.
    EXPECT_EQ(a->GetLayerIndex("tail"), -1);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 0.5f);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(0), 1);
    // Two different rules apply here: the weight of layer 0 is fixed at 1 and ignores the 0.2,
    // while the 3 for layer 1 is cut to the upper limit of 1.
    a->SetLayerWeight(0, 0.2f);
    a->SetLayerWeight(1, 3);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(0), 1) << "the first layer always counts fully";
    EXPECT_FLOAT_EQ(a->GetLayerWeight(1), 1);
    // Layer -1 finds the layer that has the state; the other layer plays on.
    a->Play("swim");
    player.tick();
    // Swim has already run one frame when blink starts, so after the next frame swim stands at 0.5
    // s and blink at 0.25 s. A Play that reset the other layer would leave both at 0.25.
    ASSERT_TRUE(a->Play("blink"));
    player.tick();
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(1).name, "blink");
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(1).time, 0.25f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "swim");
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).time, 0.5f);
    // Stopping one layer leaves the other playing; stopping all ends fades too.
    a->Stop(1);
    // A stopped layer has no current state, which shows as an empty name.
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(1).name, "");
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "swim");
    a->CrossFade("idle", 1);
    // Without an argument Stop covers all the layers. It is called in the middle of a fade, and
    // the frame after it shows that neither the fade nor the default state comes back by itself.
    a->Stop();
    player.tick();
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "");
    EXPECT_FALSE(a->IsInTransition(0));
    // A stopped layer can be played again and starts from 0, so one frame later it stands at 0.25
    // s.
    ASSERT_TRUE(a->Play("idle"));
    player.tick();
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).time, 0.25f);
}

// Setting a trigger only marks it; the transitions are looked at when a frame runs. A trigger is
// used up by the transition it starts and stays set while the current state has none for it.
TEST(Animator, TriggersStartTheirTransitions) {
    struct Case {
        const char* what;
        const char* state;
        std::vector<const char*> set, reset;
        bool inTransition;
        const char* current;
        bool hitStillSet;
    };
    // The third case shows that nothing starts at SetTrigger itself: the reset before the frame
    // leaves no trace. In the last case the transition has no length, so idle is current after one
    // frame with no fade, and hit was never set.
    const Case cases[] = {
        {"hit from swim fades to die and is used up", "swim", {"hit"}, {}, true, "swim", false},
        {"hit from idle finds no transition and stays set", "idle", {"hit"}, {}, false, "idle", true},
        {"set and reset in one frame start nothing", "swim", {"hit"}, {"hit"}, false, "swim", false},
        {"reset goes from any state at once", "die", {"reset"}, {}, false, "idle", false},
    };
    engine::Player player{engine::Player::Options::fixed(0.25)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new animator for each case keeps a trigger left set, as in the second case, from
        // reaching the next one.
        auto* a = NewAnimator();
        a->Play(c.state);
        for (const char* t : c.set) a->SetTrigger(t);
        for (const char* t : c.reset) a->ResetTrigger(t);
        player.tick();
        EXPECT_EQ(a->IsInTransition(0), c.inTransition);
        EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, c.current);
        if (c.inTransition) {
            EXPECT_EQ(a->GetNextAnimatorStateInfo(0).name, "die");
        }
        EXPECT_EQ(a->IsTriggerSet("hit"), c.hitStillSet);
    }
    // A trigger left set fires once its transition's state is reached.
    auto* a = NewAnimator();
    // Idle has no transition for hit, so the first frame leaves the trigger waiting. After Play,
    // the next frame finds swim's transition and uses the trigger up.
    a->SetTrigger("hit");
    player.tick();
    a->Play("swim");
    player.tick();
    EXPECT_EQ(a->GetNextAnimatorStateInfo(0).name, "die");
    EXPECT_FALSE(a->IsTriggerSet("hit"));

    // A transition to a state the layer lacks uses its trigger up and warns once, not every frame.
    auto broken = FishController();
    // Adding a transition does not fail on the unknown target; the missing state only matters when
    // the transition fires.
    broken->AddTransition("idle", "fly", "hit", 0);
    auto* b = engine::GameObject::Create("broken")->AddComponent<Animator>();
    b->setRuntimeAnimatorController(broken);
    engine::LogCapture log;
    b->SetTrigger("hit");
    // The first of the five frames spends the trigger and warns. If the trigger stayed set, each
    // frame would try again and the count below would be 5.
    for (int i = 0; i < 5; ++i) player.tick();
    EXPECT_FALSE(b->IsTriggerSet("hit"));
    EXPECT_EQ(b->GetCurrentAnimatorStateInfo(0).name, "idle");
    EXPECT_EQ(log.count(engine::LogSeverity::Warning, "fly"), 1u);
}

TEST(Animator, SwitchingOffAndOnStartsTheStateMachineAfresh) {
    engine::Player player{engine::Player::Options::fixed(0.25)};
    auto* a = NewAnimator();
    a->Play("swim");
    a->SetFloat("depth", 4);
    a->SetBool("angry", true);
    a->SetTrigger("hit");
    // The frame that starts the fade to die also advances it: 0.25 s of 0.5 s is the progress of
    // 0.5 checked below.
    player.tick();
    // Set after the frame, so it is still waiting when the component is switched off. Had it
    // survived the restart, the check after enabling would find it set.
    a->SetTrigger("reset");
    a->setEnabled(false);
    player.tick();
    EXPECT_EQ(a->GetNextAnimatorStateInfo(0).name, "die") << "a disabled component does not advance";
    EXPECT_FLOAT_EQ(a->GetTransitionProgress(0), 0.5f);
    // The restart happens inside setEnabled, with no frame needed. Default state, time, fades and
    // triggers start over, while float and bool parameters keep their values.
    a->setEnabled(true);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "idle");
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).time, 0);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_FALSE(a->IsTriggerSet("reset"));
    EXPECT_FLOAT_EQ(a->GetFloat("depth"), 4);
    EXPECT_TRUE(a->GetBool("angry"));
    // A new controller brings its defaults.
    a->setRuntimeAnimatorController(FishController());
    EXPECT_FLOAT_EQ(a->GetFloat("depth"), 1.5f);
    EXPECT_FALSE(a->GetBool("angry"));
}

TEST(Animator, KeepsWhatItWasAskedInOrderAndBounded) {
    engine::Player player{engine::Player::Options::fixed(0.25)};
    auto* a = NewAnimator();
    player.tick();
    // Drops whatever setup and the first frame may have logged, so the list below holds just the
    // calls made from here on.
    a->ClearCalls();
    a->setEnabled(false);
    a->setEnabled(true);
    a->Play("swim", 0, 0.25f);
    a->CrossFade("die", 0.5f, -1);
    a->Play("fly");
    a->SetTrigger("hit");
    a->ResetTrigger("hit");
    a->SetInteger("lives", 2);
    // Requests are logged as they were asked, not as they turned out: the failed Play of fly is
    // there, and layer -1 is not replaced by the layer found. The two spaces after Disable and
    // Enable surround an empty state name.
    EXPECT_EQ(Calls(*a), (std::vector<std::string>{
                             "Disable  layer -1 value 0",
                             "Enable  layer -1 value 0",
                             "Play swim layer 0 value 0.25",
                             "CrossFade die layer -1 value 0.5",
                             "Play fly layer -1 value 0",
                             "SetTrigger hit layer -1 value 1",
                             "ResetTrigger hit layer -1 value 0",
                             "SetInteger lives layer -1 value 2",
                         }));
    // More calls than the log holds. The oldest ones are dropped, so the size stays at the limit
    // and the last entry is the newest value, 999.
    for (int i = 0; i < 1000; ++i) a->SetFloat("depth", static_cast<float>(i));
    EXPECT_EQ(a->calls().size(), Animator::kMaxCalls);
    EXPECT_EQ(a->calls().back().value, 999);
}

TEST(Animator, ControllerDescriptions) {
    // The default state is the second one listed, so taking the first would be noticed. The int
    // default of 2.7 is cut to 2, not rounded to 3.
    const auto good = nlohmann::json::parse(R"({"name": "shark", "layers": [
        {"name": "Base", "defaultState": "swim",
         "states": [{"name": "idle", "length": 1, "loop": true}, {"name": "swim", "length": 2, "speed": 0.5}],
         "transitions": [{"from": "swim", "to": "idle", "trigger": "stop", "duration": 0.2}]}],
        "parameters": [{"name": "stop", "type": "trigger"}, {"name": "n", "type": "int", "default": 2.7}]})");
    auto c = AnimatorController::FromJson(good);
    ASSERT_EQ(c->layers.size(), 1u);
    EXPECT_EQ(c->name(), "shark");
    EXPECT_FLOAT_EQ(c->layers[0].states[1].speed, 0.5f);
    EXPECT_EQ(c->layers[0].transitions[0].trigger, "stop");

    engine::Player player{engine::Player::Options::fixed(0.25)};
    auto* a = engine::GameObject::Create("shark")->AddComponent<Animator>();
    a->setRuntimeAnimatorController(c);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "swim") << "the default state";
    EXPECT_EQ(a->GetInteger("n"), 2);
    player.tick();
    // 0.25 s of frame time x the state's speed of 0.5 x the component's speed of 1 = 0.125 s.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).time, 0.125f) << "the state's own speed";

    // Each text is well-formed JSON with one thing wrong in its content, so the exception comes
    // from FromJson and not from the parser.
    const char* bad[] = {
        R"([])",
        R"({"layers": {}})",
        R"({"layers": [{"states": [{"name": 3}]}]})",
        R"({"layers": [{"states": [{"name": "a", "length": -1}]}]})",
        R"({"layers": [{"states": [{"name": "a", "loop": "yes"}]}]})",
        R"({"parameters": [{"name": "p", "type": "vector"}]})",
        R"({"parameters": [{"name": "p"}]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(AnimatorController::FromJson(nlohmann::json::parse(text)), std::exception);
    }
    // A description with 65 layers is over the limit and is refused as a whole.
    nlohmann::json huge = {{"layers", nlohmann::json::array()}};
    for (int i = 0; i < 65; ++i) huge["layers"].push_back(nlohmann::json::object());
    EXPECT_THROW(AnimatorController::FromJson(huge), std::runtime_error);
}

TEST(Animator, PrefabFieldsGiveItsControllerAndSpeed) {
    engine::Player player{engine::Player::Options::fixed(0.25)};
    auto* a = engine::GameObject::Create("fish")->AddComponent<Animator>();
    const auto* loader = engine::ComponentFields::Find(engine::fullTypeName<Animator>());
    ASSERT_NE(loader, nullptr);
    (*loader)(
        *a,
        nlohmann::json::parse(R"({"speed": 2, "controller": {"layers": [{"states": [{"name": "swim"}]}]}})"),
        {});
    EXPECT_FLOAT_EQ(a->speed, 2);
    // The description names no default state, so the first state of the layer is entered.
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "swim");
    EXPECT_TRUE(a->calls().empty()) << "authored fields are no requests";
    // A controller kept as a text asset of its own; a missing or malformed one fails the component.
    const std::string text = R"({"layers": [{"states": [{"name": "bite"}]}]})";
    // The resolver hands out plain pointers to these two local assets, so they have to live until
    // the last loader call.
    engine::TextAsset shark("shark.controller", std::vector<std::uint8_t>(text.begin(), text.end()));
    engine::TextAsset junk("junk.controller", {'{'});
    // Returns null for a name it does not know, which is the path ghost.controller takes;
    // junk.controller is found but holds unfinished JSON.
    auto resolve = [&](const std::string& n) -> engine::Object* {
        return n == shark.name() ? &shark : n == junk.name() ? &junk : nullptr;
    };
    (*loader)(*a, nlohmann::json::parse(R"({"controller": {"$asset": "shark.controller"}})"), resolve);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "bite");
    // The text gives no name of its own, so the controller takes that of the asset.
    EXPECT_EQ(a->runtimeAnimatorController()->name(), "shark.controller");
    for (const char* name : {"junk.controller", "ghost.controller"}) {
        SCOPED_TRACE(name);
        const auto fields = nlohmann::json{{"controller", {{"$asset", name}}}};
        EXPECT_THROW((*loader)(*a, fields, resolve), std::exception);
    }

    auto* anim = engine::GameObject::Create("model")->AddComponent<engine::Animation>();
    const auto* clips = engine::ComponentFields::Find(engine::fullTypeName<engine::Animation>());
    ASSERT_NE(clips, nullptr);
    (*clips)(*anim, nlohmann::json::parse(R"({"wrapMode": 2, "clips": [{"name": "Swim", "length": 1.5}]})"),
             {});
    EXPECT_EQ(anim->wrapMode, engine::WrapMode::Loop);
    ASSERT_NE(anim->GetState("Swim"), nullptr);
    EXPECT_FLOAT_EQ(anim->GetState("Swim")->length, 1.5f);
    // A wrapMode number that the loader does not accept fails the fields and does not fall back to
    // a default.
    EXPECT_THROW((*clips)(*anim, nlohmann::json::parse(R"({"wrapMode": 3})"), {}), std::exception);
}

TEST(ClipCrossFades, TheNewStateFadesInWhileTheOthersFadeOutAndStop) {
    engine::Player player{engine::Player::Options::fixed(0.25)};
    auto* anim = engine::GameObject::Create("model")->AddComponent<engine::Animation>();
    anim->wrapMode = engine::WrapMode::Loop;
    anim->AddClip("Swim", 2);
    anim->AddClip("Turn", 2);
    anim->Play("Swim");
    player.tick();
    ASSERT_TRUE(anim->CrossFade("Turn", 1));
    // A fade to an unknown clip is refused and must leave the running fade alone, as the steps
    // below go on from it.
    EXPECT_FALSE(anim->CrossFade("Fly", 1));
    struct Step {
        float swimWeight, turnWeight;
        bool swimPlaying;
        float turnTime;
    };
    // Each frame moves the 1 s fade by 0.25, and the two weights add up to 1. Swim stops in the
    // frame in which its weight reaches 0, while Turn's time has run from the start of the fade.
    const Step steps[] = {{0.75f, 0.25f, true, 0.25f},
                          {0.5f, 0.5f, true, 0.5f},
                          {0.25f, 0.75f, true, 0.75f},
                          {0, 1, false, 1.0f}};
    for (const auto& s : steps) {
        player.tick();
        EXPECT_FLOAT_EQ(anim->GetState("Swim")->weight, s.swimWeight);
        EXPECT_FLOAT_EQ(anim->GetState("Turn")->weight, s.turnWeight);
        EXPECT_EQ(anim->IsPlaying("Swim"), s.swimPlaying);
        EXPECT_FLOAT_EQ(anim->GetState("Turn")->time, s.turnTime);
    }
    // Fading to a state that plays keeps its time; no fade length swaps at once.
    anim->CrossFade("Turn", 0.5f);
    EXPECT_FLOAT_EQ(anim->GetState("Turn")->time, 1.0f);
    anim->CrossFade("Swim", 0);
    EXPECT_FALSE(anim->IsPlaying("Turn"));
    EXPECT_TRUE(anim->IsPlaying("Swim"));
    EXPECT_FLOAT_EQ(anim->GetState("Swim")->weight, 1);
    // Swim had stopped, so it starts again from 0, unlike Turn above, which was still playing and
    // kept its 1.0 s.
    EXPECT_FLOAT_EQ(anim->GetState("Swim")->time, 0);
    // The fade runs on scaled time.
    engine::Time::setTimeScale(0.5f);
    anim->CrossFade("Turn", 1);
    player.tick();
    player.tick();
    // Two frames of 0.25 s at half scale make 0.25 s of the 1 s fade.
    EXPECT_FLOAT_EQ(anim->GetState("Turn")->weight, 0.25f);
    EXPECT_FLOAT_EQ(anim->GetState("Swim")->weight, 0.75f);
    engine::Time::setTimeScale(1);
}

}  // namespace
