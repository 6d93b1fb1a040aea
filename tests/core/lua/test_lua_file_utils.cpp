/*
 * Checks how scripts are found and read in two modes: plain files through an ordered list of
 * search patterns, and a single pack file whose entries are looked up by a digest. A test writes
 * its files below a scratch folder that serves as the player's persistent data, registers the
 * paths and then reads by module name. LuaFileUtils is a singleton, so its state is reset before
 * and after a test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/core/helpers/Utility.h"
#include "client/core/lua/LuaFileUtils.h"
#include "engine/core/Player.h"
#include "tests/support/Scratch.h"

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;

// WritePack and the reader must be given the same key, or the scripts would not come back as
// written.
const LuaFileUtils::ScrambleKey kKey{0x11, 0x5a, 0xc3, 0x07, 0xfe};

class LuaFileUtilsTest : public ::testing::Test {
protected:
    fishtest::ScratchDir scratch{"fish-lfu"};
    fs::path root = scratch.path;
    // Member order matters: the scratch folder comes first, then the player that is pointed at it,
    // and only then is GameDataPath() asked for.
    engine::Player player{[this] {
        auto o = engine::Player::Options::fixed(0.02);
        o.paths.persistentData = root.generic_string();
        return o;
    }()};
    LuaFileUtils& files = LuaFileUtils::Instance();
    std::string gameData = Utility::GameDataPath();

    LuaFileUtilsTest() {
        // The reset clears what an earlier test may have left, and the key is set after it.
        files.Reset();
        files.SetScrambleKey(kKey);
    }
    ~LuaFileUtilsTest() override { files.Reset(); }
    void write(const fs::path& p, const std::string& text) { fishtest::writeFile(p, text); }
    // The pattern names a folder, but the pack is a file beside it: for a folder F the pattern is
    // F + kPackFolder + "/?.lua" and the file is F + kPackFolder + kPackExtension.
    std::string packPattern(const std::string& folder) {
        return folder + LuaFileUtils::kPackFolder + "/?.lua";
    }
    std::string packFile(const std::string& folder) {
        return folder + LuaFileUtils::kPackFolder + LuaFileUtils::kPackExtension;
    }
};

TEST_F(LuaFileUtilsTest, PlainModeSearchesPatternsInOrder) {
    write(gameData + "lua/Game.lua", "general");
    write(gameData + "Localization/CN/lua/Game.lua", "localised");
    write(gameData + "Localization/CN/lua/Only.lua", "only here");
    EXPECT_TRUE(files.AddFullSearchPath(gameData + "Localization/CN/lua", true));
    // With true as second argument the path goes to the front, so the folder added last is
    // searched first and its Game.lua hides the localised one.
    EXPECT_TRUE(files.AddFullSearchPath(gameData + "lua", true));
    EXPECT_FALSE(files.AddFullSearchPath(gameData + "lua", true));  // once only
    EXPECT_EQ(files.SearchPaths().size(), 2u);
    EXPECT_EQ(files.ReadFile("Game"), "general");
    EXPECT_EQ(files.ReadFile("Game.lua"), "general");
    EXPECT_EQ(files.ReadFile("Only"), "only here");
    EXPECT_EQ(files.ReadFile("Missing"), std::nullopt);
    EXPECT_EQ(files.FindFile(""), "");
    // An absolute name is not tried against the patterns; it just gets its extension.
    EXPECT_EQ(files.FindFile("/abs/x"), "/abs/x.lua");
    EXPECT_NE(files.FindFileError("Missing").find("\n\tno file '" + gameData + "lua/Missing.lua'"),
              std::string::npos);
    try {
        files.AddFullSearchPath("relative/lua");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "relative/lua is not a full path");
    }
}

TEST_F(LuaFileUtilsTest, PackModeReadsScriptsByDigestAndUnscrambles) {
    std::string error;
    ASSERT_TRUE(LuaFileUtils::WritePack(
        packFile(gameData), {{"Game", "print('hi')"}, {"net/Client.lua", "return {}"}}, kKey, error))
        << error;
    // A plain file of the same name, in a registered folder, proves that the pack takes precedence
    // over it.
    write(gameData + "lua/Game.lua", "plain copy");
    files.AddFullSearchPath(gameData + "lua");
    EXPECT_TRUE(files.AddSearchPath(packPattern(gameData), true));
    EXPECT_TRUE(files.PackOpen());
    EXPECT_EQ(files.SearchPaths().size(), 1u);  // the pack pattern is not a search pattern
    EXPECT_EQ(files.ReadFile("Game"), "print('hi')");
    EXPECT_EQ(files.ReadFile("Game.lua"), "print('hi')");
    // The entry was stored as "net/Client.lua" and is found without the extension, just as "Game"
    // is found with it.
    EXPECT_EQ(files.ReadFile("net/Client"), "return {}");
    EXPECT_EQ(files.ReadFile("Other"), std::nullopt);  // with a pack open no pattern is consulted
    // The stored bytes are scrambled.
    std::ifstream in(packFile(gameData), std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(all.find("print('hi')"), std::string::npos);
}

TEST_F(LuaFileUtilsTest, LeftOverFolderGoesEvenWithoutAPack) {
    // A folder bearing the pack's name is deleted when the pattern is added, even though the call
    // returns false for want of a pack.
    write(gameData + LuaFileUtils::kPackFolder + "/old.lua", "x");
    EXPECT_FALSE(files.AddSearchPath(packPattern(gameData), true));
    EXPECT_FALSE(fs::exists(gameData + LuaFileUtils::kPackFolder));
}

TEST_F(LuaFileUtilsTest, EmptyPackOpensAndMisses) {
    std::string error;
    ASSERT_TRUE(LuaFileUtils::WritePack(packFile(gameData), {}, kKey, error));
    EXPECT_TRUE(files.AddSearchPath(packPattern(gameData), true));
    // An empty pack is a valid one: a read from it misses and raises no error.
    EXPECT_EQ(files.ReadFile("Game"), std::nullopt);
}

TEST_F(LuaFileUtilsTest, GeneralPackReplacesTheLocalisedOne) {
    std::string error;
    std::string local = gameData + "Localization/CN/";
    ASSERT_TRUE(LuaFileUtils::WritePack(packFile(local), {{"Game", "localised"}, {"L", "only localised"}},
                                        kKey, error));
    ASSERT_TRUE(LuaFileUtils::WritePack(packFile(gameData), {{"Game", "general"}}, kKey, error));
    files.AddSearchPath(packPattern(local), true);
    files.AddSearchPath(packPattern(gameData), true);
    EXPECT_EQ(files.ReadFile("Game"), "general");
    // One pack is open at a time. The second replaces the first entirely, so scripts found only in
    // the localised pack are gone.
    EXPECT_EQ(files.ReadFile("L"), std::nullopt);
}

TEST_F(LuaFileUtilsTest, BrokenPacksFailToOpenWithAClearError) {
    // Two entries with one digest, then an index that runs past the end of the file.
    std::string error;
    ASSERT_TRUE(LuaFileUtils::WritePack(packFile(gameData), {{"A", "1"}, {"B", "2"}}, kKey, error));
    std::string bytes;
    {
        std::ifstream in(packFile(gameData), std::ios::binary);
        bytes.assign((std::istreambuf_iterator<char>(in)), {});
    }
    std::string dup = bytes;
    // Entry 0 begins at byte 4 and entry 1 at byte 28, so an entry takes 24 bytes, the first 16 of
    // them its digest.
    std::copy(dup.begin() + 4, dup.begin() + 20, dup.begin() + 28);  // entry 1 takes entry 0's digest
    write(packFile(gameData), dup);
    EXPECT_THROW(files.AddSearchPath(packPattern(gameData), true), ScriptPackError);
    // A pack that fails to open must not count as open.
    EXPECT_FALSE(files.PackOpen());
    // The cuts fall before the first entry, right after its digest at 4 + 16 = 20, and one byte
    // short of the full file.
    for (size_t cut : {size_t(2), size_t(20), bytes.size() - 1}) {
        write(packFile(gameData), bytes.substr(0, cut));
        EXPECT_THROW(files.AddSearchPath(packPattern(gameData), true), ScriptPackError) << cut;
    }
}

}  // namespace
}  // namespace ROZazuvi
