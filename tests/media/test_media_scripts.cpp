// The media services as scripts use them: package loads that report to Lua functions, on-demand cue
// sheets, and web pages framed by a rectangle or four numbers.
#include <gtest/gtest.h>

#include <string>

#include "client/core/data/ExcelManager.h"
#include "client/core/data/ExcelUtils.h"
#include "client/services/media/CriAudioCtrl.h"
#include "client/services/media/QKUVideoManager.h"
#include "client/services/media/WViewManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/device/Input.h"
#include "engine/lua/LuaState.h"
#include "engine/render/RenderTexturePool.h"
#include "platform/AudioMiddleware.h"
#include "platform/WebView.h"
#include "support.h"
#include "tests/lua/LuaTestSupport.h"

namespace {

using platform::AudioMiddleware;
using ROZazuvi::CriAudioCtrl;
using ROZazuvi::ExcelManager;
using ROZazuvi::ExcelUtils;

// Fixture for the script tests. Construction order matters: `player` is built from `dir`, and the
// destructor body resets the shared services while the player and the Lua state still exist, since
// members are destroyed after it.
class MediaScripts : public ::testing::Test {
protected:
    mediatest::ScratchDir dir;
    engine::Player player{mediatest::playerIn(dir)};
    engine::lua::LuaState lua;

    // Clears the shared state before the Lua state is prepared, so scripts start without the
    // tables or middleware of an earlier test.
    MediaScripts() {
        reset();
        luatest::prepareState(lua);
    }
    ~MediaScripts() override { reset(); }
    // These services are static and outlive a fixture, so the reset runs at both ends of a test:
    // one test's config tables, cue sheets and archives must not show up in the next.
    static void reset() {
        ExcelManager::DestroyInstance();
        ExcelUtils::ResetCache();
        AudioMiddleware::reset();
    }
    // Several results come back as one string joined by commas, such as "1,true,true,false", so a
    // single comparison can check them together.
    std::string eval(const std::string& code) { return lua.Invoke<std::string>("eval", code); }
    // Joins the recorded calls with spaces, in call order. The list keeps growing through a test,
    // so later expectations repeat the earlier entries.
    std::string trail() { return lua.Invoke<std::string>("trail"); }
    void gameData(const std::string& rel, const std::string& text) {
        mediatest::writeFile(dir.path / "data/zevizorerazad" / rel, text);
    }
    // The middleware up with the main archive bound, and a package "Hall" with one archive.
    void audioStarted() {
        // The config and archive files have to be on disk before LoadCRI runs below. ASSERT_TRUE
        // needs a void function, and a failure there leaves this helper, not the test that called
        // it.
        gameData("Config/CRIConfig.txt", "ACFFile=Game.acf\nDSPBusSetting=DspBusSetting_0\n");
        gameData("Config/CRICPK.txt", mediatest::kCpkHeader +
                                          "1\tmain\tmain.cpk\t1\tMainRes\n"
                                          "2\thall\thall.cpk\t2\tHall\n");
        // The last column ties a cue sheet to a package: HallFx belongs to Hall, so finding it
        // shows that Hall was loaded, while BossFish_Dragon belongs to the main package and can be
        // asked for straight away.
        gameData("Config/CRICueSheet.txt", mediatest::kCueHeader +
                                               "1\tx\tBGM\tbgm.acb\tbgm.awb\tMainRes\n"
                                               "2\tx\tBossFish_Dragon\tdragon.acb\tdragon.awb\tMainRes\n"
                                               "3\tx\tHallFx\thall.acb\thall.awb\tHall\n");
        gameData("VcRs/main.cpk", "main");
        gameData("VcRs/hall.cpk", "hall");
        // The tagged object with the initializer component is set up before LoadCRI is called.
        auto* init = engine::GameObject::Create("CriLibInit");
        init->setTag("CRILibInit");
        init->AddComponent<platform::AudioMiddlewareInitializer>();
        ASSERT_TRUE(CriAudioCtrl::Instance()->LoadCRI());
        // LoadCRI returning true is not yet the end of the start-up: the test lets a little game
        // time pass before it expects the middleware to be initialized.
        mediatest::advance(player, 0.1);
        ASSERT_TRUE(AudioMiddleware::initialized());
    }
    // Counts visible views, not existing ones, so a page that is hidden but still present does not
    // count. The cast holds because the search asked for WebView components.
    static int shownPages() {
        int n = 0;
        for (auto* c : engine::GameObject::FindObjectsOfType(engine::ComponentType::of<platform::WebView>()))
            n += static_cast<platform::WebView*>(c)->visible() ? 1 : 0;
        return n;
    }
};

TEST_F(MediaScripts, PackageLoadsReportToLuaFunctionsEvenWhenOneFails) {
    audioStarted();
    engine::LogCapture cap;
    // The first call starts the binding and its function has to wait. The next two arrive before
    // any time passes. `pcall` gets the method as a plain value, so `audio` is handed over
    // explicitly as its self argument.
    lua.DoString(R"(
        local audio = CriAudioCtrl.Instance
        first = audio:LoadCRIPackage("Hall", note("first"))
        third = audio:LoadCRIPackage("Hall", note("third"))
        ok, err = pcall(audio.LoadCRIPackage, audio, "Hall", function() error("listener broke") end)
    )");
    // Asked again while binding, later callers hear at once, within their own call: a failing
    // function raises to the script that made the call.
    EXPECT_EQ(trail(), "third");
    // Both calls must have returned true: `and` yields its second operand when the first is
    // truthy, and that operand has to print as "true".
    EXPECT_EQ(eval("first and third"), "true");
    EXPECT_EQ(eval("ok"), "false");
    EXPECT_NE(eval("err").find("listener broke"), std::string::npos);
    // Once time passes the binding finishes and the waiting function runs, so the first caller is
    // heard after the third.
    mediatest::advance(player, 0.1);
    EXPECT_EQ(trail(), "third first");
    EXPECT_TRUE(AudioMiddleware::findCueSheet("HallFx").has_value());

    // A failing function called when a load has finished is logged, and the load still counts.
    lua.DoString(
        R"(CriAudioCtrl.Instance:LoadCRIPackage("Arena", function() error("late listener broke") end))");
    // "Arena" is in none of the config rows, so there is nothing to wait for: its function runs
    // within the call, without an advance. Here the error is logged, whereas the pcall on Hall
    // above received it.
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "late listener broke"), 1u);
    // A second request still reports, which shows that the failing listener did not leave the
    // package half loaded.
    lua.DoString(R"(CriAudioCtrl.Instance:LoadCRIPackage("Arena", note("arena")))");
    EXPECT_EQ(trail(), "third first arena");
}

TEST_F(MediaScripts, OnDemandCueSheetsByUseFromLua) {
    audioStarted();
    // Two loads and one unload leave one user, so the sheet must stay.
    lua.DoString(R"(
        local audio = CriAudioCtrl.Instance
        audio:LoadCueSheet("BossFish_Dragon")
        audio:LoadCueSheet("BossFish_Dragon")
        audio:UnloadCueSheet("BossFish_Dragon")
    )");
    // The second load only adds a user; the sheet is handed to the middleware once.
    EXPECT_EQ(AudioMiddleware::addCount("BossFish_Dragon"), 1);
    // Enough time for a wrongly triggered removal to take effect before the sheet is looked up.
    mediatest::advance(player, 1.2);
    EXPECT_TRUE(AudioMiddleware::findCueSheet("BossFish_Dragon").has_value());
    // This unload matches the second load and brings the users to zero, after which the sheet
    // goes.
    lua.DoString(R"(CriAudioCtrl.Instance:UnloadCueSheet("BossFish_Dragon"))");
    mediatest::advance(player, 1.2);
    EXPECT_FALSE(AudioMiddleware::findCueSheet("BossFish_Dragon").has_value());
}

TEST_F(MediaScripts, AScriptPlaysAClipOnItsGraphAndHearsEveryEvent) {
    // Two players have the ids 0 and 1. The highest free one is handed out, hence the id 1
    // expected below.
    ROZazuvi::QKUVideoManager::CreateWithPlayers(2);
    gameData("RsFls/video/intro.json",
             R"({"name": "intro", "width": 64, "height": 32, "length": 0.2, "frameRate": 25})");
    // `names` inverts the enum table so that events can be recorded by name. The mixed-case path
    // has to find the lower-case file, and the delay of 0.1 keeps the video from opening at once.
    lua.DoString(R"lua(
        local m = QKUVideoManager.Instance
        names = {}
        for name, value in pairs(VideoEventType) do names[value] = name end
        graph = GGraph.New()
        graph.width, graph.height = 64, 32
        id = m:GetUnuseID()
        m:SetupPlayer(id, false, true, false)
        m:OpenVideo(id, graph, "Video/Intro.json", function(event, text)
            calls[#calls + 1] = names[event] .. (text ~= "" and ("(" .. text .. ")") or "")
            if event == VideoEventType.Started then
                calls[#calls + 1] = string.format("%dx%d", graph.texture.width, graph.texture.height)
            end
        end, 0.1)
    )lua");
    // Checked before any time passes: the graph already has its texture and is visible while the
    // delay is still running.
    EXPECT_EQ(
        eval("id, graph.visible, graph.texture ~= nil, IsNull(QKUVideoManager.Instance:GetPlayerByID(id))"),
        "1,true,true,false");
    EXPECT_EQ(eval("VideoEventType.Started, VideoEventType.End, VideoEventType.Loop, VideoEventType.Error"),
              "0,1,2,3");
    mediatest::advance(player, 0.2);
    EXPECT_EQ(trail(), "Started 64x32");
    // The 0.2 second clip is over by now. The first End is the clip's own, the second comes from
    // the stop that frees the player.
    mediatest::advance(player, 0.3);
    EXPECT_EQ(trail(), "Started 64x32 End End");
    // The player is free again and the graph has lost its texture, so the pool must have got it
    // back.
    EXPECT_EQ(eval("QKUVideoManager.Instance:GetUnuseID(), graph.visible, graph.texture"), "1,false,nil");
    EXPECT_EQ(engine::RenderTexturePool::inUseCount(), 0u);

    // A failing callback is logged with the script's traceback; the video goes on to its end.
    engine::LogCapture cap;
    // Uses player 0 with the graph that was just released. Raising on Started and recording the
    // other events shows that one failed call does not cut off later ones.
    lua.DoString(R"lua(
        QKUVideoManager.Instance:OpenVideo(0, graph, "video/intro.json", function(event)
            if event == VideoEventType.Started then error("callback broke") end
            calls[#calls + 1] = "after " .. names[event]
        end, 0)
    )lua");
    mediatest::advance(player, 0.5);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "callback broke"), 1u);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "stack traceback"), 1u);
    EXPECT_EQ(trail(), "Started 64x32 End End after End after End");
}

// Runs each faulty call through a Lua helper that returns the error text, then checks that no
// player was taken and no texture rented.
TEST_F(MediaScripts, BadVideoRequestsRaiseScriptErrorsAndChangeNothing) {
    ROZazuvi::QKUVideoManager::CreateWithPlayers(2);
    struct Case {
        const char* code;
        const char* error;
    };
    // In Lua `0/0` is NaN, which no range comparison accepts. The last row leaves the delay out,
    // so the argument check itself has to raise and name the method.
    const Case cases[] = {
        {"m:SetupPlayer(2, true, true, true)", "QKUVideoManager.SetupPlayer: player id 2 is outside 0..1"},
        {"m:OpenVideo(-1, GGraph.New(), 'a.json', nil, 0)",
         "QKUVideoManager.OpenVideo: player id -1 is outside 0..1"},
        {"m:StopPlayback(5)", "QKUVideoManager.StopPlayback: player id 5 is outside 0..1"},
        {"m:GetPlayerByID(2)", "QKUVideoManager.GetPlayerByID: player id 2 is outside 0..1"},
        {"m:OpenVideo(0, GGraph.New(), 'a.json', nil, 0/0)", "the delay must be a finite number"},
        {"m:ChangeVolume(0/0)", "the volume must be a number from 0 to 1"},
        {"m:OpenVideo(0, GGraph.New(), 'a.json', nil)", "OpenVideo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string error =
            lua.Invoke<std::string>("errorOf", std::string("local m = QKUVideoManager.Instance ") + c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // Still 1, the highest of the two ids: none of the refused OpenVideo calls took a player.
    EXPECT_EQ(eval("QKUVideoManager.Instance:GetUnuseID()"), "1");
    EXPECT_EQ(engine::RenderTexturePool::inUseCount(), 0u);
}

TEST_F(MediaScripts, WebPagesFramedByARectangleOrFourNumbers) {
    lua.DoString(R"(
        local web = WViewManager.Instance
        web:LoadAndSetFrame("https://example.org/a", Rect.New(10, 20, 300, 200))
    )");
    // Falls back to an empty rectangle, so a comparison with a real frame fails if no page is
    // visible.
    auto frameOfShown = [] {
        for (auto* c : engine::GameObject::FindObjectsOfType(engine::ComponentType::of<platform::WebView>()))
            if (auto* v = static_cast<platform::WebView*>(c); v->visible()) return v->frame();
        return engine::Rect{};
    };
    EXPECT_EQ(frameOfShown(), (engine::Rect{10, 20, 300, 200}));
    lua.DoString(R"(WViewManager.Instance:LoadAndSetFrame("https://example.org/b", 1, 2, 3, 4))");
    // The count follows a tick; by then the second page must have replaced the first instead of
    // lying over it.
    player.tick();
    EXPECT_EQ(shownPages(), 1);
    EXPECT_EQ(frameOfShown(), (engine::Rect{1, 2, 3, 4}));
    // Omitted sizes default to zero, and the value is a float, which Lua prints with ".0".
    EXPECT_EQ(eval("Rect.New(1, 2).width"), "0.0");

    // A full-screen page from Lua closes on the back key; a framed one does not.
    lua.DoString(R"(WViewManager.Instance:LoadFullScreen("https://example.org/full"))");
    // The tap is injected first and the tick after it makes it current input, so HandleBackPress
    // can see it. The page is counted after one more tick.
    engine::Input::injectKeyTap(engine::KeyCode::Escape);
    player.tick();
    EXPECT_TRUE(Fishing::WView::WViewManager::Instance()->HandleBackPress());
    player.tick();
    EXPECT_EQ(shownPages(), 0);

    // Load and Close run in one chunk with no tick between them, so closing must also work on a
    // page that has only just been requested.
    lua.DoString(
        R"(WViewManager.Instance:LoadFullScreen("https://example.org/again"); WViewManager.Instance:Close())");
    player.tick();
    EXPECT_EQ(shownPages(), 0);
}

}  // namespace
