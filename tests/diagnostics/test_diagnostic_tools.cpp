// The debugging behaviours: the frame-rate switch as scripts use it, the log-to-file shell, and the
// life-cycle and position tracer.
#include <gtest/gtest.h>

#include "client/core/log/DIDid.h"
#include "diagnostics/tools/DIDidToFile.h"
#include "diagnostics/tools/FPSDebug.h"
#include "diagnostics/tools/MonoLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaState.h"

namespace {

using engine::LogSeverity;

struct Tools : ::testing::Test {
    engine::Player player{engine::Player::Options::fixed(1.0 / 30)};
    engine::LogCapture log;
};

TEST_F(Tools, FpsSwitchFollowsTheFirstChildFromLuaEvenWhileItsObjectIsInactive) {
    engine::lua::LuaState lua;
    lua.OpenLibs();
    lua.Bind();
    auto* host = engine::GameObject::Create("fps");
    auto* display = engine::GameObject::Create("display");
    display->transform()->SetParent(host->transform());
    engine::GameObject::Create("second")->transform()->SetParent(host->transform());
    auto* fps = host->AddComponent<ROZazuvi::FPSDebug>();
    auto* bare = engine::GameObject::Create("bare")->AddComponent<ROZazuvi::FPSDebug>();
    lua.DoString("function hold(a, b) fps, bare = a, b end");
    lua.Call("hold", fps, bare);

    lua.DoString("function read() return fps.isShowFps end");
    EXPECT_TRUE(lua.Invoke<bool>("read"));
    lua.DoString("fps.isShowFps = false");
    EXPECT_FALSE(display->activeSelf());
    host->SetActive(false);
    EXPECT_FALSE(lua.Invoke<bool>("read"));
    lua.DoString("fps.isShowFps = true; fps.isShowFps = true");
    EXPECT_TRUE(display->activeSelf());
    EXPECT_FALSE(display->activeInHierarchy());
    EXPECT_TRUE(lua.Invoke<bool>("read"));
    lua.DoString("function same() return fps == fps, fps == bare end");
    lua.DoString("s1, s2 = same()");
    lua.DoString("function s() return s1 end function d() return s2 end");
    EXPECT_TRUE(lua.Invoke<bool>("s"));
    EXPECT_FALSE(lua.Invoke<bool>("d"));

    // Without a child: false, and a write changes nothing but one warning naming the object.
    lua.DoString("function readBare() return bare.isShowFps end");
    EXPECT_FALSE(lua.Invoke<bool>("readBare"));
    lua.DoString("bare.isShowFps = true");
    EXPECT_EQ(log.count(LogSeverity::Warning, "\"bare\""), 1u);
}

TEST_F(Tools, LogToFileShellLeavesSubscribersAndInstanceAlone) {
    const auto before = engine::Debug::messageHandlerCount();
    auto* go = engine::GameObject::Create("tofile");
    auto* shell = go->AddComponent<ROZazuvi::DIDidToFile>();
    ROZazuvi::DIDidToFile::EnsureStarted(go);
    shell->TryInit();
    shell->HandleLog("x", "", engine::LogType::Error);
    player.tick();
    EXPECT_FALSE(shell->registered());
    engine::Object::DestroyImmediate(go);
    EXPECT_EQ(engine::Debug::messageHandlerCount(), before);
    EXPECT_EQ(ROZazuvi::DIDidToFile::Instance(), nullptr);
    EXPECT_EQ(ROZazuvi::DIDidToFile::MaxPopupChars, 1800);
    EXPECT_EQ(ROZazuvi::DIDidToFile::MaxQueue, 1);
}

TEST_F(Tools, TracerLogsLifeCycleAndOnlyRealMoves) {
    auto* go = engine::GameObject::Create("mover");
    auto* trace = go->AddComponent<ROZazuvi::MonoLog>();
    EXPECT_EQ(
        log.count(LogSeverity::Error, "mover --> Awake , ID : " + std::to_string(trace->GetInstanceID()) +
                                          "\nlocalPosition : (0.00, 0.00, 0.00)\nmover"),
        1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "mover --> OnEnable"), 1u);
    player.tick();
    EXPECT_EQ(log.count(LogSeverity::Error, "mover --> Start"), 1u);

    trace->showPositionLog = true;
    struct Move {
        float dx;
        std::size_t lines;
    } moves[] = {{0.0f, 0}, {0.000001f, 0}, {0.001f, 1}, {0.5f, 1}};
    for (const auto& m : moves) {
        const auto before = log.count(LogSeverity::Error, "localPosition Changed");
        auto p = go->transform()->localPosition();
        p.x += m.dx;
        go->transform()->setLocalPosition(p);
        player.tick();
        EXPECT_EQ(log.count(LogSeverity::Error, "localPosition Changed") - before, m.lines) << m.dx;
    }
    EXPECT_EQ(
        log.count(
            LogSeverity::Error,
            "mover localPosition Changed -----------------------------Update-------------------------------"
            "(0.00, 0.00, 0.00)-->(0.00, 0.00, 0.00)"),
        1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "(0.00, 0.00, 0.00)-->(0.50, 0.00, 0.00)"), 1u);
    trace->setEnabled(false);
    EXPECT_EQ(log.count(LogSeverity::Error, "mover --> OnDisable"), 1u);
    engine::Object::DestroyImmediate(go);
    EXPECT_EQ(log.count(LogSeverity::Error, "mover --> OnDestroy"), 1u);
}

}  // namespace
