// The package operations as scripts call them on a real Lua state with the program's bindings:
// defaults, absent callbacks, the callbacks' values, and the rules of the completion step.
#include <gtest/gtest.h>

#include "engine/lua/LuaState.h"
#include "tests/lua/LuaTestSupport.h"
#include "tests/update/PackageFixture.h"

namespace ROZazuvi::dltest {
namespace {

using engine::LogSeverity;

class PackageScripts : public PackageFixture {
protected:
    PackageScripts() {
        luatest::prepareState(lua);
        lua.DoString(R"(
            log = {}
            function rec(v) log[#log + 1] = tostring(v) end
            function completed(ok) rec("done " .. tostring(ok)) end
            function started() rec("start") end
            function progressed(p)
                local text = string.format("%.1f", p)
                if (math.abs(p - 0.8) < 1e-6 or p == 1) and log[#log] ~= text then rec(text) end
            end
            mgr = ResPackageManager.Instance
        )");
    }
    std::string eval(const std::string& code) { return lua.Invoke<std::string>("eval", code); }
    std::string trail() { return eval("table.concat(log, ' ')"); }
    bool waitFor(const std::string& code) {
        return pumpUntil([&] { return eval(code) == "true"; });
    }
    // Fish at 1.0.0.0 offered as the full archive of 1.0.0.2.
    void layOutFish(bool isLocal) {
        auto built = build("Fish", "1.0.0.2", folderOf("fish", {{"Fish/f.txt", "fish"}}));
        serve();
        auto& r = record("Fish", "1.0.0.0", "1.0.0.2", isLocal);
        r.Size = static_cast<uint32_t>(built.full.size);
        r.Crc = built.full.crc;
    }

    engine::lua::LuaState lua;
};

TEST_F(PackageScripts, QueriesAndImmediateCompletions) {
    record("MainRes", "1.0.2.5", "1.0.2.5");
    record("X", "0.0.0.0");
    EXPECT_EQ(eval("mgr:GetResVersion()"), "MainRes:1.0.2.5,X:0.0.0.0");
    EXPECT_EQ(eval("mgr:IsPackageExists('MainRes'), mgr:IsPackageExists('X'), mgr:IsPackageExists('nope')"),
              "true,false,false");
    EXPECT_EQ(eval("mgr:PackageHasUpdate('MainRes'), mgr:GetPackageUpdateSize('MainRes')"), "false,0");
    EXPECT_EQ(eval("ResPackageManager.AppVersion"), ResPackageManager::AppVersion());
    // Nothing to fetch: progress 1 and then true, within the call, with or without the optional ones.
    lua.DoString("mgr:GXPackage('MainRes', completed, started, rec)");
    EXPECT_EQ(trail(), "1.0 done true");
    lua.DoString("log = {} mgr:XZPackage('X', completed)");
    EXPECT_EQ(trail(), "done true");
    // An absent completion callback is not called.
    EXPECT_EQ(eval("pcall(mgr.GXPackage, mgr, 'MainRes', nil)"), "true");
    EXPECT_EQ(eval("pcall(mgr.StopUpdate, mgr)"), "true");
    EXPECT_EQ(eval("pcall(mgr.StopUpdate, mgr, true)"), "true");
}

TEST_F(PackageScripts, AServerPackageLoadsItsAudioBeforeItReportsCompletion) {
    struct Case {
        std::string name;
        bool isLocal;
        bool audioFails;
        std::string trail;
        std::vector<std::string> audio;
    };
    const std::vector<Case> cases = {
        {"from the server", false, false, "start 0.8 1.0 audio done true", {"Fish"}},
        {"one of the application's own", true, false, "start 0.8 1.0 done true", {}},
        {"audio loading fails", false, true, "start 0.8 1.0 done true", {"Fish"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data("Fish"));
        layOutFish(c.isLocal);
        log.clear();
        std::vector<std::string> audio;
        ResourceManager::services().LoadCRIPackage = [&](const std::string& p, std::function<void()> loaded) {
            audio.push_back(p);
            if (c.audioFails) throw std::runtime_error("no audio archive");
            lua.DoString("rec('audio')");
            loaded();
        };
        lua.DoString("log = {} mgr:XZPackage('Fish', completed, started, progressed)");
        ASSERT_TRUE(waitFor("#log > 0 and log[#log]:find('done') ~= nil"));
        EXPECT_EQ(trail(), c.trail);
        EXPECT_EQ(audio, c.audio);
        EXPECT_EQ(log.count(LogSeverity::Error, "no audio archive"), c.audioFails ? 1u : 0u);
        EXPECT_EQ(eval("mgr:IsPackageExists('Fish'), mgr:GetResVersion()"), "true,Fish:1.0.0.2");
    }
}

TEST_F(PackageScripts, StopUpdateOfTheForegroundEndsAQuietUpdateButNotItsTransfer) {
    layOutFish(true);
    const std::string url = "/android/Fish/1.0.0.2/udt.lzp";
    server->setFault(url, {.stallAfter = 100});
    lua.DoString("mgr:XZPackage('Fish', completed, started, nil, true, 100)");
    ASSERT_TRUE(pumpUntil([&] { return server->hits() > 0; }));
    lua.DoString("mgr:StopUpdate(false)");
    ASSERT_TRUE(waitFor("log[#log] == 'done false'"));
    EXPECT_EQ(trail(), "start done false");
    // The quiet transfer was not stopped: it is still the download client's.
    ASSERT_NE(XZManager::Instance().Client(), nullptr);
    EXPECT_TRUE(XZManager::Instance().Client()->IsQuieting());
    server->releaseStalls();
    XZManager::Instance().StopAsyncXZ(true);
}

}  // namespace
}  // namespace ROZazuvi::dltest
