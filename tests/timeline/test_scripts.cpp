// Idle timelines as scripts use them: a timeline file put on an object, started, steered and disposed
// of from Lua; and the rules of the file loader.
#include <gtest/gtest.h>

#include "client/core/helpers/Utility.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"
#include "tests/support/Scratch.h"

namespace {

namespace fs = std::filesystem;

class TimelineScripts : public ::testing::Test {
protected:
    TimelineScripts() {
        lua.OpenLibs();
        lua.Bind();
        lua.DoString(R"lua(
            function run(code)
                local t = table.pack(pcall(assert(load(code, "=test"))))
                if not t[1] then return "error: " .. tostring(t[2]) end
                local out = {}
                for i = 2, t.n do out[#out + 1] = tostring(t[i]) end
                return table.concat(out, ",")
            end
        )lua");
        fishtest::writeFile(ROZazuvi::Utility::GameDataPath() + "timeline/idle.json",
                            R"({"durationMode": "fixedLength", "fixedDuration": 4, "tracks": []})");
    }
    std::string run(const std::string& code) { return lua.Invoke<std::string>("run", code); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }

    fishtest::ScratchDir dir{"fish-timeline-lua"};
    engine::Player player{fishtest::playerIn(dir, 0.25)};
    engine::lua::LuaState lua;
};

TEST_F(TimelineScripts, AScriptPlaysAnIdleTimelineFromAFile) {
    EXPECT_EQ(run(R"(
        fish = GameObject.New("fish")
        local director = fish:AddComponent(PlayableDirector)
        director.playableAsset = TimelineAsset.Load("timeline/idle.json")
        director.extrapolationMode = DirectorWrapMode.Loop
        idle = fish:AddComponent(TimelineIdleManager)
        idle.id = "fish_1"
        idle:Play()
        return director.playableAsset.name, director.playableAsset.duration, idle.director == director,
               director.timeUpdateMode == DirectorUpdateMode.UnscaledGameTime, director.state == PlayState.Playing,
               idle.camera, TimelineIdleManager.ActiveTimelineIdleIdsCsv)"),
              "idle,4.0,true,true,false,nil,");
    frames(3);
    EXPECT_EQ(run(R"(return idle.director.state == PlayState.Playing, idle.director.time,
                           TimelineIdleManager.ActiveTimelineIdleIdsCsv)"),
              "true,0.5,fish_1");
    EXPECT_EQ(run(R"(
        idle:PauseTimeline()
        local paused = idle.isPaused
        idle:SetPlaybackSpeed(2)
        idle:ResumeTimeline()
        idle:JumpTo(3.5)
        return paused, idle.isPaused, TimelineIdleManager.ActiveTimelineIdleIdsCsv)"),
              "true,false,");
    frames(2);  // 3.5 + 2 * 0.25 * 2 wraps around 4
    EXPECT_EQ(run("return idle.director.time"), "0.5");
}

TEST_F(TimelineScripts, PlayTakesAnOptionalStartAndNothingMore) {
    EXPECT_EQ(run(R"(
        local fish = GameObject.New("fish")
        fish:AddComponent(PlayableDirector).playableAsset = TimelineAsset.Load("timeline/idle.json")
        idle = fish:AddComponent(TimelineIdleManager)
        idle:Play(-1)
        return idle.director.state == PlayState.Playing)"),
              "true");
    EXPECT_NE(run("idle:Play(1, 2)").find("wrong number of arguments"), std::string::npos);
    EXPECT_NE(run("idle:JumpTo()").find("wrong number of arguments"), std::string::npos);
}

TEST_F(TimelineScripts, TheCameraIsKeptForOthersAndTheTableIsDisposedAsAMethod) {
    EXPECT_EQ(run(R"(
        local fish = GameObject.New("fish")
        local idle = fish:AddComponent(TimelineIdleManager)
        local camera = GameObject.New("cam"):AddComponent(Camera)
        idle.camera = camera
        local same = idle.camera == camera
        local seen
        idle:SetLuaTable({ Dispose = function(self) seen = self.tag end, tag = "mine" })
        idle:LuaDispose()
        idle:SetLuaTable({ Dispose = function() error("dispose failed") end })
        local ok, err = pcall(idle.LuaDispose, idle)
        return same, seen, ok, tostring(err):find("dispose failed") ~= nil)"),
              "true,mine,false,true");
}

struct LoadCase {
    const char* name;
    std::string path;
    const char* error;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class TimelineLoad : public TimelineScripts, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(TimelineLoad, RefusesAndSaysWhy) {
    fishtest::writeFile(ROZazuvi::Utility::GameDataPath() + "timeline/broken.json", "{\"tracks\": 3}");
    fishtest::writeFile(dir.path / "outside.json", R"({"tracks": []})");
    engine::LogCapture cap;
    EXPECT_EQ(run("return TimelineAsset.Load('" + GetParam().path + "')"), "nil");
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, GetParam().error), 1u) << GetParam().path;
}

const LoadCase kLoadCases[] = {
    {"Missing", "timeline/none.json", "no such file"},
    {"Broken", "timeline/broken.json", "tracks: not a list"},
    {"UpAndOut", "../outside.json", "not a path inside the game data"},
    {"UpInTheMiddle", "timeline/../../outside.json", "not a path inside the game data"},
    {"Absolute", "/etc/hostname", "not a path inside the game data"},
    {"Empty", "", "not a path inside the game data"},
    {"TheFolderItself", ".", "not a path inside the game data"},
};
TEST_F(TimelineScripts, ALinkThatLeadsOutOfTheGameDataIsRefused) {
    fishtest::writeFile(dir.path / "outside.json", R"({"tracks": []})");
    fs::create_symlink(dir.path / "outside.json", ROZazuvi::Utility::GameDataPath() + "timeline/link.json");
    engine::LogCapture cap;
    EXPECT_EQ(run("return TimelineAsset.Load('timeline/link.json')"), "nil");
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "not a path inside the game data"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimelineLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
