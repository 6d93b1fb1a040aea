#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "client/core/helpers/Utility.h"
#include "client/update/PackageInfo.h"
#include "client/update/ResPackageManager.h"
#include "engine/core/Player.h"
#include "tests/support/Scratch.h"

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;

PackageInfo record(const std::string& name, const char* version, bool local) {
    PackageInfo p;
    p.Name = name;
    p.LocalVersion = std::make_shared<const Version>(version);
    p.IsLocal = local;
    return p;
}

const char* kTwoRecords =
    R"({"MainRes":{"Name":"MainRes","LocalVersion":{"Major":1,"Minor":0,"Build":2,"Res":5},"IsLocal":true},)"
    R"("X":{"Name":"X","LocalVersion":{"Major":0,"Minor":0,"Build":0,"Res":0},"IsLocal":false}})";

TEST(PackageTableText, SavesExactlyNameVersionAndLocalInTableOrder) {
    PackageDic table;
    auto main = record("MainRes", "1.0.2.5", true);
    // What the server told about the package is not saved.
    main.ServerVersion = std::make_shared<const Version>("1.0.3.0");
    main.Size = 1234567;
    main.Crc = 99;
    main.Patches = std::vector<PatchInfo>{{"MainRes/1.0.2.5/p1.lzp", "1.0.3.0", 10, 20}};
    table.set("MainRes", main);
    table.set("X", record("X", "0.0.0.0", false));
    EXPECT_EQ(SerializePackageDic(table), kTwoRecords);

    // Insertion order, not name order; a record set again keeps its place.
    PackageDic reordered;
    reordered.set("Zeta", record("Zeta", "1.0.0", false));
    reordered.set("Alpha", record("Alpha", "2.0.0", true));
    reordered.set("Zeta", record("Zeta", "1.0.1", false));
    EXPECT_EQ(
        SerializePackageDic(reordered),
        R"({"Zeta":{"Name":"Zeta","LocalVersion":{"Major":1,"Minor":0,"Build":1,"Res":0},"IsLocal":false},)"
        R"("Alpha":{"Name":"Alpha","LocalVersion":{"Major":2,"Minor":0,"Build":0,"Res":0},"IsLocal":true}})");
    EXPECT_EQ(SerializePackageDic(PackageDic{}), "{}");
}

TEST(PackageTableText, ReadsBackWithWhatWasNotSavedAtItsDefaults) {
    auto table = ParsePackageDic(kTwoRecords);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 2u);
    EXPECT_EQ(table->begin()->first, "MainRes");
    const PackageInfo* main = table->find("MainRes");
    ASSERT_TRUE(main && main->LocalVersion);
    EXPECT_EQ(main->LocalVersion->ToString(), "1.0.2.5");
    EXPECT_TRUE(main->IsLocal);
    EXPECT_FALSE(main->ServerVersion);
    EXPECT_EQ(main->Size, 0u);
    EXPECT_EQ(main->Crc, 0u);
    EXPECT_FALSE(main->Patches);
    EXPECT_EQ(SerializePackageDic(*table), kTwoRecords);

    // Missing keys leave the defaults; keys the record does not have are ignored.
    auto sparse = ParsePackageDic(R"({"A":{"Name":"A","Extra":[1,2]},"B":{"LocalVersion":{"Minor":3}}})");
    ASSERT_TRUE(sparse);
    EXPECT_FALSE(sparse->find("A")->LocalVersion);
    EXPECT_FALSE(sparse->find("A")->IsLocal);
    EXPECT_EQ(sparse->find("B")->LocalVersion->ToString(), "0.3.0.0");
    EXPECT_EQ(sparse->find("B")->Name, "");
    EXPECT_EQ(SerializePackageDic(*sparse),
              R"({"A":{"Name":"A","LocalVersion":null,"IsLocal":false},)"
              R"("B":{"Name":"","LocalVersion":{"Major":0,"Minor":3,"Build":0,"Res":0},"IsLocal":false}})");

    EXPECT_FALSE(ParsePackageDic("null")) << "the literal null is no table";
    EXPECT_TRUE(ParsePackageDic(" {} \n")->empty());
}

TEST(PackageTableText, DamagedTextsAreErrors) {
    const char* texts[] = {
        "",
        "   ",
        "{",
        "[]",
        "7",
        R"({"A":1})",
        R"({"A":{"IsLocal":"yes"}})",
        R"({"A":{"LocalVersion":{"Major":-1}}})",
        R"({"A":{"LocalVersion":{"Major":4294967296}}})",
        R"({"A":{"LocalVersion":[1,2,3,4]}})",
        R"({"A":{"Name":5}})",
        R"({"A":null})",
    };
    for (const char* t : texts) EXPECT_THROW(ParsePackageDic(t), JsonFormatError) << t;
}

TEST(PackageTableText, NamesThatAreNotUtf8AreReplacedNotFatal) {
    PackageDic table;
    table.set("bad\xff", record("bad\xff", "1.0.0", false));
    std::string text = SerializePackageDic(table);
    auto back = ParsePackageDic(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), 1u);
}

TEST(VersionAssetText, ResVersionsKeepTheirOrderAndMayBeAbsent) {
    auto info = LocalVersionInfo::Parse(
        R"({"appVersion":"1.2.0","platform":"android","resVersions":{"MainRes":"1.0.0.0","Fish":"1.0.0.2","Boss":"3.0.0"}})");
    EXPECT_EQ(info.appVersion, "1.2.0");
    EXPECT_EQ(info.platform, "android");
    ASSERT_TRUE(info.resVersions);
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(*info.resVersions,
              (std::vector<Pair>{{"MainRes", "1.0.0.0"}, {"Fish", "1.0.0.2"}, {"Boss", "3.0.0"}}));

    auto bare = LocalVersionInfo::Parse(R"({"appVersion":"1.2.0","platform":"ios"})");
    EXPECT_FALSE(bare.resVersions);
    EXPECT_EQ(bare.platform, "ios");
    EXPECT_THROW(LocalVersionInfo::Parse("not json"), JsonFormatError);
    EXPECT_THROW(LocalVersionInfo::Parse(R"({"resVersions":{"A":1}})"), JsonFormatError);
}

TEST(ServerPackageText, SizesAndChecksumsAsNumbersOrDigitTexts) {
    auto a = ServerPackageInfo::FromJson(
        nlohmann::json::parse(R"({"version":"1.0.3","size":1024,"crc":"305419896"})"));
    EXPECT_EQ(a.version, "1.0.3");
    EXPECT_EQ(a.size, 1024u);
    EXPECT_EQ(a.crc, 305419896u);
    auto none = ServerPackageInfo::FromJson(nlohmann::json::parse(R"({"other":1})"));
    EXPECT_EQ(none.version, "");
    EXPECT_EQ(none.size, 0u);
    for (const char* bad : {R"({"size":-1})", R"({"crc":"12x"})", R"({"size":4294967296})", R"([1])"})
        EXPECT_THROW(ServerPackageInfo::FromJson(nlohmann::json::parse(bad)), JsonFormatError) << bad;
}

class SavedTableTest : public ::testing::Test {
protected:
    ~SavedTableTest() override { ResPackageManager::DestroyInstance(); }
    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    ResPackageManager& manager = []() -> ResPackageManager& {
        ResPackageManager::DestroyInstance();
        return ResPackageManager::Instance();
    }();
};

TEST_F(SavedTableTest, SaveReplacesTheFileWholeAndLeavesNothingElse) {
    const fs::path file = Utility::GameDataPath() + "version.json";
    fishtest::writeFile(file, std::string(5000, 'x'));  // longer than what replaces it
    manager.mPackageDic.set("MainRes", record("MainRes", "1.0.2.5", true));
    manager.mPackageDic.set("X", record("X", "0.0.0.0", false));
    auto saved = manager.SaveVersionInfo();
    ASSERT_TRUE(saved.isCompleted());
    EXPECT_FALSE(saved.isFaulted());
    EXPECT_EQ(fishtest::readFile(file), kTwoRecords);
    int entries = 0;
    for (auto& e : fs::directory_iterator(file.parent_path())) entries += e.path() != file;
    EXPECT_EQ(entries, 0) << "no temporary file is left beside it";
}

TEST_F(SavedTableTest, AFailedSaveReachesTheCaller) {
    const fs::path file = Utility::GameDataPath() + "version.json";
    // A folder in the way of the rename over the saved file.
    fs::create_directories(file / "blocked");
    manager.mPackageDic.set("MainRes", record("MainRes", "9.0.0", true));
    auto saved = manager.SaveVersionInfo();
    ASSERT_TRUE(saved.isFaulted());
    EXPECT_TRUE(fs::is_directory(file / "blocked"));
}

}  // namespace
}  // namespace ROZazuvi
