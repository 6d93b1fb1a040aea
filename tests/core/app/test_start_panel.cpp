/*
 * Exercises the start panel through the events it listens to and through clicks on its buttons.
 * Progress, pause, prompt and reset arrive over the EventManager, while ticks of the player move
 * the bar by two per frame when it is not paused. Dialog, dismissal and privacy tests call the
 * panel directly and read its widgets back. The panel starts paused, so tests that need a moving
 * bar send LOADING_PAUSE with false first.
 */
#include <gtest/gtest.h>

#include "client/core/app/ClientServices.h"
#include "client/core/app/EventManager.h"
#include "client/core/app/StartPanel.h"
#include "engine/core/Player.h"

namespace ROZazuvi {
namespace {

using Mode = StartPanel::DialogData::UpdateMode;

class StartPanelTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    // Members are initialised in the order they are declared, so the player exists before the
    // panel is built.
    StartPanel* panel = StartPanel::Build();
    EventManager& bus = EventManager::Instance();
    ~StartPanelTest() override {
        EventManager::DestroyInstance();
        ClientServices::reset();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
    // The parameter types are exactly float, bool and bool. The bus matches handlers by exact
    // type, so an int passed here is converted before it is sent.
    void progress(float p, bool e, bool d) { bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, p, e, d); }
};

TEST_F(StartPanelTest, StartsPausedAndClimbsTwoPerFrameOnceUnpaused) {
    ticks(3);
    EXPECT_EQ(panel->CurProgress(), 0);
    bus.SendEvent(RIDizadAdiv::LOADING_PAUSE, false);
    ticks(3);
    EXPECT_FLOAT_EQ(panel->CurProgress(), 6);
    // The slider has to show the same value as the panel's own counter, here three frames of two.
    EXPECT_FLOAT_EQ(panel->Slider->value(), 6);
    bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT, "tip");
    EXPECT_EQ(panel->Tips->text, "tip");
}

// Each case brings the bar to a start value, sends one progress event and checks the bar and the
// counter text. In the second case 50 percent of the remaining 60 is 30, so 40 becomes 70. In the
// third, 50.5 percent of 200 gives the counter 101. In the last, 150 is shown as 100 and leaves
// the counter empty.
TEST_F(StartPanelTest, PhaseArithmeticAndCounter) {
    struct Case {
        float before, progress;
        bool exporting;
        int size;
        float shown;
        const char* counter;
    } cases[] = {
        {40, 100, true, 0, 90, ""},
        {40, 50, false, 0, 70, ""},
        {0, 50.5f, false, 200, 50.5f, "101/200"},
        {0, 150, false, 200, 100, ""},
    };
    for (const auto& c : cases) {
        // A fresh phase starts from the shown progress.
        progress(0, false, false);
        bus.SendEvent(RIDizadAdiv::LOADING_PAUSE, false);
        while (panel->CurProgress() < c.before) player.tick();
        bus.SendEvent(RIDizadAdiv::LOADING_PAUSE, true);
        // The loop above climbs in steps of two, so a start value has to be even to be hit
        // exactly; 40 takes twenty frames.
        ASSERT_FLOAT_EQ(panel->CurProgress(), c.before);
        // The size has to be in place before the event, since the counter text is checked straight
        // after the send without a tick.
        panel->DownloadSize = c.size;
        progress(c.progress, c.exporting, !c.exporting);
        EXPECT_FLOAT_EQ(panel->CurProgress(), c.shown) << c.before << " " << c.progress;
        EXPECT_EQ(panel->DownloadTips->text, c.counter) << c.progress;
        // Back to zero for the next case: reset acts only at 100.
        bus.SendEvent(RIDizadAdiv::LOADING_PROGRASS_RESET);
        // A bar that ended below 100 ignored the reset just sent. It is run up to 100 first and
        // reset again, so the next case starts from zero.
        if (panel->CurProgress() < 100) {
            progress(0, false, false);
            bus.SendEvent(RIDizadAdiv::LOADING_PAUSE, false);
            while (panel->CurProgress() < 100) player.tick();
            bus.SendEvent(RIDizadAdiv::LOADING_PROGRASS_RESET);
        }
        ASSERT_EQ(panel->CurProgress(), 0);
    }
}

TEST_F(StartPanelTest, ResetBelowHundredChangesNothing) {
    bus.SendEvent(RIDizadAdiv::LOADING_PAUSE, false);
    ticks(5);
    bus.SendEvent(RIDizadAdiv::LOADING_PROGRASS_RESET);
    EXPECT_FLOAT_EQ(panel->CurProgress(), 10);
}

// The first loop shows which buttons each mode activates. The second part checks that a click
// calls its callback and that autoClose decides whether the dialog goes away.
TEST_F(StartPanelTest, DialogButtonsPositionsAndAutoClose) {
    struct Case {
        Mode mode;
        bool update, cancel, only, confirm;
    } cases[] = {{Mode::Confirm, false, false, false, true},
                 {Mode::ConfirmCancel, true, true, false, false},
                 {Mode::ForceUpdate, false, false, true, false}};
    for (const auto& c : cases) {
        StartPanel::DialogData d;
        d.showMode = c.mode;
        d.content = "new version";
        panel->OpenDialog(d);
        EXPECT_EQ(panel->UpdateButton->gameObject()->activeSelf(), c.update);
        EXPECT_EQ(panel->CancelButton->gameObject()->activeSelf(), c.cancel);
        EXPECT_EQ(panel->OnlyUpdateButton->gameObject()->activeSelf(), c.only);
        EXPECT_EQ(panel->ConfirmButton->gameObject()->activeSelf(), c.confirm);
        EXPECT_EQ(panel->UpdateTipsText->text, "new version");
        // An open dialog sits at x = -66. Closing moves the container to x = 10000 and keeps its y
        // and z.
        EXPECT_EQ(panel->UpdateContainer->localPosition(), engine::Vector3(-66, 66, 0));
        EXPECT_TRUE(panel->IsOnDialog());
    }
    int confirmed = 0, cancelled = 0;
    StartPanel::DialogData keep;
    keep.showMode = Mode::Confirm;
    keep.autoClose = false;
    keep.onConfirm = [&] { ++confirmed; };
    panel->OpenDialog(keep);
    EXPECT_TRUE(panel->ConfirmButton->Click());
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(panel->IsOnDialog());  // auto-close off: still shown

    // This dialog keeps the default mode and autoClose, so the cancel button can be clicked and
    // the click also closes the dialog.
    StartPanel::DialogData ask;
    ask.onCancel = [&] { ++cancelled; };
    panel->OpenDialog(ask);
    EXPECT_TRUE(panel->CancelButton->Click());
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(panel->IsOnDialog());
    EXPECT_EQ(panel->UpdateContainer->localPosition(), engine::Vector3(10000, 66, 0));
}

// At 60 the bar needs 20 frames of two to reach 100. The 40 frames with the dialog open would be
// more than enough, so an unchanged 60 proves that the dialog stops it. After closing, 19 frames
// reach 98 without a login, and the 20th completes the bar.
TEST_F(StartPanelTest, DismissWaitsForTheBarThenReleasesAndLogsIn) {
    int logins = 0;
    bool flag = false;
    ClientServices::current().QuickLogin = [&] { ++logins; };
    ClientServices::current().SetCallQuickLogin = [&](bool v) { flag = v; };
    bus.SendEvent(RIDizadAdiv::LOADING_PAUSE, false);
    ticks(30);
    ASSERT_FLOAT_EQ(panel->CurProgress(), 60);
    panel->Dismiss();
    StartPanel::DialogData d;
    panel->OpenDialog(d);
    ticks(40);  // the dialog holds the bar
    EXPECT_FLOAT_EQ(panel->CurProgress(), 60);
    EXPECT_TRUE(panel->CancelButton->Click());
    ticks(19);
    EXPECT_EQ(logins, 0);
    ticks(1);
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(flag);
    // Instance() is null by now, so the fixture's panel pointer must not be used from here on.
    EXPECT_EQ(StartPanel::Instance(), nullptr);
}

// Refusing in the first window opens the second one. After both refusals the callback has counted
// one, and the privacy state has ended. The windows can then be shown again, and agreeing in the
// first one is enough.
TEST_F(StartPanelTest, PrivacyWindows) {
    int agreed = 0, refused = 0;
    panel->ShowPrivace([&] { ++agreed; }, [&] { ++refused; });
    EXPECT_TRUE(panel->IsOnPrivacy());
    EXPECT_TRUE(panel->PrivacyWindow->activeSelf());
    EXPECT_TRUE(panel->RefuseButton->Click());
    EXPECT_TRUE(panel->PrivacyWindow2->activeSelf());
    EXPECT_TRUE(panel->Refuse2Button->Click());
    EXPECT_EQ(refused, 1);
    EXPECT_FALSE(panel->IsOnPrivacy());
    panel->ShowPrivace([&] { ++agreed; }, [&] { ++refused; });
    EXPECT_TRUE(panel->AgreeButton->Click());
    EXPECT_EQ(agreed, 1);
    EXPECT_FALSE(panel->PrivacyWindow->activeSelf());
}

}  // namespace
}  // namespace ROZazuvi
