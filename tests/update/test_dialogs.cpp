/*
 * Checks the dialogs shown when a connection, the storage, unpacking or the version file fails.
 * Each test opens a dialog through a Show... call, which returns a task, then presses the panel's
 * buttons or ticks the player and looks at whether the task has ended. Where there is no
 * StartPanel, the same calls must end at once and fall back to the exit hook, the loading-screen
 * events or the log. The managers, the event bus and the panel are process-wide singletons, so the
 * fixture rebuilds or drops them around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/app/EventManager.h"
#include "client/core/app/PackageDef.h"
#include "client/core/app/StartPanel.h"
#include "client/core/data/StringMap.h"
#include "client/core/helpers/Utility.h"
#include "client/core/lua/LuaFileUtils.h"
#include "client/core/lua/LuaScriptManager.h"
#include "client/update/ResPackageManager.h"
#include "client/update/ServerVersionManager.h"
#include "client/update/UpdateDialogs.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "tests/support/Scratch.h"

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;
using engine::LogSeverity;
using Mode = StartPanel::DialogData::UpdateMode;

// The destructor body runs before the members are destroyed, so the singletons are torn down while
// the player and the log capture still exist.
class DialogsTest : public ::testing::Test {
protected:
    // The text file is written before the string map is dropped, so the next lookup starts from a
    // new instance with this file already in place.
    DialogsTest() {
        fishtest::writeFile(fs::path(Utility::GameDataPath()) / "Config/GlobalText.txt",
                            "NO_NETWORK=网络连接失败\n");
        StringMapManager::DestroyInstance();
        // Counts exits in place of ending the test process.
        ClientServices::current().ExitGame = [this] { ++exits; };
        auto& bus = EventManager::Instance();
        // Both handlers store their event as text in one list, so a test can compare content and
        // order together: a pause with on = true becomes "pause true".
        bus.AddEvent(RIDizadAdiv::LOADING_PAUSE, EventHandler<bool>::Of(this, "pause", [this](bool on) {
                         events.push_back(std::string("pause ") + (on ? "true" : "false"));
                     }));
        bus.AddEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT,
                     EventHandler<std::string>::Of(
                         this, "prompt", [this](std::string text) { events.push_back("prompt " + text); }));
    }
    // The exit hook and the event handlers capture this, so they must be gone before the fixture
    // is.
    ~DialogsTest() override {
        EventManager::DestroyInstance();
        StringMapManager::DestroyInstance();
        ResPackageManager::DestroyInstance();
        ClientServices::reset();
    }
    // Builds a panel only to release it, so the tests start from the state after a release. The
    // tick comes before the check because the release may need a frame to take effect.
    StartPanel* panelGone() {
        StartPanel::Build();
        StartPanel::ReleaseInstance();
        player.tick();
        EXPECT_EQ(StartPanel::Instance(), nullptr);
        return nullptr;
    }
    std::string shownText(StartPanel* p) const { return p->UpdateTipsText->text; }
    // Looks at each button's own active flag: confirm must be on and the other three off, so the
    // user has a single way out of the dialog.
    bool confirmOnly(StartPanel* p) const {
        return p->ConfirmButton->gameObject()->activeSelf() && !p->UpdateButton->gameObject()->activeSelf() &&
               !p->CancelButton->gameObject()->activeSelf() &&
               !p->OnlyUpdateButton->gameObject()->activeSelf();
    }
    // Creates the three things a repair removes: the version file and two folders, each holding
    // one file so that the folder exists.
    void packageData() {
        fs::path root = Utility::GameDataPath();
        fishtest::writeFile(root / "version.json", "{");
        fishtest::writeFile(root / "RsFls" / "a.qka", "bundle");
        fishtest::writeFile(root / "Update" / "p.lzp", "patch");
    }
    // True only if all three are present. False does not mean that all are gone, so the repair
    // test checks them one by one.
    bool packageDataThere() const {
        fs::path root = Utility::GameDataPath();
        return fs::exists(root / "version.json") && fs::exists(root / "RsFls") && fs::exists(root / "Update");
    }

    // The order of declaration matters: the player is made from the directory, and is destroyed
    // before it.
    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    engine::LogCapture log;
    int exits = 0;
    std::vector<std::string> events;
};

TEST_F(DialogsTest, ConnectFailureAsksOnTheStartPanelAndWaitsForConfirm) {
    // Both managers have their own ShowConnectFail, and the same expectations run against each.
    const std::pair<const char*, std::function<engine::Task<>()>> operations[] = {
        {"version check", [] { return ServerVersionManager::Instance().ShowConnectFail(); }},
        {"package updater", [] { return ResPackageManager::Instance().ShowConnectFail(); }},
    };
    for (auto& [name, show] : operations) {
        StartPanel* panel = StartPanel::Build();
        auto wait = show();
        EXPECT_TRUE(panel->IsOnDialog()) << name;
        EXPECT_EQ(shownText(panel), "网络连接失败") << name;
        // The dialog's text reaches the log as an error, under the dialog's name.
        EXPECT_EQ(panel->Dialog().name, "connect-fail") << name;
        // The capture is not cleared between the rounds, so the first round finds one line and the
        // second finds two.
        EXPECT_EQ(log.count(LogSeverity::Error, "update dialog connect-fail: 网络连接失败"),
                  std::string(name) == "version check" ? 1u : 2u)
            << name;
        EXPECT_TRUE(confirmOnly(panel)) << name;
        // A passing frame alone must not end the wait.
        player.tick();
        EXPECT_FALSE(wait.isCompleted()) << name << ": the wait lasts until confirm";
        // No tick follows the click, so the task has to complete within Click() itself.
        EXPECT_TRUE(panel->ConfirmButton->Click());
        EXPECT_TRUE(wait.isCompleted()) << name;
        EXPECT_FALSE(panel->IsOnDialog()) << name << ": closed on confirm";
        EXPECT_EQ(exits, 0);
        // Removes this round's panel, with a tick to let the destruction happen, so the next
        // Build() does not meet it.
        engine::Object::Destroy(panel->gameObject());
        player.tick();
    }
}

// With nobody to ask, the task ends at once and the game exits through the ClientServices hook,
// counted in exits.
TEST_F(DialogsTest, ConnectFailureWithoutAPanelQuits) {
    panelGone();
    auto wait = ResPackageManager::Instance().ShowConnectFail();
    EXPECT_TRUE(wait.isCompleted());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(
        log.count(
            LogSeverity::Error,
            "VersionManager Fatal Error, connect retry fail, and pop dialog fail, GLaunchSplash is null!"),
        1u);
}

TEST_F(DialogsTest, FullStorageDialogAndItsFallback) {
    StartPanel* panel = StartPanel::Build();
    auto wait = ResPackageManager::Instance().ShowDiskSpaceInsufficientPrompt();
    EXPECT_EQ(log.count(LogSeverity::Error, "手机存储空间不足，请清理后重试"), 1u);
    EXPECT_EQ(shownText(panel), "手机存储空间不足，请清理后重试");
    EXPECT_TRUE(confirmOnly(panel));
    EXPECT_FALSE(wait.isCompleted());
    panel->ConfirmButton->Click();
    panel->ConfirmButton->Click();  // a second confirm changes nothing
    EXPECT_TRUE(wait.isCompleted());
    // While a panel exists, the prompt does not use the loading-screen events.
    EXPECT_TRUE(events.empty());

    panelGone();
    auto fallback = ResPackageManager::Instance().ShowDiskSpaceInsufficientPrompt();
    EXPECT_TRUE(fallback.isCompleted()) << "no wait without a panel";
    // The pause comes before the prompt text, and the comparison fixes that order.
    EXPECT_EQ(events, (std::vector<std::string>{"pause true", "prompt 手机存储空间不足，请清理后重试"}));
}

TEST_F(DialogsTest, FailedUnpackingRestartsOnConfirm) {
    StartPanel* panel = StartPanel::Build();
    auto wait = ResPackageManager::Instance().ShowExtractPackagesFailedPrompt(3);
    EXPECT_EQ(log.count(LogSeverity::Error, "ExtractPackages failed, failedPackageCount=3"), 1u);
    EXPECT_EQ(shownText(panel), "本地资源导出失败，请重启客户端后重试");
    // This path is observed through the engine's quit flag, not through the ExitGame counter.
    EXPECT_FALSE(engine::Application::quitRequested());
    panel->ConfirmButton->Click();
    EXPECT_TRUE(engine::Application::quitRequested()) << "the restart ends this process";
    EXPECT_TRUE(wait.isCompleted());

    panelGone();
    // Leaves only the fallback's events for the comparison below.
    events.clear();
    auto fallback = ResPackageManager::Instance().ShowExtractPackagesFailedPrompt(2);
    EXPECT_TRUE(fallback.isCompleted());
    EXPECT_EQ(events,
              (std::vector<std::string>{"pause true", "prompt 本地资源导出失败，请重启客户端后重试"}));
}

// One task spans two dialogs: the first confirm deletes the data and opens the second dialog, and
// the second confirm quits and completes the task.
TEST_F(DialogsTest, DamagedVersionFileAtStartUpRepairsBetweenTwoDialogs) {
    packageData();
    StartPanel* panel = StartPanel::Build();
    auto wait = ResPackageManager::Instance().ShowVersionJsonInvalidPrompt();
    EXPECT_EQ(log.count(LogSeverity::Error, "version.json is empty or invalid."), 1u);
    EXPECT_EQ(shownText(panel), "检查到本地资源已损坏，准备启动修复流程...");
    EXPECT_TRUE(packageDataThere()) << "nothing is deleted before the first confirm";
    panel->ConfirmButton->Click();
    fs::path root = Utility::GameDataPath();
    EXPECT_FALSE(fs::exists(root / "version.json"));
    EXPECT_FALSE(fs::exists(root / "RsFls"));
    EXPECT_FALSE(fs::exists(root / "Update"));
    // The repair is selective: files elsewhere under the game data path stay.
    EXPECT_TRUE(fs::exists(root / "Config/GlobalText.txt"));
    EXPECT_TRUE(panel->IsOnDialog());
    EXPECT_EQ(shownText(panel), "修复完成，请您重启客户端");
    EXPECT_FALSE(wait.isCompleted());
    EXPECT_FALSE(engine::Application::quitRequested());
    panel->ConfirmButton->Click();
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_TRUE(wait.isCompleted());
}

// The deletion hangs on a confirm, so without a panel to give one the package data must stay
// untouched.
TEST_F(DialogsTest, DamagedVersionFileWithoutAPanelOnlyPausesTheLoadingScreen) {
    packageData();
    panelGone();
    auto wait = ResPackageManager::Instance().ShowVersionJsonInvalidPrompt();
    EXPECT_TRUE(wait.isCompleted());
    EXPECT_EQ(log.count(LogSeverity::Error,
                        "ShowVersionJsonInvalidPrompt: StartPanel is null, cannot show two-step repair UI."),
              1u);
    EXPECT_EQ(events,
              (std::vector<std::string>{"pause true", "prompt 检查到本地资源已损坏，准备启动修复流程..."}));
    EXPECT_TRUE(packageDataThere());
}

class RunningScriptsDialogsTest : public DialogsTest {
protected:
    RunningScriptsDialogsTest() {
        // The panel first: the root's privacy step would make a bare one otherwise.
        panel = StartPanel::Build();
        // The hook ignores both arguments and calls nothing back, so the root's start-up does not
        // get past this step.
        ClientServices::current().ShowPrivace = [](auto, auto) {};
        engine::GameObject::Create("root")->AddComponent<DOZuvora>();
        // The script below is plain text. The flag is static, so the destructor sets it back for
        // later tests.
        PackageDef::LuaEnc = false;
        fishtest::writeFile(fs::path(Utility::GameDataPath()) / "lua/Game.lua", R"(
            Game = {}
            LResModule = { calls = 0, fail = false }
            function LResModule.ShowVersionJsonDamagedThenRepairOnConfirm()
                LResModule.calls = LResModule.calls + 1
                if LResModule.fail then error("the repair script broke") end
            end
            function LResModule.Calls() return LResModule.calls end
            function LResModule.SetFail(v) LResModule.fail = v end
        )");
        // Init, some frames, then LuaStart. The start may take several frames, so the loop waits
        // at most 20 and leaves it to the test to assert the result.
        lua.Init();
        for (int i = 0; i < 5; ++i) player.tick();
        lua.LuaStart();
        for (int i = 0; i < 20 && !lua.bInitedLua(); ++i) player.tick();
    }
    ~RunningScriptsDialogsTest() override {
        LuaScriptManager::DestroyInstance();
        LuaFileUtils::Instance().Reset();
        PackageDef::LuaEnc = true;
    }
    StartPanel* panel = nullptr;
    // Member initialisers run before the constructor body, so the old host is gone before any
    // set-up begins. The reference is valid until the destructor calls DestroyInstance.
    LuaScriptManager& lua = []() -> LuaScriptManager& {
        LuaScriptManager::DestroyInstance();  // a fresh host, whatever ran before
        return LuaScriptManager::Instance();
    }();
};

TEST_F(RunningScriptsDialogsTest, DamagedVersionFileIsTheScriptsBusinessWhileTheyRun) {
    ASSERT_TRUE(lua.bInitedLua()) << lua.StartError();
    packageData();
    ASSERT_EQ(StartPanel::Instance(), panel);
    auto wait = ResPackageManager::Instance().ShowVersionJsonInvalidPrompt();
    EXPECT_TRUE(wait.isCompleted());
    EXPECT_EQ(lua.Invoke<int>("LResModule.Calls"), 1);
    EXPECT_FALSE(panel->IsOnDialog()) << "no built-in dialog";
    EXPECT_TRUE(packageDataThere()) << "nothing is deleted here";

    // A failing script hook hands over to the built-in dialogs.
    lua.Call("LResModule.SetFail", true);
    auto fallback = ResPackageManager::Instance().ShowVersionJsonInvalidPrompt();
    // The script raises its counter before it throws, so the failed call counts too: 1 + 1 = 2.
    EXPECT_EQ(lua.Invoke<int>("LResModule.Calls"), 2);
    EXPECT_EQ(log.count(LogSeverity::Error, "the repair script broke"), 1u);
    EXPECT_TRUE(panel->IsOnDialog());
    EXPECT_EQ(shownText(panel), "检查到本地资源已损坏，准备启动修复流程...");
    EXPECT_FALSE(fallback.isCompleted());
    // One click for each of the two built-in dialogs: the first repairs, the second ends the wait.
    panel->ConfirmButton->Click();
    panel->ConfirmButton->Click();
    EXPECT_TRUE(fallback.isCompleted());
}

// The panel shows one dialog at a time. Opening a second one cancels the first task, but only on
// the next tick, and the confirm then belongs to the second task alone.
TEST_F(DialogsTest, AWaitWhoseDialogWasReplacedEndsAsCancelled) {
    StartPanel* panel = StartPanel::Build();
    auto first = ResPackageManager::Instance().ShowDiskSpaceInsufficientPrompt();
    auto second = ResPackageManager::Instance().ShowExtractPackagesFailedPrompt(1);
    EXPECT_FALSE(first.isCompleted()) << "ended at the next turn, not inside the second dialog's opening";
    player.tick();
    EXPECT_TRUE(first.isCanceled());
    EXPECT_FALSE(second.isCompleted());
    panel->ConfirmButton->Click();
    EXPECT_TRUE(second.isCompleted());
    EXPECT_FALSE(second.isFaulted());
}

}  // namespace
}  // namespace ROZazuvi
