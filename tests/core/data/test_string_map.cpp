#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/data/StringMap.h"
#include "client/core/data/StringMapReader.h"
#include "engine/core/Log.h"
#include "engine/device/Application.h"
#include "test_files_support.h"

namespace ROZazuvi {
namespace {

using engine::LogSeverity;
using Dict = std::unordered_map<std::string, std::string>;

TEST(StringMapReader, ReadsKeyValueLines) {
    StringMapReader reader(
        "\xEF\xBB\xBF"
        "FIRST=1\n"
        "TITLE = Hello\\nWorld \n"
        "A=B=C\n"
        "=no key\n"
        "no value=\n"
        "blank value =   \n"
        "no equals sign\n"
        "// COMMENT=ignored\n"
        "\n"
        "\t\t\x01INDENTED=yes\n"
        "\xE6\xA0\x87\xE9\xA2\x98\xE3\x80\x80=\xE3\x80\x80\xE5\x80\xBC\n"
        "K=first\n"
        "K=second\n");
    EXPECT_EQ(reader.ReadStr2StrDict(), (Dict{{"FIRST", "1"},
                                              {"TITLE", "Hello\nWorld"},
                                              {"A", "B=C"},
                                              {"INDENTED", "yes"},
                                              {"\xE6\xA0\x87\xE9\xA2\x98", "\xE5\x80\xBC"},
                                              {"K", "second"}}));
    EXPECT_FALSE(reader.canRead());
}

TEST(StringMapReader, WindowsLineEndsReadLikeLineFeeds) {
    const std::string lf = "A=1\n\nB=2\nC=x=y\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Dict expected{{"A", "1"}, {"B", "2"}, {"C", "x=y"}};
    EXPECT_EQ(StringMapReader(lf).ReadStr2StrDict(), expected);
    EXPECT_EQ(StringMapReader(crlf).ReadStr2StrDict(), expected);
    EXPECT_EQ(StringMapReader("A=1\rB=2\rC=x=y").ReadStr2StrDict(), expected);
}

TEST(StringMapReader, ReadsIdKeyedDictionaries) {
    StringMapReader reader("1=one\nx=skipped\n4294967295 = max\n-1=skipped\n4294967296=skipped\n1=uno\n");
    EXPECT_EQ(reader.ReadID2StrDict(),
              (std::unordered_map<uint32_t, std::string>{{1u, "uno"}, {4294967295u, "max"}}));
}

TEST(StringMapReader, ReadLineSkipsControlBytesOnlyWhenSkipping) {
    StringMapReader reader("\n\n\tx\ny");
    EXPECT_EQ(reader.ReadLine(false), "");
    EXPECT_EQ(reader.ReadLine(true), "x");
    EXPECT_EQ(reader.ReadLine(false), "y");
    EXPECT_EQ(reader.ReadLine(), std::nullopt);
}

TEST(StringMapReader, ReadsCsvRecordsWithQuotedCells) {
    StringMapReader reader(
        "a,\"b,c\",\"say \"\"hi\"\"\"\n"
        "\n"
        "1,\"two\n"
        "\n"
        "lines\",3\\n4\n"
        "x,,\n");
    using Cells = std::vector<std::string>;
    const Cells* record = reader.ReadCSV();
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, (Cells{"a", "b,c", "say \"hi\""}));
    const Cells* second = reader.ReadCSV();
    EXPECT_EQ(second, record);  // one shared list, replaced by each call
    EXPECT_EQ(*second, (Cells{"1", "two\n\nlines", "3\n4"}));
    EXPECT_EQ(*reader.ReadCSV(), (Cells{"x", "", ""}));
    EXPECT_EQ(reader.ReadCSV(), nullptr);
}

TEST(StringMapReader, OpenGivesNoneForAFileThatCannotBeOpened) {
    fishtest::ScratchDir dir;
    EXPECT_EQ(StringMapReader::Open(dir.str("missing.txt")), nullptr);
    fishtest::writeFile(dir.path / "map.txt", "K=V\n");
    auto reader = StringMapReader::Open(dir.str("map.txt"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->ReadStr2StrDict(), (Dict{{"K", "V"}}));
}

class StringMapTest : public ::testing::Test {
protected:
    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    engine::LogCapture cap;

    StringMapTest() { StringMapManager::DestroyInstance(); }
    ~StringMapTest() override { StringMapManager::DestroyInstance(); }
    void writeMap(const std::string& path, const std::string& text) {
        fishtest::writeFile(dir.path / "data/zevizorerazad" / (path + ".txt"), text);
    }
    void writeBuiltin(const std::string& path, const std::string& text) {
        fishtest::writeFile(dir.path / "content/Resources" / (path + ".txt"), text);
    }
    std::size_t errors(std::string_view fragment = {}) const {
        return cap.count(LogSeverity::Error, fragment);
    }
};

TEST_F(StringMapTest, LoadsFromTheGameDataFolderBeforeTheBuiltinResource) {
    writeBuiltin("Config/CRIConfig", "Source=builtin\nOnlyBuiltin=1\n");
    writeMap("Config/CRIConfig", "Source=downloaded\n");
    StringMap map;
    ASSERT_TRUE(map.LoadData("Config/CRIConfig"));
    EXPECT_EQ(map.GetString("Source"), "downloaded");
    EXPECT_EQ(map.GetString("OnlyBuiltin"), "");
    EXPECT_EQ(map.Count(), 1);

    ASSERT_TRUE(map.LoadData("Config/CRIConfig", true));  // the built-in resource only
    EXPECT_EQ(map.GetString("Source"), "builtin");
    EXPECT_EQ(map.Count(), 2);

    engine::Application::setPlatform(engine::RuntimePlatform::WindowsEditor);
    ASSERT_TRUE(map.LoadData("Config/CRIConfig"));  // the editor reads the resource too
    EXPECT_EQ(map.GetString("Source"), "builtin");
    EXPECT_EQ(errors(), 0u);
}

// Without a file the built-in resource is the only source: a map in neither is false, quietly.
TEST_F(StringMapTest, AMapFoundNowhereIsFalseAndLeftEmptyWithoutAnError) {
    StringMap map;
    writeBuiltin("Config/Other", "K=V\n");
    ASSERT_TRUE(map.LoadData("Config/Other"));
    EXPECT_FALSE(map.LoadData("Config/Nope"));
    EXPECT_EQ(map.Count(), 0);  // emptied before reading
    EXPECT_FALSE(map.LoadData("Config/Nope", true));
    EXPECT_EQ(StringMapManager::LoadStringMap("Config/Nope"), nullptr);
    EXPECT_EQ(errors(), 0u);
}

TEST_F(StringMapTest, GlobalTextIsLoadedAtCreationAndReloadedByInit) {
    writeMap("Config/GlobalText",
             "UPDATE_LOADING_TIPS=Loading\nUPDATE_DOWNLOADING_TIPS=Downloading {0}/{1} MB\n");
    EXPECT_EQ(StringMapManager::GetString("UPDATE_LOADING_TIPS"), "Loading");
    writeMap("Config/GlobalText", "UPDATE_LOADING_TIPS=Loading again\n");
    EXPECT_TRUE(StringMapManager::Instance().Init());
    EXPECT_EQ(StringMapManager::GetString("UPDATE_LOADING_TIPS"), "Loading again");
    EXPECT_EQ(StringMapManager::GetString("UPDATE_DOWNLOADING_TIPS"), "");

    StringMapManager::Instance().Clear();
    EXPECT_EQ(StringMapManager::GetString("UPDATE_LOADING_TIPS"), "");
    EXPECT_EQ(errors(), 0u);
}

TEST_F(StringMapTest, TextStringsAreCompositeFormatted) {
    writeMap("Config/GlobalText",
             "UPDATE_DOWNLOADING_TIPS=Downloading {0}/{1} MB ({2:F1}%)\n"
             "BRACES={{{0}}}\n"
             "BROKEN=Missing {0\n"
             "PLAIN={0} stays\n");
    EXPECT_EQ(StringMapManager::GetTextString("UPDATE_DOWNLOADING_TIPS", 3, 12, 25.0),
              "Downloading 3/12 MB (25.0%)");
    EXPECT_EQ(StringMapManager::GetTextString("BRACES", "x"), "{x}");
    EXPECT_EQ(StringMapManager::GetTextString("MISSING", 1), "");
    EXPECT_EQ(errors(), 0u);

    // A table text that is not a valid composite format comes back as it is, with an error.
    EXPECT_EQ(StringMapManager::GetTextString("BROKEN", 1), "Missing {0");
    EXPECT_EQ(StringMapManager::GetTextString("PLAIN"), "{0} stays");
    EXPECT_EQ(errors("StringMapManager, GetTextString Error, key: BROKEN"), 1u);
    EXPECT_EQ(errors("StringMapManager, GetTextString Error, key: PLAIN"), 1u);
}

TEST_F(StringMapTest, WithoutGlobalTextEveryKeyIsEmptyAndReported) {
    EXPECT_EQ(StringMapManager::Instance().GetStringMap(StringMapType::GlobalText), nullptr);
    EXPECT_EQ(StringMapManager::GetString("STARTUP_LOADING_TIPS"), "");
    EXPECT_EQ(StringMapManager::GetTextString("STARTUP_LOADING_TIPS", 1), "");
    EXPECT_EQ(errors("Error: \n[QK]stringMap is null\r\n"), 2u);

    EXPECT_EQ(StringMapManager::Instance().GetStringMap(static_cast<StringMapType>(1)), nullptr);
    EXPECT_EQ(StringMapManager::Instance().GetStringMap(static_cast<StringMapType>(-1)), nullptr);
    EXPECT_EQ(errors("StringMapManager, GetStringMap Error, type is invalid."), 2u);
}

TEST_F(StringMapTest, DemoGlobalTextHoldsTheFrameworkKeys) {
    const char* source = std::getenv("FISH_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "FISH_SOURCE_DIR is not set";
    fishtest::fs::path demo = fishtest::fs::path(source) / "demo/config/Config";
    auto global = StringMapReader::Open((demo / "GlobalText.txt").string());
    ASSERT_TRUE(global);
    auto dict = global->ReadStr2StrDict();
    for (const char* key : {"STARTUP_LOADING_TIPS", "UPDATE_CHECKING_TIPS", "UPDATE_GETVERSION_TIPS",
                            "UPDATE_DOWNLOADING_TIPS", "UPDATE_EXPORTING_TIPS", "UPDATE_LOADING_TIPS",
                            "NO_NETWORK", "PRIVACY_CONTENT", "PRIVACY_CONTENT2"})
        EXPECT_FALSE(dict[key].empty()) << key;
    auto cri = StringMapReader::Open((demo / "CRIConfig.txt").string());
    ASSERT_TRUE(cri);
    EXPECT_FALSE(cri->ReadStr2StrDict().empty());
}

}  // namespace
}  // namespace ROZazuvi
