// Version codes of the older client layout and its XML version record.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/update/VersionData.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "tests/support/Scratch.h"

namespace ROZazuvi {
namespace {

using engine::LogSeverity;
// The parser logs this text followed by the whole input, not just the part it could not read.
const char* kParseError = "Error, TryParse version fail! code : ";

TEST(VersionCodeTest, TextsGiveTheirComponents) {
    struct Case {
        const char* text;
        std::vector<int32_t> codes;
        bool error;
    };
    // Reading stops at the first bad part and keeps what came before it: "1..2" gives {1}.
    // Components are signed 32-bit values of any number, so 2147483648 is already an error.
    const Case cases[] = {
        {"1.2.3", {1, 2, 3}, false},
        {"01.002", {1, 2}, false},
        {" 1 .\t2 ", {1, 2}, false},
        {"+1.-2", {1, -2}, false},
        {"2147483647.-2147483648", {2147483647, -2147483648}, false},
        {"1.2.x", {1, 2}, true},
        {"1..2", {1}, true},
        {"1.2.", {1, 2}, true},
        {"", {}, true},
        {"2147483648", {}, true},
        {"1.2 3", {1}, true},
        {"0x1", {}, true},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the count belongs to one text alone.
        engine::LogCapture log;
        VersionCode code(c.text);
        EXPECT_EQ(code.mVerCodes, c.codes) << c.text;
        EXPECT_EQ(log.count(LogSeverity::Error, std::string(kParseError) + c.text), c.error ? 1u : 0u)
            << c.text;
    }
    // The default version has four zeros, while an empty text gives no components at all; IsEmpty
    // is true for both.
    EXPECT_EQ(VersionCode().mVerCodes, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_TRUE(VersionCode().IsEmpty());
    engine::LogCapture quiet;
    EXPECT_TRUE(VersionCode("").IsEmpty());
    EXPECT_TRUE(VersionCode("0.0").IsEmpty());
    EXPECT_FALSE(VersionCode("0.0.1").IsEmpty());
}

TEST(VersionCodeTest, TextFormsAndIntegerCodes) {
    struct Case {
        const char* text;
        const char* str;
        const char* newer;
        const char* older;
        const char* ios;
        int32_t android;
    };
    // The newer and older forms change the last component without carry or floor: 1.2.9 becomes
    // 1.2.10, and 1.0 becomes 1.-1. The iOS form drops the last component. The Android code starts
    // at 1 and, for each component, multiplies by 100 and adds it: 1.2.3 goes 1, 101, 10102,
    // 1010203. Five components give 10100000000, which wraps in 32 bits to 1510065408.
    const Case cases[] = {
        {"1.2.3", "1.2.3", "1.2.4", "1.2.2", "1.2", 1010203},
        {"1.2.9", "1.2.9", "1.2.10", "1.2.8", "1.2", 1010209},
        {"1.0", "1.0", "1.1", "1.-1", "1", 10100},
        {"2.10.0", "2.10.0", "2.10.1", "2.10.-1", "2.10", 1021000},
        {"1.123", "1.123", "1.124", "1.122", "1", 10223},
        {"1.2.3.4", "1.2.3.4", "1.2.3.5", "1.2.3.3", "1.2.3", 101020304},
        {"1.0.0.0.0", "1.0.0.0.0", "1.0.0.0.1", "1.0.0.0.-1", "1.0.0.0", 1510065408},
    };
    for (const auto& c : cases) {
        VersionCode code(c.text);
        EXPECT_EQ(code.ToString(), c.str) << c.text;
        EXPECT_EQ(code.GetNewVersion(), c.newer) << c.text;
        EXPECT_EQ(code.GetLastVersion(), c.older) << c.text;
        EXPECT_EQ(code.GetIOSVersion(), c.ios) << c.text;
        EXPECT_EQ(VersionCode::GetIOSVersion(c.text), c.ios) << c.text;
        EXPECT_EQ(code.GetAndroidVersionCode(), c.android) << c.text;
        EXPECT_EQ(VersionCode::GetAndroidVersionCode(c.text), c.android) << c.text;
    }
    VersionCode none;
    none.mVerCodes.clear();
    // With no components the starting 1 is all that remains.
    EXPECT_EQ(none.GetAndroidVersionCode(), 1);
}

TEST(VersionCodeTest, ComparesComponentByComponentThenByLength) {
    struct Case {
        const char* a;
        const char* b;
        int32_t order;
    };
    // Components compare as numbers, so 1.10 is above 1.9. When the shared part is equal the
    // longer version is greater, even if the rest is zeros: 1.2.0 is above 1.2.
    const Case cases[] = {
        {"1.10", "1.9", 1},  {"1.2.0", "1.2", 1}, {"1.2", "1.2", 0},      {"2", "1.9.9", 1},
        {"1.-1", "1.0", -1}, {"0.0.0.0", "0", 1}, {"1.2.3", "1.2.4", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionCode(c.a).CompareTo(VersionCode(c.b)), c.order) << c.a << " " << c.b;
        EXPECT_EQ(VersionCode(c.b).CompareTo(VersionCode(c.a)), -c.order) << c.a << " " << c.b;
    }
}

TEST(VersionCodeTest, GreatestFolderVersion) {
    fishtest::ScratchDir dir;
    for (const char* name : {"1.2.3_android", "1.10.0", "1.9.9_x", "notes_1"})
        std::filesystem::create_directories(dir.path / "export" / name);
    // Its name is higher than that of each folder, so it would win if files were counted.
    fishtest::writeFile(dir.path / "export/9.0.0", "a file, not a folder");
    engine::LogCapture log;
    // The second argument takes part in the comparison: 1.0 loses to the folder 1.10.0, while 2.0
    // further down beats all of them.
    EXPECT_EQ(VersionCode::GetCurVersionCode(dir.str("export"), "1.0").ToString(), "1.10.0");
    // A name that reads only in part counts with the part that reads.
    std::filesystem::create_directories(dir.path / "export/1.30.x");
    EXPECT_EQ(VersionCode::GetCurVersionCode(dir.str("export"), "1.0").ToString(), "1.30");
    EXPECT_EQ(VersionCode::GetCurVersionCode(dir.str("export"), "2.0").ToString(), "2.0");
    // A missing folder is logged; the default stands.
    log.clear();
    // The capture was cleared first because unreadable folder names can log errors of their own.
    EXPECT_EQ(VersionCode::GetCurVersionCode(dir.str("missing"), "1.4").ToString(), "1.4");
    EXPECT_EQ(log.count(LogSeverity::Error), 1u);
}

// Compared character for character, tabs and missing final newline included.
const char* kFresh =
    "<root xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "\t<AppVersionStr>0.0.0.0</AppVersionStr>\n"
    "\t<ResVersionStr>0.0.0.0</ResVersionStr>\n"
    "\t<Url></Url>\n"
    "\t<Md5></Md5>\n"
    "</root>";

TEST(VersionDataTest, FreshRecordPrintsTheSixLines) {
    VersionData d;
    EXPECT_TRUE(d.IsEmpty());
    // Url has no value yet, but it still prints as an empty element.
    EXPECT_FALSE(d.Url.has_value());
    EXPECT_EQ(d.ToString(), kFresh);
    EXPECT_EQ(d.mXml, kFresh);
}

TEST(VersionDataTest, BindingSetsOnlyTheNamedPropertiesAndKeepsItsText) {
    const std::string first =
        "<root>\n\t<AppVersionStr>1.2.0</AppVersionStr>\n\t<ResVersionStr>1.0.2.5</ResVersionStr>\n"
        "\t<Url>http://old.test/a</Url>\n\t<Md5>abc</Md5>\n\t<Other>x</Other>\n</root>";
    // The unknown element Other is passed over without disturbing the properties, though it stays
    // in the kept text.
    VersionData d(first);
    EXPECT_EQ(d.AppVersionStr(), "1.2.0");
    EXPECT_EQ(d.ResVersionStr(), "1.0.2.5");
    EXPECT_EQ(d.Url, "http://old.test/a");
    EXPECT_EQ(d.Md5, "abc");
    EXPECT_FALSE(d.IsEmpty());
    // The text stays what was bound, whatever is written afterwards.
    d.ResVersionStr("9.9.9.9");
    d.Url = "http://new.test";
    EXPECT_EQ(d.ToString(), first);
    // A second file changes only what it names.
    d.SetByXml("<root><ResVersionStr>1.0.3.0</ResVersionStr></root>");
    EXPECT_EQ(d.ResVersionStr(), "1.0.3.0");
    // The second file has no Url, so the value written by hand survives it.
    EXPECT_EQ(d.Url, "http://new.test");
    EXPECT_EQ(d.AppVersionStr(), "1.2.0");
    // Text that is not XML binds nothing and is logged.
    {
        engine::LogCapture log;
        // ResVersionStr is never closed, so the text is not well-formed and the old value must
        // stay, not 2.0.
        d.SetByXml("<root><ResVersionStr>2.0</root>");
        EXPECT_EQ(d.ResVersionStr(), "1.0.3.0");
        EXPECT_GE(log.lines().size(), 1u);
    }
    d.Clear();
    EXPECT_TRUE(d.IsEmpty());
    // Clear leaves Url as an empty text, unlike a fresh record, where it has no value. The bound
    // text is dropped as well, so the record prints like a fresh one.
    EXPECT_EQ(d.Url, "");
    EXPECT_EQ(d.ToString(), kFresh);
}

TEST(VersionDataTest, SavesItsTextToAFile) {
    fishtest::ScratchDir dir;
    VersionData d;
    d.ResVersionStr("1.0.2.5");
    d.Md5 = "abc";
    // The scratch folder starts without Data/Infos, so Save has to create the folders on the way.
    // The properties were set before a text was bound, and so they appear in what is written.
    d.Save(dir.str("Data/Infos/vs.xml"));
    const std::string saved = fishtest::readFile(dir.path / "Data/Infos/vs.xml");
    EXPECT_NE(saved.find("\t<ResVersionStr>1.0.2.5</ResVersionStr>\n"), std::string::npos) << saved;
    VersionData back(saved);
    EXPECT_EQ(back.ResVersionStr(), "1.0.2.5");
    EXPECT_EQ(back.Md5, "abc");
    // Url was never set, but its empty element reads back as an empty text, not as a missing
    // value.
    EXPECT_EQ(back.Url, "");
}

}  // namespace
}  // namespace ROZazuvi
