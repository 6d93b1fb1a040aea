// Texts that become file paths, from a real Lua state: a text with a NUL byte ("name\0.txt", which
// the file system would read as "name") is refused by every member that turns it into a file,
// folder, resource, package or timeline name, before anything is read or written; loaders fail as
// loaders do (logged, and false, the empty text or nil), the file operations raise an argument error.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <set>
#include <string>

#include "client/services/sdk/SDKManager.h"
#include "client/services/sdk/ZOZAD.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"
#include "platform/StandIns.h"
#include "tests/support/Scratch.h"

namespace {

namespace fs = std::filesystem;

// Runs script calls in a scratch folder that holds one file, data/name, and turns each outcome
// into a text that can be compared. A test sends the call through the Lua helper try, ticks the
// player, and then looks at the captured log, the recorded callbacks and the files on disk.
class PathTexts : public ::testing::Test {
protected:
    PathTexts() {
        platform::installStandIns({});
        lua.OpenLibs();
        lua.Bind();
        // This is the file that data/name\0.txt would reach if the path were cut at the NUL byte.
        // A refused call must leave it in place with this content.
        fishtest::writeFile(scratch.path / "data/name", "kept");
        // The string is raw, so the two characters \0 reach the Lua parser, which makes the NUL
        // byte itself. D and later stay globals because the call texts use them, while try
        // compiles each text with its own local P, taken from the path argument.
        lua.DoString("D = '" + scratch.str("data") + R"lua('
            P = 'name\0.txt'
            A = D .. '/name\0.txt'
            called = {}
            function later(tag) return function(...) called[#called + 1] = tag end end
            function calledCount() return #called end
            -- The call's outcome as a text: "ok" and its results, or "error" and the message.
            function try(code, path)
                local f = assert(load('local P = ...; return ' .. code, '=case'))
                local t = table.pack(pcall(f, path))
                local out = { t[1] and 'ok' or 'error' }
                for i = 2, t.n do out[#out + 1] = tostring(t[i]) end
                return table.concat(out, ' ')
            end
        )lua");
    }
    // The SDK singletons go while the state and the player still exist, because a destructor body
    // runs before the members are destroyed.
    ~PathTexts() override {
        ROZazuvi::SDKManager::DestroyInstance();
        zozad::ZOZAD::ReleaseInstance();
        platform::removeStandIns();
    }
    // Collects the names of files and folders but not their contents, so a file overwritten in
    // place does not show up here and needs a check of its own.
    std::set<std::string> files() const {
        std::set<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(scratch.path)) out.insert(e.path().string());
        return out;
    }

    // The order of these members matters: the player is built from the scratch folder, and on the
    // way out the state goes first and the folder last.
    fishtest::ScratchDir scratch{"path-texts"};
    engine::Player player{fishtest::playerIn(scratch)};
    engine::LogCapture cap;
    engine::lua::LuaState lua;
};

struct Case {
    const char* call;  // P is the path text
    // The name as the refusal messages spell it, with a dot for a static member and a colon for an
    // instance member.
    const char* member;
    // Quiet: the binding layer logs and gives `result`; Raises: an argument error; Own: the member's
    // own check refuses, logging `result`.
    enum { Quiet, Raises, Own } refusal;
    // For Quiet this is the whole text from try: an empty string result gives "ok " with the
    // joining space, no result gives "ok", and a nil gives "ok nil". For Raises it is empty and is
    // not read.
    const char* result;
};

// A test runs the rows in order on a single state. In the Raises rows the path must be the first
// argument, because the expected message says argument #1.
const Case kCases[] = {
    {"Utility.LoadTextRes(P)", "Utility.LoadTextRes", Case::Quiet, "ok "},
    {"Utility.IsFileExists(D .. '/' .. P)", "Utility.IsFileExists", Case::Raises, ""},
    {"Utility.DeleteFile(D .. '/' .. P)", "Utility.DeleteFile", Case::Raises, ""},
    {"Utility.WalkDir(D .. '/' .. P, {}, {})", "Utility.WalkDir", Case::Raises, ""},
    {"Utility.CalcFileMD5(D .. '/' .. P)", "Utility.CalcFileMD5", Case::Raises, ""},
    {"Utility.CalcFileMD5Async(D .. '/' .. P, later('md5'))", "Utility.CalcFileMD5Async", Case::Raises, ""},
    {"Utility.CalcFileCrc32(D .. '/' .. P, later('crc'))", "Utility.CalcFileCrc32", Case::Raises, ""},
    {"ResourceManager.GetResourcesPath(P)", "ResourceManager.GetResourcesPath", Case::Quiet, "ok "},
    {"ResourceManager.LoadResourceLua(P, later('load'))", "ResourceManager.LoadResourceLua", Case::Quiet,
     "ok"},
    {"ResourceManager.InstantiateResLua(P, later('instantiate'))", "ResourceManager.InstantiateResLua",
     Case::Quiet, "ok"},
    {"ResourceManager.InstantiateFGUIResLua(P, later('fgui'))", "ResourceManager.InstantiateFGUIResLua",
     Case::Quiet, "ok"},
    {"ResourceManager.LoadSpriteLua(P, 'icon', later('sprite'))", "ResourceManager.LoadSpriteLua",
     Case::Quiet, "ok"},
    {"ResourceManager.AddFGUIPackage(P)", "ResourceManager.AddFGUIPackage", Case::Quiet, "ok"},
    {"ResourceManager.LoadCRIPackage(P, later('cri'))", "ResourceManager.LoadCRIPackage", Case::Quiet, "ok"},
    {"ResourceManager.LoadCRICUE(P)", "ResourceManager.LoadCRICUE", Case::Quiet, "ok"},
    {"SceneLoadManager.Instance:LoadScene(P, false, later('scene'), true)", "SceneLoadManager:LoadScene",
     Case::Quiet, "ok"},
    {"CriAudioCtrl.Instance:LoadCRIPackage(P, later('package'))", "CriAudioCtrl:LoadCRIPackage", Case::Quiet,
     "ok false"},
    {"CriAudioCtrl.Instance:LoadCueSheet(P)", "CriAudioCtrl:LoadCueSheet", Case::Quiet, "ok"},
    {"ResPackageManager.Instance:IsPackageExists(P)", "ResPackageManager:IsPackageExists", Case::Quiet,
     "ok false"},
    {"ResPackageManager.Instance:PackageHasUpdate(P)", "ResPackageManager:PackageHasUpdate", Case::Quiet,
     "ok false"},
    {"ResPackageManager.Instance:GetPackageUpdateSize(P)", "ResPackageManager:GetPackageUpdateSize",
     Case::Quiet, "ok nil"},
    {"NewTimelineManager.Instance:Preload(P)", "NewTimelineManager:Preload", Case::Quiet, "ok"},
    {"NewTimelineManager.Instance:EarlyLoad(P)", "NewTimelineManager:EarlyLoad", Case::Quiet, "ok"},
    {"NewTimelineManager.Instance:LoadTimeline('t1', P, {}, later('timeline'))",
     "NewTimelineManager:LoadTimeline", Case::Quiet, "ok"},
    {"AnimManager.Instance:LoadAnim('a1', P, {}, later('anim'))", "AnimManager:LoadAnim", Case::Quiet, "ok"},
    {"AnimManager.Instance:Preload(P)", "AnimManager:Preload", Case::Quiet, "ok"},
    {"AnimManager.Instance:EarlyLoad(P)", "AnimManager:EarlyLoad", Case::Quiet, "ok"},
    {"TimelineAsset.Load(P)", "TimelineAsset.Load", Case::Quiet, "ok nil"},
    {"LocalSettings.New(P):Get('k')", "LocalSettings.New", Case::Own,
     "refused settings file outside the game-data folder"},
};

TEST_F(PathTexts, ANameWithANulByteIsRefusedBeforeAnythingIsReadOrWritten) {
    const auto before = files();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        cap.clear();
        // The length 9 counts name, the NUL byte and .txt (4 + 1 + 4). Without it the std::string
        // would end at the NUL and the row would test the plain text name.
        const std::string outcome =
            lua.Invoke<std::string>("try", std::string(c.call), std::string("name\0.txt", 9));
        for (int i = 0; i < 3; ++i) player.tick();
        const std::string refused = std::string(c.member) + ": a path with a NUL byte is refused";
        if (c.refusal == Case::Raises) {
            EXPECT_EQ(outcome.rfind("error ", 0), 0u) << outcome;
            EXPECT_NE(outcome.find("bad argument #1 to '" + std::string(c.member) +
                                   "' (a path with a NUL byte is refused)"),
                      std::string::npos)
                << outcome;
            EXPECT_EQ(cap.count(engine::LogSeverity::Error), 0u);
        } else if (c.refusal == Case::Own) {
            // Just the start is compared, since what follows is whatever Get('k') returned.
            EXPECT_EQ(outcome.rfind("ok", 0), 0u) << outcome;
            EXPECT_EQ(cap.count(engine::LogSeverity::Error, c.result), 1u);
            EXPECT_EQ(cap.count(engine::LogSeverity::Error), 1u);
        } else {
            EXPECT_EQ(outcome, c.result);
            EXPECT_EQ(cap.count(engine::LogSeverity::Error, refused), 1u);
            // A member that ran and then failed to find its resource could log an error of its
            // own, so a count of one ties the result to the refusal.
            EXPECT_EQ(cap.count(engine::LogSeverity::Error), 1u) << "the member itself never ran";
        }
    }
    EXPECT_EQ(lua.Invoke<int>("calledCount"), 0) << "no callback was called";
    EXPECT_EQ(files(), before) << "nothing written or deleted";
    EXPECT_EQ(fishtest::readFile(scratch.path / "data/name"), "kept");
}

// The same members still take a plain name: the check refuses only the NUL byte.
TEST_F(PathTexts, APlainNameStillReachesTheMember) {
    // This has to come before the loop, whose rows include Utility.DeleteFile on the same file.
    EXPECT_EQ(lua.Invoke<std::string>("try", std::string("Utility.IsFileExists(D .. '/' .. P)"),
                                      std::string("name")),
              "ok true");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        cap.clear();
        const std::string outcome = lua.Invoke<std::string>("try", std::string(c.call), std::string("name"));
        // Success is not required here: the text name need not be a real package or scene, so it
        // is enough that the refusal message is absent.
        EXPECT_EQ(outcome.find("NUL"), std::string::npos) << outcome;
        EXPECT_FALSE(cap.contains("a path with a NUL byte is refused"));
    }
    // The asynchronous members finish on the workers and answer on the main thread: let them, so
    // that no call is left half done when the state goes.
    for (int i = 0; i < 100; ++i) {
        // The sleeps give the workers at least 200 ms of real time in total; a hundred ticks alone
        // could pass before a worker finishes.
        player.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace
