/*
 * Drives the application's root component through start-up, delayed calls, frame rate limits and
 * the privacy and update steps. A recorder stands in for the platform services: it logs what
 * start-up asks of them and answers either at once or when a test says so. A fixed-step player
 * advances the frames, so the tests can name the exact tick on which something happens. The
 * handlers must be installed before the component is created, since the privacy prompt comes up
 * during creation. The singletons and services are cleared around each test.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/app/EventManager.h"
#include "client/core/app/GameManager.h"
#include "client/core/app/StartPanel.h"
#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/device/Input.h"
#include "engine/device/Prefs.h"
#include "engine/device/Screen.h"

namespace ROZazuvi {
namespace {

// Records what start-up asks of the services above the core.
struct Recorder {
    std::vector<std::string> events;
    // Both answers to the privacy prompt are kept, so that a test can give one later by hand.
    std::function<void()> agree, refuse;
    std::function<void()> initDone;
    std::function<void(int)> updateAnswer;
    // When set, the prompt is answered inside the ShowPrivace call, so start-up has passed it by
    // the time start() returns.
    bool autoAgree = true;
    bool autoInit = true;
    // The answer to the update query: 0 lets start-up go on, 1 stops it, and a negative value
    // leaves the query open for the test to answer.
    int updateValue = 0;
    bool checkApp = true;

    // The handlers capture this, so the recorder must stay in place until ClientServices::reset()
    // drops them.
    void install() {
        auto& s = ClientServices::current();
        s.ThinkTrack = [this](const std::string& e, const AnalyticsProperties& p) {
            std::string line = e;
            // Leaving the duration out makes the recorded lines comparable as exact text. The
            // other values must hold strings, since std::get throws on another type.
            for (auto& [k, v] : p)
                if (k != "duration") line += " " + std::get<std::string>(v);
            events.push_back(line);
        };
        s.ShowPrivace = [this](std::function<void()> a, std::function<void()> r) {
            agree = std::move(a);
            refuse = std::move(r);
            if (autoAgree) agree();
        };
        s.InitSDK = [this](std::function<void()> done) {
            initDone = std::move(done);
            if (autoInit) initDone();
        };
        s.LBQueryUpdate = [this](const std::string& tag, std::function<void(int)> cb) {
            events.push_back("query " + tag);
            // The callback is copied rather than moved because the next line may still call it,
            // and a test may call it again later.
            updateAnswer = cb;
            if (updateValue >= 0) cb(updateValue);
            return true;
        };
        s.CheckAppVersion = [this] { return checkApp; };
        s.ExitGame = [this] { events.push_back("exit"); };
    }
};

class ApplicationRootTest : public ::testing::Test {
protected:
    Recorder rec;
    // Each tick advances time by 0.1 seconds, so a delay of 0.25 is due on the third tick, when
    // 0.3 has passed.
    engine::Player player{engine::Player::Options::fixed(0.1)};
    ApplicationRootTest() {
        GameManager::DestroyInstance();
        LuaScriptManager::DestroyInstance();
    }
    ~ApplicationRootTest() override {
        // The chain reaches the launch sequence and the Lua host: later tests start from fresh ones.
        GameManager::DestroyInstance();
        LuaScriptManager::DestroyInstance();
        EventManager::DestroyInstance();
        // The destructor body runs before the members are destroyed, so the handlers that point at
        // rec are gone before rec is.
        ClientServices::reset();
    }
    // Handlers go in first: creating the component already raises the prompt, which is how a test
    // can call rec.refuse() straight after this returns.
    DOZuvora* start() {
        rec.install();
        return engine::GameObject::Create("root")->AddComponent<DOZuvora>();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
};

TEST_F(ApplicationRootTest, DelayedCallsFireOnTheirTick) {
    rec.autoAgree = false;  // hold the root in privacy first
    DOZuvora* root = start();
    struct Case {
        const char* name;
        // Chooses between the two kinds of call. The delay field then holds either seconds or a
        // frame count, which is cast to int.
        bool frames;
        float delay;
        int firesOnTick;  // 0: never
    } cases[] = {
        {"time 0", false, 0, 1},        {"time -0.5", false, -0.5f, 1}, {"time -1", false, -1, 0},
        {"time 0.25", false, 0.25f, 3}, {"frames 1", true, 1, 1},       {"frames 0", true, 0, 1},
        {"frames 3", true, 3, 3},       {"frames -1", true, -1, 0},
    };
    std::vector<int> firedAt(std::size(cases), 0);
    int tick = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // tick is captured by reference and i by copy, so each callback records the tick on which
        // it runs in its own slot. A slot left at 0 means it did not run.
        auto fn = [&, i] { firedAt[i] = tick; };
        if (cases[i].frames)
            root->AddDelayFrameCall(fn, static_cast<int>(cases[i].delay));
        else
            root->AddDelayTimeCall(fn, cases[i].delay);
    }
    for (tick = 1; tick <= 3; ++tick) player.tick();  // privacy open: nothing advances
    for (int f : firedAt) EXPECT_EQ(f, 0);
    rec.agree();
    // Counting restarts at 1, so the expected ticks are measured from the agreement and not from
    // when the calls were added.
    for (tick = 1; tick <= 6; ++tick) player.tick();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(firedAt[i], cases[i].firesOnTick) << cases[i].name;
    // A delay of -1 marks a call that does not fire, whereas -0.5 fires on the first tick as 0
    // does.
    EXPECT_EQ(root->PendingDelayCalls(), 2u);  // the two -1 entries stay
}

TEST_F(ApplicationRootTest, SameCallbackTwiceReschedulingAndFailures) {
    DOZuvora* root = start();
    int runs = 0, rearmed = 0;
    std::function<void()> again = [&] { ++runs; };
    // The same function added twice makes two entries, and both run on the next tick.
    root->AddDelayFrameCall(again, 1);
    root->AddDelayFrameCall(again, 1);
    std::function<void()> repeat;
    // The function adds itself again while its own call is running. It does so twice, so it runs
    // on ticks 1, 2 and 3 and then leaves nothing pending.
    repeat = [&] {
        ++rearmed;
        if (rearmed < 3) root->AddDelayFrameCall(repeat, 1);
    };
    root->AddDelayFrameCall(repeat, 1);
    root->AddDelayFrameCall([] { throw std::runtime_error("callback failed"); }, 1);
    int after = 0;
    root->AddDelayFrameCall([&] { ++after; }, 1);
    // The capture has to exist before the tick, because the failing callback is reported only as a
    // logged error.
    engine::LogCapture cap;
    ticks(1);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(rearmed, 1);  // the re-armed call waits for a later tick
    EXPECT_EQ(after, 1);    // a failing call does not stop the others
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "callback failed"), 1u);
    ticks(3);
    EXPECT_EQ(rearmed, 3);
    EXPECT_EQ(root->PendingDelayCalls(), 0u);
}

TEST_F(ApplicationRootTest, ADelayedCallThatDestroysTheRootEndsItsTick) {
    // From a time call (the frame calls of the same tick come after it) and from a frame call.
    for (bool fromFrameCall : {false, true}) {
        SCOPED_TRACE(fromFrameCall ? "frame call" : "time call");
        DOZuvora* root = start();
        std::vector<std::string> ran;
        auto add = [root](bool frames, std::function<void()> fn) {
            if (frames)
                root->AddDelayFrameCall(std::move(fn), 1);
            else
                root->AddDelayTimeCall(std::move(fn), 0);
        };
        add(fromFrameCall, [&] { ran.push_back("before"); });
        // The game object is fetched while the root is still alive. Once it is destroyed, the rest
        // of the same list and the later frame calls must be dropped, along with any use of the
        // root itself.
        add(fromFrameCall, [&ran, go = root->gameObject()] {
            ran.push_back("destroy");
            engine::Object::DestroyImmediate(go);
        });
        add(fromFrameCall, [&] { ran.push_back("after, same list"); });  // went with its root
        add(true, [&] { ran.push_back("frame call"); });
        // The calls were due on the first tick; the two extra ticks show that none of them runs
        // later either.
        ticks(3);
        EXPECT_EQ(ran, (std::vector<std::string>{"before", "destroy"}));
    }
}

TEST_F(ApplicationRootTest, FrameRateFromTheDisplayAndLimits) {
    engine::Screen::setRefreshRate({60000, 1001});  // 59.94 Hz
    DOZuvora* root = start();
    // 60000 / 1001 is about 59.94, and the fraction is cut off rather than rounded up to 60.
    EXPECT_EQ(engine::Application::targetFrameRate(), 59);
    auto* ap = engine::AdaptivePerformance::Instance();
    root->SetFPSLimit(30);
    root->SetQualityFPSLimit(45);
    // The lower of the two limits, 30 and 45, applies.
    EXPECT_EQ(ap->gameLimit(), 30);
    ap->setAdaptiveTarget(50);
    root->SetTestRoomPerformanceMode(true);
    EXPECT_EQ(ap->gameLimit(), 60);
    EXPECT_EQ(ap->adaptiveTarget(), 60);
    EXPECT_FALSE(ap->Active());
    root->SetTestRoomPerformanceMode(true);  // the first remembered state stays
    // Had the second switch-on saved the state again, it would have stored 60, and this call would
    // not bring back 30 and 50.
    root->SetTestRoomPerformanceMode(false);
    EXPECT_EQ(ap->gameLimit(), 30);
    EXPECT_EQ(ap->adaptiveTarget(), 50);
    EXPECT_TRUE(ap->Active());
    root->SetTestRoomPerformanceMode(false);  // not on: nothing changes
    EXPECT_EQ(ap->gameLimit(), 30);
    // A limit of 0 reads back as 60 for both settings.
    root->SetFPSLimit(0);
    root->SetQualityFPSLimit(0);
    EXPECT_EQ(root->GameFPSLimit(), 60);
    EXPECT_EQ(root->QualityFPSLimit(), 60);
    // Level 2 turns adaptive resolution off, and level 1 turns it back on with a lowest scale of
    // 0.7.
    root->SetQualityLevel(2);
    EXPECT_FALSE(ap->adaptiveResolution);
    root->SetQualityLevel(1);
    EXPECT_TRUE(ap->adaptiveResolution);
    EXPECT_FLOAT_EQ(ap->minResolutionScale, 0.7f);
}

TEST_F(ApplicationRootTest, ProcessSetUpAndPrivacyAgreeRunsTheChain) {
    start();
    // No tick has run yet, so these settings and the stored agreement must be in place when the
    // component has been created.
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
    EXPECT_TRUE(engine::Application::runInBackground());
    EXPECT_EQ(engine::Physics::simulationMode(), engine::SimulationMode::Script);
    EXPECT_EQ(engine::ui::UIConfig::current().defaultFont, "Fonts/RaVAVuve");
    EXPECT_EQ(engine::Prefs::GetInt(DOZuvora::PRIVACY_KEY), 1);
    ticks(6);
    // This is an ASSERT because the range below reads four entries and would run past the end of a
    // shorter list.
    ASSERT_GE(rec.events.size(), 4u);  // the Lua host may report its own start after these
    EXPECT_EQ(std::vector<std::string>(rec.events.begin(), rec.events.begin() + 4),
              (std::vector<std::string>{"client_prepare privacy agree", "hot_fix start", "query GameStart",
                                        "hot_fix end"}));
}

TEST_F(ApplicationRootTest, RefusedPrivacyTracksAndQuits) {
    rec.autoAgree = false;
    start();
    rec.refuse();
    // The whole list is compared, so a refusal must not start any of the later steps.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"client_prepare privacy refuse", "exit"}));
}

TEST_F(ApplicationRootTest, ForcedUpdateOrFailedVersionCheckStopsBeforeTheEnd) {
    for (int variant = 0; variant < 2; ++variant) {
        // The fresh values are assigned into the same object, so handlers that hold its address
        // stay valid while the old events are cleared.
        rec = Recorder{};
        if (variant == 0)
            rec.updateValue = 1;
        else
            rec.checkApp = false;
        auto* root = start();
        ticks(8);
        // Both variants get as far as the update query, but "hot_fix end" must not follow it.
        EXPECT_EQ(rec.events.back(), "query GameStart") << variant;
        // The root goes before the next variant starts, so the two do not share the player's
        // ticks.
        engine::Object::DestroyImmediate(root->gameObject());
    }
}

TEST_F(ApplicationRootTest, SecondUpdateAnswerDoesNothing) {
    rec.updateValue = -1;  // answer by hand
    start();
    ticks(6);
    // The join finishes the answer before the next tick, so the other thread and the tick do not
    // overlap.
    std::thread([&] { rec.updateAnswer(0); }).join();  // an SDK thread
    ticks(1);
    rec.updateAnswer(0);
    ticks(2);
    // The second answer arrives after the first has been handled and must not finish the step
    // again.
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "hot_fix end"), 1);
}

TEST_F(ApplicationRootTest, ChannelBranchInitialisesWithoutPrompt) {
    // Either the channel code or the SDK name is enough on its own to skip the prompt, so each is
    // tried separately.
    for (const char* which : {"cps", "name"}) {
        rec = Recorder{};
        rec.autoAgree = false;
        rec.install();
        bool prompted = false;
        auto& s = ClientServices::current();
        // This replaces the recorder's handler and so must come after install(). It is also why
        // start() is not used below, as it would install the recorder's handler again.
        s.ShowPrivace = [&](auto, auto) { prompted = true; };
        if (std::string(which) == "cps")
            s.GetCPS = [] { return std::string("64280"); };
        else
            s.GetSDKName = [] { return std::string("HaoLan"); };
        auto* root = engine::GameObject::Create("root")->AddComponent<DOZuvora>();
        EXPECT_FALSE(prompted) << which;
        EXPECT_FALSE(root->IsOnPrivate()) << which;
        EXPECT_EQ(rec.events.front(), "client_prepare privacy agree") << which;
        engine::Object::DestroyImmediate(root->gameObject());
        // The prompt handler refers to a variable of this loop pass, so it is dropped before that
        // variable ends. The reset also clears the first pass's channel code, leaving the second
        // to depend on the name.
        ClientServices::reset();
    }
}

}  // namespace
}  // namespace ROZazuvi
