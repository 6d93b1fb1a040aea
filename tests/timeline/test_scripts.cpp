// Idle timelines as scripts use them: a timeline file put on an object, started, steered and disposed
// of from Lua; and the rules of the file loader.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/core/script_support.h"

namespace {

namespace fs = std::filesystem;

// Drives idle timelines from Lua chunks and compares the text that run() returns, with results
// joined by commas. The fixture writes an empty four-second timeline into the game data, which the
// scripts load by relative path. Variables set without "local" survive from one run() to the next,
// which is how later chunks reach the idle and the director after frames() has moved time on. The
// load tests build on the same fixture and check the nil result together with the logged error.
class TimelineScripts : public fishtest::CoreScriptTest {
protected:
    TimelineScripts() {
        fishtest::writeFile(gameData() / "timeline/idle.json",
                            R"({"durationMode": "fixedLength", "fixedDuration": 4, "tracks": []})");
    }
};

// Play() without an argument does not start the director within the same chunk: the state is not
// yet Playing and the list of active ids is empty. Both have changed after the frames that follow.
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
    // A frame is 0.02 s long and three of them give 0.04, so one of the three adds no time.
    frames(3);
    EXPECT_EQ(
        run(R"(return idle.director.state == PlayState.Playing, string.format("%.2f", idle.director.time),
                           TimelineIdleManager.ActiveTimelineIdleIdsCsv)"),
        "true,0.04,fish_1");
    // Speed and time are changed around a pause. By the end of the chunk the idle is no longer
    // paused, yet its id is missing from the active list.
    EXPECT_EQ(run(R"(
        idle:PauseTimeline()
        local paused = idle.isPaused
        idle:SetPlaybackSpeed(2)
        idle:ResumeTimeline()
        idle:JumpTo(3.98)
        return paused, idle.isPaused, TimelineIdleManager.ActiveTimelineIdleIdsCsv)"),
              "true,false,");
    // Doubled speed makes each frame worth 0.04 s: 3.98 + 0.08 = 4.06, which is 0.06 in the next
    // round of the four-second loop.
    frames(2);  // 3.98 + 2 * 0.02 * 2 wraps around 4
    EXPECT_EQ(run("return string.format('%.2f', idle.director.time)"), "0.06");
}

TEST_F(TimelineScripts, PlayTakesAnOptionalStartAndNothingMore) {
    // With -1 the director is already playing when this chunk returns, unlike after the plain
    // Play() in the test above.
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
    // The first Dispose reads self.tag, so "mine" comes back only if the table itself is passed as
    // the first argument. The second one raises, and the error has to travel out of LuaDispose to
    // the script's pcall.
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

TEST_F(TimelineScripts, NonNumbersAndValuesOutsideTheEnumerationsAreRefusedByName) {
    run(R"(
        fish = GameObject.New("fish")
        director = fish:AddComponent(PlayableDirector)
        director.playableAsset = TimelineAsset.Load("timeline/idle.json")
        director.extrapolationMode = DirectorWrapMode.Loop
        idle = fish:AddComponent(TimelineIdleManager)
        idle:Play()
    )");
    frames(2);
    struct Case {
        const char* code;
        const char* error;
    };
    // Rows with 0/0 end at "got" because the printed form of NaN, including its sign, differs
    // between platforms. The infinities have a stable text and can be matched further.
    const Case cases[] = {
        {"idle:JumpTo(0/0)", "TimelineIdleManager.JumpTo: a finite number expected, got"},
        {"idle:JumpTo(1/0)", "TimelineIdleManager.JumpTo: a finite number expected, got inf"},
        {"idle:Play(-1/0)", "TimelineIdleManager.Play: a finite number expected, got -inf"},
        {"idle:SetPlaybackSpeed(1/0)", "TimelineIdleManager.SetPlaybackSpeed: a finite number expected"},
        {"director.time = 0/0", "PlayableDirector.time: a finite number expected, got"},
        {"director.extrapolationMode = 7", "PlayableDirector.extrapolationMode: 7 is not one of its values"},
        {"director.timeUpdateMode = -1", "PlayableDirector.timeUpdateMode: -1 is not one of its values"},
    };
    // The run() inside the message is evaluated on failure alone, so a passing case executes its
    // code once.
    for (const Case& c : cases)
        EXPECT_NE(run(c.code).find(c.error), std::string::npos) << c.code << ": " << run(c.code);
    frames(2);
    // NaN is unequal to itself and infinity is not below 4, so the first result shows that no
    // refused number reached the clock, even after two more frames.
    EXPECT_EQ(run(R"(return director.time == director.time and director.time < 4,
                             director.extrapolationMode == DirectorWrapMode.Loop,
                             director.timeUpdateMode == DirectorUpdateMode.UnscaledGameTime)"),
              "true,true,true");
}

struct LoadCase {
    const char* name;
    std::string path;
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class TimelineLoad : public TimelineScripts, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(TimelineLoad, RefusesAndSaysWhy) {
    // Both files are written for each case. The one outside holds a well-formed timeline, so its
    // refusal has to come from the path rule and not from its content.
    fishtest::writeFile(gameData() / "timeline/broken.json", "{\"tracks\": 3}");
    fishtest::writeFile(dir.path / "outside.json", R"({"tracks": []})");
    EXPECT_EQ(run("return TimelineAsset.Load(\"" + GetParam().path + "\")"), "nil");
    // Exactly one error: a refusal that is logged twice fails as well.
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, GetParam().error), 1u) << GetParam().path;
}

// The paths are pasted into a Lua string literal. In the NUL case the doubled backslash reaches
// Lua as the escape \0, and the part before it names the existing idle.json, so a path cut at the
// NUL byte would load.
const LoadCase kLoadCases[] = {
    {"Missing", "timeline/none.json", "no such file"},
    {"Broken", "timeline/broken.json", "tracks: not a list"},
    {"UpAndOut", "../outside.json", "not a path inside the game data"},
    {"UpInTheMiddle", "timeline/../../outside.json", "not a path inside the game data"},
    {"Absolute", "/etc/hostname", "not a path inside the game data"},
    {"Empty", "", "not a path inside the game data"},
    {"TheFolderItself", ".", "not a path inside the game data"},
    {"ANulByteBeforeAnotherEnding", "timeline/idle.json\\0.txt", "a path with a NUL byte is refused"},
};
// The path looks harmless as text, without dots or a leading slash, so the loader has to follow
// the link to see where it ends.
TEST_F(TimelineScripts, ALinkThatLeadsOutOfTheGameDataIsRefused) {
    fishtest::writeFile(dir.path / "outside.json", R"({"tracks": []})");
    fs::create_symlink(dir.path / "outside.json", gameData() / "timeline/link.json");
    EXPECT_EQ(run("return TimelineAsset.Load('timeline/link.json')"), "nil");
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "not a path inside the game data"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimelineLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
