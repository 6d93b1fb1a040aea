#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/app/PackageDef.h"
#include "client/core/data/LocalSettings.h"
#include "client/core/data/XMLUtils.h"
#include "engine/core/Log.h"
#include "test_files_support.h"

namespace ROZazuvi {
namespace {

using engine::LogSeverity;
namespace fs = std::filesystem;

const char* const kPath = "Data/Infos/GmStIf.xml";

class LocalSettingsTest : public ::testing::Test {
protected:
    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    engine::LogCapture cap;
    const fs::path root = dir.path / "data/zevizorerazad";
    const fs::path file = root / kPath;

    ~LocalSettingsTest() override { PackageDef::DebugEnabled = false; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
    std::string saved() const { return fishtest::readFile(file); }
    std::size_t logged(LogSeverity severity, std::string_view fragment = {}) const {
        return cap.count(severity, fragment);
    }
};

TEST_F(LocalSettingsTest, SavesTheExactFileFormatAndReadsItBack) {
    {
        LocalSettings settings(kPath);
        settings.Modify("volume", "3");
        settings.Modify("name", "a&b");
        settings.Modify("empty", "");
        settings.Modify("absent", std::nullopt);
        settings.Modify("quote", "it's \"q\" &lt;");
        settings.Modify("spaced", "  two\nlines\r\t ");
        settings.Modify("volume", "4");  // keeps its place
        settings.Save();
        frames(2);
    }
    EXPECT_EQ(saved(),
              "<root>\n"
              "<volume>4</volume>\n"
              "<name>a&amp;b</name>\n"
              "<empty/>\n"
              "<absent/>\n"
              "<quote>it&apos;s &quot;q&quot; &amp;lt;</quote>\n"
              "<spaced>  two\nlines\r\t </spaced>\n"
              "</root>\n");

    LocalSettings again(kPath);
    EXPECT_EQ(again.Count(), 6u);
    EXPECT_EQ(again.Get("volume"), "4");
    EXPECT_EQ(again.Get("name"), "a&b");
    EXPECT_EQ(again.Get("empty"), std::nullopt);
    EXPECT_EQ(again.Get("absent"), std::nullopt);
    EXPECT_EQ(again.Get("quote"), "it's \"q\" &lt;");
    EXPECT_EQ(again.Get("spaced"), "  two\nlines\r\t ");
    EXPECT_EQ(again.Get("missing"), std::nullopt);
    EXPECT_EQ(logged(LogSeverity::Error), 0u);
}

TEST_F(LocalSettingsTest, NoEntriesGiveAZeroByteFileThatLoadsWithoutComplaint) {
    {
        LocalSettings settings(kPath);  // no file yet: an empty one is written
        EXPECT_TRUE(fs::is_directory(file.parent_path()));
        EXPECT_FALSE(fs::exists(file));
        frames(1);
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(fs::file_size(file), 0u);

        settings.Modify("k", "v");
        settings.Save();
        frames(1);
        settings.Remove("k");
        settings.Remove("never there");
        settings.Save();
        frames(1);
        EXPECT_EQ(fs::file_size(file), 0u);
    }
    LocalSettings again(kPath);
    EXPECT_EQ(again.Count(), 0u);
    EXPECT_EQ(logged(LogSeverity::Error), 0u);
}

TEST_F(LocalSettingsTest, SaveWritesOnTheNextFrameAndCallsBackOnTheOneAfter) {
    fishtest::writeFile(file, "<root>\n<volume>1</volume>\n</root>\n");
    LocalSettings settings(kPath);
    ASSERT_EQ(settings.Get("volume"), "1");
    int called = 0;
    settings.Modify("volume", "2");
    settings.Save([&] { ++called; });
    settings.Modify("volume", "3");  // after the call: goes into the next save
    EXPECT_EQ(saved(), "<root>\n<volume>1</volume>\n</root>\n");

    LocalSettings unsaved(kPath);
    EXPECT_EQ(unsaved.Get("volume"), "1");  // nothing reached the disk yet

    frames(1);
    EXPECT_EQ(saved(), "<root>\n<volume>2</volume>\n</root>\n");
    EXPECT_EQ(called, 0);
    frames(1);
    EXPECT_EQ(called, 1);
    frames(3);
    EXPECT_EQ(called, 1);
}

TEST_F(LocalSettingsTest, SavesRunOnTheApplicationRootWhenThereIsOne) {
    // The root waits at the privacy prompt, so no start-up routine of its own runs meanwhile.
    ClientServices::current().ShowPrivace = [](auto, auto) {};
    DOZuvora* appRoot = DOZuvora::Instance();
    ASSERT_TRUE(appRoot);
    std::size_t before = appRoot->routineCount();
    LocalSettings settings(kPath);  // no file: its empty save starts at once
    EXPECT_EQ(appRoot->routineCount(), before + 1);
    frames(2);
    EXPECT_EQ(appRoot->routineCount(), before);
    EXPECT_TRUE(fs::exists(file));
    ClientServices::reset();
}

TEST_F(LocalSettingsTest, TwoSavesInOneFrameLeaveTheLaterText) {
    LocalSettings settings(kPath);
    frames(1);
    settings.Modify("n", "1");
    settings.Save();
    settings.Modify("n", "2");
    settings.Save();
    frames(2);
    EXPECT_EQ(saved(), "<root>\n<n>2</n>\n</root>\n");
}

TEST_F(LocalSettingsTest, TheFileExistsWholeAtEveryMomentOfASave) {
    const std::string small = "<root>\n<v>old</v>\n</root>\n";
    fishtest::writeFile(file, small);
    LocalSettings settings(kPath);
    settings.Modify("v", std::string(4 << 20, 'x'));
    const std::string big = "<root>\n<v>" + std::string(4 << 20, 'x') + "</v>\n</root>\n";

    std::atomic<bool> stop{false};
    std::atomic<int> missing{0}, partial{0}, reads{0};
    std::thread watcher([&] {
        while (!stop) {
            std::error_code ec;
            if (!fs::exists(file, ec)) {
                ++missing;
                continue;
            }
            std::string now = fishtest::readFile(file);
            if (now != small && now != big) ++partial;
            ++reads;
        }
    });
    for (int i = 0; i < 6; ++i) {
        settings.Modify("v", i % 2 ? "old" : std::string(4 << 20, 'x'));
        settings.Save();
        frames(2);
    }
    stop = true;
    watcher.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(partial.load(), 0);
    EXPECT_EQ(saved(), small);
}

struct Malformed {
    const char* name;
    const char* text;
};
class MalformedSettings : public LocalSettingsTest, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedSettings, AreKeptAsideAndReported) {
    const std::string text = GetParam().text;
    fishtest::writeFile(file, text);
    fishtest::writeFile(root / "Data/Infos/GmStIf.xml.bad", "an older one");
    LocalSettings settings(kPath);
    EXPECT_EQ(settings.Count(), 0u);
    EXPECT_EQ(fishtest::readFile(root / "Data/Infos/GmStIf.xml.bad"), "an older one");
    EXPECT_EQ(fishtest::readFile(root / "Data/Infos/GmStIf.xml.bad1"), text);
    EXPECT_EQ(logged(LogSeverity::Error, "Exception: \n"), 1u);
    EXPECT_EQ(logged(LogSeverity::Error, "LocalSettings, malformed settings file"), 1u);
    EXPECT_EQ(logged(LogSeverity::Error, "kept as " + (root / "Data/Infos/GmStIf.xml.bad1").generic_string()),
              1u);
    frames(1);
    ASSERT_TRUE(fs::exists(file));  // a fresh empty file takes its place
    EXPECT_EQ(fs::file_size(file), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedSettings,
    ::testing::Values(Malformed{"Unclosed", "<root><volume>3</volume>"},
                      Malformed{"TextBeforeRoot", "junk<root><a>1</a></root>"},
                      Malformed{"TwoRoots", "<root/><root/>"}, Malformed{"NotXml", "volume=3\n"},
                      Malformed{"TextAfterRoot", "<root><a>1</a></root>junk"},
                      // Not well-formed although the parser would take it:
                      Malformed{"NulReference", "<root><a>before&#0;after</a></root>"},
                      Malformed{"ControlReference", "<root><a>x&#1;</a></root>"},
                      Malformed{"HexControlReference", "<root><a>&#x1f;</a></root>"},
                      Malformed{"SurrogateReference", "<root><a>&#xD800;</a></root>"},
                      Malformed{"HugeReference", "<root><a>&#99999999999;</a></root>"},
                      Malformed{"UnknownEntity", "<root><a>a&nbsp;b</a></root>"},
                      Malformed{"LoneAmpersand", "<root><a>fish & chips</a></root>"},
                      Malformed{"UnknownEntityBelow", "<root><a><b>&copy;</b></a></root>"},
                      Malformed{"AttributeReference", "<root><a v=\"&#0;\">1</a></root>"},
                      Malformed{"RawControlByte", "<root><a>x\x01</a></root>"},
                      Malformed{"NotUtf8", "<root><a>caf\xe9</a></root>"},
                      Malformed{"NotUtf8Tag", "<root><caf\xe9>1</caf\xe9></root>"},
                      // Well-formed, but Save would refuse the value for ever:
                      Malformed{"AngleFromReference", "<root><a>&lt;b&gt;</a></root>"},
                      Malformed{"AngleFromCdata", "<root><a><![CDATA[<b>]]></a></root>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalSettingsTest, PathsOutsideTheGameDataFolderAreRefused) {
    const char* const paths[] = {"../escape.xml",
                                 "Data/../../escape.xml",
                                 "..\\escape.xml",
                                 "/tmp/escape.xml",
                                 "\\escape.xml",
                                 "C:/escape.xml",
                                 ""};
    for (const char* path : paths) {
        LocalSettings settings(path);
        EXPECT_FALSE(settings.IsValid()) << path;
        bool called = false;
        settings.Modify("k", "v");
        settings.Save([&] { called = true; });
        frames(2);
        EXPECT_FALSE(called) << path;
    }
    EXPECT_FALSE(fs::exists(dir.path / "data/escape.xml"));
    EXPECT_EQ(
        logged(LogSeverity::Error, "LocalSettings, refused settings file outside the game-data folder : "),
        7u);
    EXPECT_EQ(logged(LogSeverity::Error, "LocalSettings, Save refused"), 7u);

    LocalSettings nested("Data/Infos/sub/../GmStIf..xml");  // ".." only as a whole section escapes
    EXPECT_FALSE(nested.IsValid());
    LocalSettings dotted("Data/Infos/Gm..xml");
    EXPECT_TRUE(dotted.IsValid());
}

TEST_F(LocalSettingsTest, ValuesAndKeysTheFileCannotHoldAreRefusedAtSave) {
    fishtest::writeFile(file, "<root>\n<a>1</a>\n</root>\n");
    const std::pair<const char*, const char*> bad[] = {{"a", "x<y"},
                                                       {"a", "x>y"},
                                                       {"a", "bell\x07"},
                                                       {"1key", "v"},
                                                       {"two words", "v"},
                                                       {"a", "caf\xe9"},
                                                       {"a", "\xef\xbf\xbe"} /* U+FFFE */,
                                                       {"caf\xe9", "v"}};
    for (auto [key, value] : bad) {
        LocalSettings s(kPath);
        s.Modify(key, value);
        EXPECT_THROW(s.Save(), std::invalid_argument) << key << " = " << value;
    }
    frames(3);
    EXPECT_EQ(saved(), "<root>\n<a>1</a>\n</root>\n");
}

TEST_F(LocalSettingsTest, AFailedWriteEndsTheSaveWithoutItsCallback) {
    fishtest::writeFile(root / "Data", "a file where the folder should be");
    LocalSettings settings(kPath);
    bool called = false;
    settings.Modify("k", "v");
    settings.Save([&] { called = true; });
    frames(3);
    EXPECT_FALSE(called);
    EXPECT_GE(logged(LogSeverity::Error, "Exception: \n"), 1u);
}

TEST_F(LocalSettingsTest, RepeatedKeysInAFileLoadTheLaterValue) {
    fishtest::writeFile(file,
                        "<config a=\"ignored\">\n<k>1</k>\n<k>2<deeper>x</deeper></k>\n<j/>\n</config>");
    LocalSettings settings(kPath);
    EXPECT_EQ(settings.Count(), 2u);
    EXPECT_EQ(settings.Get("k"), "2");
    EXPECT_EQ(logged(LogSeverity::Error), 0u);
}

TEST_F(LocalSettingsTest, DebugBuildsStartFromTheBuiltinCopyAndReadBackWhatTheySave) {
    PackageDef::DebugEnabled = true;
    fishtest::writeFile(dir.path / "content/Resources/Data/Infos/GmStIf.xml", "<root><lang>cn</lang></root>");
    const fs::path debugFile = root / "Resources" / kPath;
    {
        LocalSettings settings(kPath);
        EXPECT_EQ(settings.Get("lang"), "cn");
        settings.Modify("lang", "en");
        settings.Save();
        frames(2);
    }
    EXPECT_EQ(fishtest::readFile(debugFile), "<root>\n<lang>en</lang>\n</root>\n");
    EXPECT_FALSE(fs::exists(file));
    LocalSettings again(kPath);
    EXPECT_EQ(again.Get("lang"), "en");
}

TEST_F(LocalSettingsTest, DemoSettingsFileLoadsCleanly) {
    const char* source = std::getenv("FISH_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "FISH_SOURCE_DIR is not set";
    fishtest::writeFile(file, fishtest::readFile(fs::path(source) / "demo/config" / kPath));
    LocalSettings settings(kPath);
    EXPECT_EQ(settings.Get("musicVolume"), "0.8");
    EXPECT_EQ(settings.Get("lastRoom"), std::nullopt);
    EXPECT_EQ(settings.Get("overdrawMonitor"), "True");
    EXPECT_EQ(settings.Count(), 6u);
    EXPECT_EQ(logged(LogSeverity::Error), 0u);
}

struct Versions {
    std::string ResVersion = "unset";
    std::string AppVersion = "unset";
    static std::vector<XmlProperty<Versions>> XmlProperties() {
        return {{"ResVersion", &Versions::ResVersion}, {"AppVersion", &Versions::AppVersion}};
    }
};

TEST_F(LocalSettingsTest, BindXmlCopiesChildrenIntoSameNamedProperties) {
    Versions v;
    EXPECT_TRUE(XMLUtils::BindXML(
        "<vs><ResVersion>1.2.3</ResVersion><appversion>9</appversion><Other>x</Other><ResVersion/></vs>", v));
    EXPECT_EQ(v.ResVersion, "");  // the last child of that name wins
    EXPECT_EQ(v.AppVersion, "unset");

    Versions untouched;
    EXPECT_FALSE(XMLUtils::BindXML("<vs/>", untouched));
    EXPECT_FALSE(XMLUtils::BindXML("", untouched));
    EXPECT_FALSE(XMLUtils::BindXML("<vs><ResVersion>1</vs>", untouched));
    EXPECT_EQ(untouched.ResVersion, "unset");
    EXPECT_EQ(logged(LogSeverity::Error, "Exception: \n"), 1u);  // only the broken text is an error
}

TEST_F(LocalSettingsTest, XmlReadingRefusesWhatCannotBeWalkedSafely) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    for (int i = 0; i < 100000; ++i) deep += "</a>";
    EXPECT_EQ(XMLUtils::LoadXML(deep), std::nullopt);
    EXPECT_EQ(XMLUtils::LoadXML("  \n "), std::nullopt);
    EXPECT_EQ(logged(LogSeverity::Error), 1u);

    auto ok =
        XMLUtils::LoadXML("<?xml version=\"1.0\"?>\n<!-- note -->\n<r><a>1</a><b><![CDATA[<x>]]></b></r>\n");
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->Children().size(), 2u);
    EXPECT_EQ(ok->Children()[1].Text(), "<x>");
}

TEST_F(LocalSettingsTest, XmlReadingResolvesTheStandardReferencesOnly) {
    const std::pair<const char*, const char*> good[] = {
        {"<r><a>a&amp;b&lt;&gt;&quot;&apos;</a></r>", "a&b<>\"'"},
        {"<r><a>&#65;&#x42;&#0000067;&#x1F41F;</a></r>", "ABC\xf0\x9f\x90\x9f"},
        {"<r><a>tab&#9;cr&#13;</a></r>", "tab\tcr\r"},
        {"<r><a>\xe9\xad\x9a<![CDATA[&#0;]]></a></r>", "\xe9\xad\x9a&#0;"},
        {"<!-- &nbsp; --><r><a v=\"&amp;\">x</a></r>", "x"}};
    for (auto [xml, text] : good) {
        auto root = XMLUtils::LoadXML(xml);
        ASSERT_TRUE(root) << xml;
        ASSERT_EQ(root->Children().size(), 1u) << xml;
        EXPECT_EQ(root->Children()[0].Text(), text) << xml;
    }
    EXPECT_EQ(logged(LogSeverity::Error), 0u);

    for (const char* bad :
         {"<r><a>&#0;</a></r>", "<r><a>&#xFFFE;</a></r>", "<r><a>&#X41;</a></r>", "<r><a>&#-1;</a></r>",
          "<r><a>&#;</a></r>", "<r><a>&amp</a></r>", "<r>&nbsp;</r>"})
        EXPECT_EQ(XMLUtils::LoadXML(bad), std::nullopt) << bad;
    EXPECT_EQ(logged(LogSeverity::Error, "is not a reference XML allows"), 7u);
}

TEST_F(LocalSettingsTest, SaveXmlReplacesTheFileAtOnce) {
    const std::string target = (root / "Data/Infos/vs.xml").generic_string();
    XMLUtils::SaveXML(target, "<vs/>\n");
    EXPECT_EQ(fishtest::readFile(target), "<vs/>\n");
    XMLUtils::SaveXML(target, "");
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_THROW(XMLUtils::SaveXML((root / "Data/Infos/vs.xml/inside").generic_string(), "x"),
                 std::exception);
}

}  // namespace
}  // namespace ROZazuvi
