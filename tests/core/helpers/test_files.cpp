#include <gtest/gtest.h>

#include <algorithm>

#include "client/core/helpers/FileUtils.h"
#include "engine/core/Log.h"
#include "test_files_support.h"

namespace ROZazuvi {
namespace {

using fishtest::readFile;
using fishtest::ScratchDir;
using fishtest::writeFile;
namespace fs = std::filesystem;

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(FileUtilsPathsTest, ParentPathSections) {
    struct Case {
        std::string path;
        int index;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"a/b/c.txt", 1, "a/b/"},
        {"a/b/c.txt", 2, "a/"},
        {"a/b/c.txt", 3, ""},
        {"a/b/c.txt", 4, std::nullopt},
        {"a/b/c.txt", 0, std::nullopt},
        {"a/b/c.txt", -1, std::nullopt},
        {"a\\b\\c.txt", 1, "a/b/"},
        {"a/b/", 1, "a/b/"},
        {"x", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileUtils::GetParentPath(c.path, c.index), c.expected) << c.path << " " << c.index;
    EXPECT_EQ(FileUtils::GetParentPath("a/b/c.txt"), "a/b/");
}

TEST(FileUtilsPathsTest, SectionsNamesAndExtensions) {
    struct Case {
        std::string in, expected;
    };
    const Case normalize[] = {
        {"a\\b//c\\\\d", "a/b/c/d"}, {"a///b", "a//b"}, {"plain/path", "plain/path"}, {"", ""}};
    for (const auto& c : normalize) EXPECT_EQ(FileUtils::NormalizePathSeparator(c.in), c.expected) << c.in;
    EXPECT_EQ(FileUtils::NormalizePathSeparator("a\\b//c", "|"), "a|b|c");

    const Case trim[] = {{"name", "name"}, {"a.b.c", "a.b"}, {"dir.v2/file", "dir"}, {"", ""}, {"x.", "x"}};
    for (const auto& c : trim) EXPECT_EQ(FileUtils::TrimExtension(c.in), c.expected) << c.in;

    const Case last[] = {{"a/b/c.txt", "c.txt"}, {"a\\b", "b"}, {"a/b/", ""}, {"solo", "solo"}};
    for (const auto& c : last) EXPECT_EQ(FileUtils::GetLastPathSection(c.in), c.expected) << c.in;

    const Case dirs[] = {{"a/b/c.txt", "a/b"},
                         {"a\\b\\c.txt", "a/b"},
                         {"c.txt", ""},
                         {"", ""},
                         {"a/b/", "a/b"},
                         {"/a", "/"},
                         {"/", ""}};
    for (const auto& c : dirs) EXPECT_EQ(FileUtils::GetDirName(c.in), c.expected) << c.in;

    EXPECT_EQ(FileUtils::GetFileName("a/b/c.tar.gz"), "c.tar");
    EXPECT_EQ(FileUtils::GetFileName("a/b/c.tar.gz", true), "c.tar.gz");
    EXPECT_EQ(FileUtils::GetFileName("a\\noext"), "noext");

    // Forward-slash paths are not cut a second time; backslash paths are.
    EXPECT_EQ(FileUtils::GetParentFolderPath("x/y/z.txt", true), "x/y");
    EXPECT_EQ(FileUtils::GetParentFolderPath("x\\y\\z.txt", true), "x");
    EXPECT_EQ(FileUtils::GetParentFolderPath("x/y/", false), "x");
}

TEST(FileUtilsPathsTest, LoadPathBelowTheResourceMarker) {
    engine::LogCapture log;
    EXPECT_EQ(FileUtils::GetLoadPath("Assets/AssetsRes/UI/x.bytes"), "UI/x");
    EXPECT_EQ(FileUtils::GetLoadPath("C:\\p\\Assets\\AssetsRes\\UI\\x.bytes"), "UI/x");
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);

    EXPECT_EQ(FileUtils::GetLoadPath("Assets/AssetsRes/"), "");
    EXPECT_EQ(log.count(engine::LogSeverity::Error,
                        "asset is not an Resources path ! please check : Assets/AssetsRes/"),
              1u);

    EXPECT_EQ(FileUtils::GetLoadPath("Other\\x.bytes"), "Other/x.bytes");
    EXPECT_EQ(log.count(engine::LogSeverity::Error,
                        "Path is not contains Resources folder! please check : Other/x.bytes"),
              1u);
    EXPECT_EQ(FileUtils::GetLoadPath(""), "");
}

TEST(FileUtilsRootsTest, RootsFollowTheEngine) {
    ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    EXPECT_EQ(FileUtils::PersistentDataPath(), dir.str("data"));
    EXPECT_EQ(FileUtils::ApplicationDataPath(), dir.str("content"));
    EXPECT_EQ(FileUtils::ASSETS_FULL_PATH(), dir.str("content") + "/");
    EXPECT_EQ(FileUtils::PROJECT_FULL_PATH(), dir.str());
    EXPECT_EQ(FileUtils::StreamingAssetsPath(), "jar:file://" + dir.str("content") + "!/assets");
    EXPECT_TRUE(FileUtils::IsAssetPath(dir.str("content/x.txt")));
    EXPECT_FALSE(FileUtils::IsAssetPath(dir.str("data/x.txt")));
    EXPECT_EQ(FileUtils::GetAssetsPath(dir.str("content/UI/a.png")), "content/UI/a.png");
    EXPECT_EQ(FileUtils::GetAssetsPath("/elsewhere/a.png"), "/elsewhere/a.png");
}

class FileUtilsDiskTest : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string at(const std::string& rel) const { return dir.str(rel); }
};

TEST_F(FileUtilsDiskTest, MissingFilesGiveNeutralResults) {
    const std::string missing = at("nope.txt");
    EXPECT_EQ(FileUtils::GetFileLength(missing), 0);
    EXPECT_EQ(FileUtils::GetFileLength(""), 0);
    EXPECT_EQ(FileUtils::ReadText(missing), "");
    EXPECT_FALSE(FileUtils::ReadBytes(missing).has_value());
    EXPECT_FALSE(FileUtils::ReadLines(missing).has_value());
    EXPECT_FALSE(FileUtils::IsFileReadOnly(missing));
    EXPECT_FALSE(FileUtils::GetFileNames("").has_value());
    EXPECT_THROW(FileUtils::GetFileNames(at("no-folder")), fs::filesystem_error);

    engine::LogCapture log;
    EXPECT_FALSE(FileUtils::DeleteFile(missing));
    EXPECT_FALSE(FileUtils::CopyFile(missing, at("b.txt")));
    EXPECT_FALSE(FileUtils::MoveFile(missing, at("b.txt")));
    EXPECT_FALSE(FileUtils::DeleteFolder(at("no-folder")));
    EXPECT_FALSE(FileUtils::SetFileReadOnly(missing, true));
    EXPECT_TRUE(log.lines().empty());  // missing inputs are not failures
}

TEST_F(FileUtilsDiskTest, TextIsWrittenWithoutAndReadPastAByteOrderMark) {
    const std::string path = at("t.txt");
    FileUtils::SaveText("h\xC3\xA9llo", path);
    EXPECT_EQ(readFile(path), "h\xC3\xA9llo");  // no mark written
    FileUtils::SaveText("x", path);
    EXPECT_EQ(readFile(path), "x");  // an existing file is replaced whole
    EXPECT_EQ(FileUtils::GetFileLength(path), 1);

    struct Case {
        std::string bytes, text;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "abc",
         "abc"},
        {std::string("\xFF\xFE"
                     "a\0\xE9\0",
                     6),
         "a\xC3\xA9"},
        {std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8), "a\xF0\x9F\x98\x80"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        writeFile(path, c.bytes);
        EXPECT_EQ(FileUtils::ReadText(path), c.text);
    }
    EXPECT_THROW(FileUtils::SaveText("x", at("missing-folder/t.txt")), std::exception);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"t.txt"});  // no temporary file left behind
}

TEST_F(FileUtilsDiskTest, LinesFromFilesAndFromBytes) {
    const std::string path = at("lines.txt");
    writeFile(path,
              "\xEF\xBB\xBF"
              "one\r\ntwo\n\nthree\rfour\n");
    EXPECT_EQ(FileUtils::ReadLines(path), (std::vector<std::string>{"one", "two", "", "three", "four"}));

    std::vector<std::string> lines{"kept"};
    FileUtils::ReadLines("a\nb\r\nc\n\nd\ne", &lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"kept", "a", "b", "c"}));
    FileUtils::ReadLines("ignored", nullptr);
}

TEST_F(FileUtilsDiskTest, CreateTextFileMakesItsFolderAndTakesAnEncoding) {
    EXPECT_TRUE(FileUtils::CreateTextFile(at("deep/er/a.txt"), "v1"));
    EXPECT_TRUE(FileUtils::CreateTextFile(at("deep/er/a.txt"), "v2"));
    EXPECT_EQ(readFile(at("deep/er/a.txt")), "v2");
    EXPECT_TRUE(FileUtils::CreateTextFile(at("u.txt"), "a\xC3\xA9", FileUtils::TextEncoding::UTF16LE));
    EXPECT_EQ(readFile(at("u.txt")), std::string("\xFF\xFE"
                                                 "a\0\xE9\0",
                                                 6));
    EXPECT_EQ(FileUtils::ReadText(at("u.txt")), "a\xC3\xA9");
    EXPECT_TRUE(FileUtils::CreateTextFile(at("b.txt"), "z", FileUtils::TextEncoding::UTF8WithBOM));
    EXPECT_EQ(readFile(at("b.txt")), "\xEF\xBB\xBFz");

    writeFile(at("blocker"), "file in the way");
    engine::LogCapture log;
    EXPECT_FALSE(FileUtils::CreateTextFile(at("blocker/x.txt"), "x"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FileUtilsDiskTest, FoldersAndFullPaths) {
    EXPECT_FALSE(FileUtils::CreateFolder(""));
    EXPECT_TRUE(FileUtils::CreateFolder(at("f/g")));
    EXPECT_FALSE(FileUtils::CreateFolder(at("f/g")));
    EXPECT_TRUE(FileUtils::IsFolderPath(at("f/g")));

    EXPECT_EQ(FileUtils::GetFullPath(""), "");
    std::string full = FileUtils::GetFullPath(at("f/../h/leaf"), true);
    EXPECT_EQ(full, at("h/leaf"));
    EXPECT_TRUE(FileUtils::IsFolderPath(at("h/leaf")));

    EXPECT_EQ(FileUtils::GetParentFolderPath(at("f/g/")), at("f"));
    writeFile(at("f/g/x.txt"), "x");
    FileUtils::ClearFolder(at("f"));
    EXPECT_TRUE(FileUtils::IsFolderPath(at("f")));
    EXPECT_TRUE(fs::is_empty(at("f")));
}

TEST_F(FileUtilsDiskTest, ListingAndSearching) {
    writeFile(at("r/a.lua"), "1");
    writeFile(at("r/b.txt"), "22");
    writeFile(at("r/s/c.lua"), "333");
    writeFile(at("r/s/d.lua.bak"), "4");

    EXPECT_EQ(sorted(*FileUtils::GetFileNames(at("r"))),
              sorted({at("r/a.lua"), at("r/b.txt"), at("r/s/c.lua"), at("r/s/d.lua.bak")}));
    EXPECT_EQ(sorted(*FileUtils::GetFileNames(at("r"), "*.lua")), sorted({at("r/a.lua"), at("r/s/c.lua")}));
    EXPECT_EQ(*FileUtils::GetFileNames(at("r"), "*.lua", false), std::vector<std::string>{at("r/a.lua")});
    EXPECT_EQ(sorted(*FileUtils::GetFileNames(at("r"), "?.lua", true, true)),
              (std::vector<std::string>{"a.lua", "c.lua"}));
    EXPECT_EQ(sorted(*FileUtils::GetFileNames(at("r"), "*.lua", true, true, false)),
              (std::vector<std::string>{"a", "c"}));

    auto found = FileUtils::GetSearchFiles(at("r"), {"*.lua", "b.txt", "b.txt", "missing.txt", "s\\c.lua"});
    std::vector<std::string> wildcard(found.begin(), found.begin() + 2);
    EXPECT_EQ(sorted(wildcard), sorted({at("r/a.lua"), at("r/s/c.lua")}));
    // A named file comes once, and not again when a wildcard already listed it.
    EXPECT_EQ(std::vector<std::string>(found.begin() + 2, found.end()),
              std::vector<std::string>{at("r/b.txt")});
}

TEST_F(FileUtilsDiskTest, AssetFileRecordsBelowTheDataFolder) {
    engine::Player player{fishtest::playerIn(dir)};
    writeFile(at("content/UI/a.bytes"), "abcd");
    auto records = FileUtils::GetAssetFileInfos("UI", "*.bytes");
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0].name, "a.bytes");
    EXPECT_EQ((*records)[0].length, 4);
    EXPECT_EQ((*records)[0].fullName, at("content/UI/a.bytes"));
    EXPECT_FALSE(FileUtils::GetAssetFileInfos("").has_value());
}

TEST_F(FileUtilsDiskTest, CopyRespectsOverwriteAndReplacesReadOnlyTargets) {
    writeFile(at("src.txt"), "new");
    writeFile(at("dst.txt"), "old");
    {
        engine::LogCapture log;
        EXPECT_FALSE(FileUtils::CopyFile(at("src.txt"), at("dst.txt"), false));
        EXPECT_EQ(readFile(at("dst.txt")), "old");
        EXPECT_EQ(log.count(engine::LogSeverity::Error), 1u);  // logged as an exception
    }
    ASSERT_TRUE(FileUtils::SetFileReadOnly(at("dst.txt"), true));
    EXPECT_TRUE(FileUtils::IsFileReadOnly(at("dst.txt")));
    EXPECT_TRUE(FileUtils::CopyFile(at("src.txt"), at("dst.txt"), true));
    EXPECT_EQ(readFile(at("dst.txt")), "new");
    EXPECT_TRUE(FileUtils::DeleteFile(at("dst.txt")));
    EXPECT_FALSE(fs::exists(at("dst.txt")));
}

TEST_F(FileUtilsDiskTest, MoveClearsTheReadOnlyFlag) {
    writeFile(at("m.txt"), "m");
    ASSERT_TRUE(FileUtils::SetFileReadOnly(at("m.txt"), true));
    {
        engine::LogCapture log;
        EXPECT_FALSE(
            FileUtils::MoveFile(at("m.txt"), at("moved/m2.txt")));  // no target folder: logged failure
        EXPECT_EQ(log.count(engine::LogSeverity::Error), 1u);
    }
    fs::create_directories(at("moved"));
    EXPECT_TRUE(FileUtils::MoveFile(at("m.txt"), at("moved/m2.txt")));
    EXPECT_FALSE(fs::exists(at("m.txt")));
    EXPECT_EQ(readFile(at("moved/m2.txt")), "m");
    EXPECT_FALSE(FileUtils::IsFileReadOnly(at("moved/m2.txt")));

    writeFile(at("other.txt"), "o");
    engine::LogCapture log;
    EXPECT_FALSE(FileUtils::MoveFile(at("other.txt"), at("moved/m2.txt"), false));
    EXPECT_EQ(readFile(at("moved/m2.txt")), "m");
    EXPECT_TRUE(fs::exists(at("other.txt")));
}

TEST_F(FileUtilsDiskTest, FolderCopyMergesAndMoveReplaces) {
    writeFile(at("s/a.txt"), "a");
    writeFile(at("s/sub/b.txt"), "b");
    writeFile(at("t/a.txt"), "stale");
    writeFile(at("t/keep.txt"), "k");

    EXPECT_TRUE(FileUtils::CopyFolder(at("s"), at("t"), false));
    EXPECT_EQ(readFile(at("t/a.txt")), "a");
    EXPECT_EQ(readFile(at("t/sub/b.txt")), "b");
    EXPECT_EQ(readFile(at("t/keep.txt")), "k");

    EXPECT_TRUE(FileUtils::CopyFolder(at("s"), at("u"), true));
    EXPECT_TRUE(FileUtils::CopyFolder(at("s"), at("t"), true));
    EXPECT_FALSE(fs::exists(at("t/keep.txt")));  // replaced whole

    EXPECT_TRUE(FileUtils::MoveFolder(at("u"), at("t"), true));
    EXPECT_FALSE(fs::exists(at("u")));
    EXPECT_EQ(readFile(at("t/sub/b.txt")), "b");
    {
        engine::LogCapture log;
        EXPECT_FALSE(FileUtils::MoveFolder(at("t"), at("s"), false));  // the target exists
    }
    EXPECT_TRUE(FileUtils::DeleteFolder(at("t")));
    EXPECT_FALSE(fs::exists(at("t")));
}

TEST_F(FileUtilsDiskTest, FolderCopyKeepsLinksToFoldersAsLinks) {
    writeFile(at("s/sub/b.txt"), "b");
    writeFile(at("elsewhere/x.txt"), "x");
    fs::create_directory_symlink("..", at("s/sub/loop"));
    fs::create_directory_symlink("../elsewhere", at("s/out"));
    writeFile(at("t/out"), "a file where the copy puts a link");

    EXPECT_TRUE(FileUtils::CopyFolder(at("s"), at("t"), false));
    EXPECT_EQ(readFile(at("t/sub/b.txt")), "b");
    EXPECT_TRUE(fs::is_symlink(at("t/sub/loop")));
    EXPECT_EQ(fs::read_symlink(at("t/out")), "../elsewhere");
}

TEST_F(FileUtilsDiskTest, FolderReadOnlyKeepsOtherPermissions) {
    fs::create_directories(at("ro"));
    fs::permissions(at("ro"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    auto before = fs::status(at("ro")).permissions();
    EXPECT_TRUE(FileUtils::SetFolderReadOnly(at("ro"), true));
    EXPECT_EQ(fs::status(at("ro")).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_TRUE(FileUtils::SetFolderReadOnly(at("ro"), false));
    EXPECT_EQ(fs::status(at("ro")).permissions(), before);
    EXPECT_FALSE(FileUtils::SetFolderReadOnly(at("none"), true));
}

}  // namespace
}  // namespace ROZazuvi
