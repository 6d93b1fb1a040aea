// Stored files: the one atomic writer and the preferences file on top of it.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/device/FileIO.h"
#include "engine/device/Prefs.h"
#include "tests/support/Scratch.h"

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogSeverity;
using engine::Prefs;

// What reaches the disk, in order, while `recording` is on: "fsync file", "fsync folder", "rename".
bool recording = false;
std::vector<std::string> diskEvents;

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// Stand in front of the C library's calls so the test sees what the writer asks of the disk.
extern "C" int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    if (recording) {
        // fsync is given only a descriptor, so fstat has to tell a folder from a file. The struct
        // starts zeroed, so a descriptor that fstat cannot read counts as a file.
        struct stat st {};
        ::fstat(fd, &st);
        diskEvents.push_back(S_ISDIR(st.st_mode) ? "fsync folder" : "fsync file");
    }
    // The real call still runs and its result goes back unchanged, so the writer sees true disk
    // errors.
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    // Noted before the call, so a rename that then fails is in the list too.
    if (recording) diskEvents.push_back("rename");
    return real(from, to);
}

namespace {

// Does not follow a link at the end of the path: for a link this gives the link's own permissions,
// so pass the target to learn about the file.
fs::perms mode(const fs::path& p) {
    return fs::symlink_status(p).permissions();
}

TEST(AtomicWrite, KeepsThePermissionsOfTheFileItReplaces) {
    fishtest::ScratchDir dir;
    // The modes are 0600, 0640 and 0700. Under a umask of 022 a new file would get 0644, which is
    // none of them, so a writer that forgot to carry the old mode over would fail in each round.
    for (fs::perms bits :
         {fs::perms::owner_read | fs::perms::owner_write,
          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, fs::perms::owner_all}) {
        const fs::path file = dir.path / "stored";
        fishtest::writeFile(file, "old");
        fs::permissions(file, bits);
        engine::writeFileAtomically(file.string(), "new");
        EXPECT_EQ(fishtest::readFile(file), "new");
        EXPECT_EQ(mode(file), bits);
        fs::remove(file);
    }
    // A new file gets what the umask allows of read and write for all, as any other new file.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    engine::writeFileAtomically((dir.path / "fresh").string(), "x");
    // The mask can only be read by setting it, hence the two umask calls before the write. With
    // 022 the expected mode is 0666 & ~022 = 0644.
    EXPECT_EQ(static_cast<mode_t>(mode(dir.path / "fresh")), 0666 & ~mask);
}

// A rename onto a link replaces the link itself, so the writer has to find the final target first
// and put its temporary file in place there. The cases are one link, a link to a link, and a link
// whose target does not exist yet.
TEST(AtomicWrite, WritesThroughLinksToTheirTargets) {
    fishtest::ScratchDir dir;
    fs::create_directories(dir.path / "real");
    fishtest::writeFile(dir.path / "real/file", "old");
    fs::permissions(dir.path / "real/file", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real/file", dir.path / "link");  // relative to the link's folder
    fs::create_symlink(dir.path / "link", dir.path / "chain");
    fs::create_symlink("real/later", dir.path / "dangling");

    engine::writeFileAtomically((dir.path / "link").string(), "one");
    EXPECT_EQ(fishtest::readFile(dir.path / "real/file"), "one");
    engine::writeFileAtomically((dir.path / "chain").string(), "two");
    EXPECT_EQ(fishtest::readFile(dir.path / "real/file"), "two");
    EXPECT_EQ(mode(dir.path / "real/file"), fs::perms::owner_read | fs::perms::owner_write);
    engine::writeFileAtomically((dir.path / "dangling").string(), "three");
    EXPECT_EQ(fishtest::readFile(dir.path / "real/later"), "three");
    for (const char* link : {"link", "chain", "dangling"})
        EXPECT_TRUE(fs::is_symlink(dir.path / link)) << link;
    // Nothing is left beside the files.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path / "real")) ++entries;
    // The two are "file" and "later", the latter created through the dangling link. A temporary
    // file left in the target's folder would make three.
    EXPECT_EQ(entries, 2u);

    // This link names itself, so following it never reaches a file. The writer has to give up and
    // report an error instead of going round forever.
    fs::create_symlink("loop", dir.path / "loop");
    std::string error;
    EXPECT_FALSE(engine::tryWriteFileAtomically((dir.path / "loop").string(), "x", error));
    EXPECT_FALSE(error.empty());
}

// The order is what survives a crash: the contents must be on disk before the name points at them,
// and the folder's flush makes the rename itself last. Comparing the whole list also rejects extra
// or repeated calls.
TEST(AtomicWrite, FlushesTheFileBeforeTheRenameAndTheFolderAfter) {
    fishtest::ScratchDir dir;
    fishtest::writeFile(dir.path / "stored", "old");
    diskEvents.clear();
    recording = true;
    engine::writeFileAtomically((dir.path / "stored").string(), "new");
    recording = false;
    EXPECT_EQ(diskEvents, (std::vector<std::string>{"fsync file", "rename", "fsync folder"}));
}

TEST(AtomicWrite, AFailureKeepsTheOldFileAndLeavesNoTemporary) {
    fishtest::ScratchDir dir;
    fs::create_directories(dir.path / "folder");
    fishtest::writeFile(dir.path / "folder/inside", "x");
    std::string error;
    // A file cannot be renamed over a folder, so the failure comes from the target itself, and the
    // message has to name it. In the second call the parent folder is missing.
    EXPECT_FALSE(engine::tryWriteFileAtomically((dir.path / "folder").string(), "bytes", error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
    EXPECT_FALSE(engine::tryWriteFileAtomically((dir.path / "missing/file").string(), "bytes", error));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++entries;
    // Only "folder" may remain: neither a temporary file nor a newly made "missing" folder.
    EXPECT_EQ(entries, 1u);
    EXPECT_EQ(fishtest::readFile(dir.path / "folder/inside"), "x");
}

class PrefsFile : public ::testing::Test {
protected:
    fishtest::ScratchDir dir;
    // Built from dir, so dir has to stay declared above it: members are initialised in the order
    // of declaration.
    const fs::path file = dir.path / "prefs.json";
    LogCapture cap;
    // Prefs is reached through static calls and outlives a test. This body runs before dir and cap
    // are destroyed, so the open happens while the scratch folder still exists.
    ~PrefsFile() override { Prefs::open(""); }
    // Opens the same path again, as a new run would. Some tests do not call Save first, so values
    // have to reach the file through the setters or through the open itself.
    void restart() { Prefs::open(file.string()); }
};

TEST_F(PrefsFile, FloatsThatAreNotFiniteSurviveARestart) {
    restart();
    const float inf = std::numeric_limits<float>::infinity();
    // JSON has no number for NaN or the infinities, so these need a form of their own in the file.
    // The others try the ends of the range, the sign of zero, and a fraction that comes back equal
    // only if enough digits are written.
    const std::pair<const char*, float> floats[] = {{"nan", std::numeric_limits<float>::quiet_NaN()},
                                                    {"inf", inf},
                                                    {"-inf", -inf},
                                                    {"max", std::numeric_limits<float>::max()},
                                                    {"tiny", std::numeric_limits<float>::denorm_min()},
                                                    {"-0", -0.0f},
                                                    {"third", 1.0f / 3.0f}};
    for (auto [key, value] : floats) Prefs::SetFloat(key, value);
    Prefs::SetInt("PRIVACY_KEY", 1);
    Prefs::SetString("name", "fish");
    restart();
    EXPECT_TRUE(std::isnan(Prefs::GetFloat("nan")));
    for (auto [key, value] : floats) {
        // NaN is unequal even to itself, so it is checked on its own above and skipped here.
        if (std::isnan(value)) continue;
        const float back = Prefs::GetFloat(key, 99.0f);
        EXPECT_EQ(back, value) << key;
        // -0.0f == 0.0f holds, so the comparison above would not notice a lost sign.
        EXPECT_EQ(std::signbit(back), std::signbit(value)) << key;
    }
    EXPECT_EQ(Prefs::GetInt("PRIVACY_KEY"), 1);
    EXPECT_EQ(Prefs::GetString("name"), "fish");
    EXPECT_FALSE(fs::exists(dir.path / "prefs.json.corrupt"));
    EXPECT_EQ(cap.count(LogSeverity::Error), 0u);
}

TEST_F(PrefsFile, FilesOfEarlierVersionsStillRead) {
    // Earlier versions wrote null for a float that was not finite.
    fishtest::writeFile(file, R"({"float": {"volume": 0.5, "broken": null},
                                   "int": {"PRIVACY_KEY": 1, "big": 2147483647, "low": -2147483648},
                                   "string": {"name": "fi\u00e9sh"}})");
    restart();
    EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.5f);
    EXPECT_TRUE(std::isnan(Prefs::GetFloat("broken")));
    EXPECT_EQ(Prefs::GetInt("PRIVACY_KEY"), 1);
    EXPECT_EQ(Prefs::GetInt("big"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is
    // applied only after the literal is read.
    EXPECT_EQ(Prefs::GetInt("low"), -2147483647 - 1);
    EXPECT_EQ(Prefs::GetString("name"), "fi\xc3\xa9sh");
    EXPECT_FALSE(fs::exists(dir.path / "prefs.json.corrupt"));
    EXPECT_EQ(cap.count(LogSeverity::Error), 0u);
}

TEST_F(PrefsFile, TextsThatAreNotUtf8AreRefusedAndOthersStillSave) {
    restart();
    Prefs::SetString("name", "fish");
    // 0xE6 opens a character of three bytes and only one more follows. The refused call must leave
    // the earlier "fish" in place.
    Prefs::SetString("name", "cut \xe6\x97");  // half a character
    Prefs::SetString("latin1", "caf\xe9");
    Prefs::SetInt("\xff", 1);
    Prefs::SetFloat("\xc0\xaf", 1.0f);  // an overlong "/"
    // One error for each refused call: two values and two keys, since keys are checked as well.
    EXPECT_EQ(cap.count(LogSeverity::Error, "not valid UTF-8"), 4u);
    EXPECT_EQ(Prefs::GetString("name"), "fish");
    EXPECT_FALSE(Prefs::HasKey("latin1"));
    Prefs::SetInt("later", 3);
    Prefs::SetString("\xe9\xad\x9a", "\xf0\x9f\x90\x9f");
    EXPECT_TRUE(Prefs::Save());
    restart();
    EXPECT_EQ(Prefs::GetString("name"), "fish");
    EXPECT_EQ(Prefs::GetInt("later"), 3);
    EXPECT_EQ(Prefs::GetString("\xe9\xad\x9a"), "\xf0\x9f\x90\x9f");
    EXPECT_EQ(cap.count(LogSeverity::Error, "cannot write"), 0u);
}

TEST_F(PrefsFile, EntriesThatDoNotFitAreLeftOutAndKeptInACopy) {
    // Three entries fit and seven do not. "wide" is 2^32, which cut to 32 bits would turn into 0
    // and pass for a real setting, so the range has to be checked before narrowing.
    const std::string text =
        R"({"int": {"text": "3", "count": 2, "huge": 1e20, "half": 1.5, "wide": 4294967296},
                                 "float": {"list": [1], "share": 0.25, "word": "many"},
                                 "string": {"number": 5, "answer": "yes"}})";
    fishtest::writeFile(file, text);
    restart();
    EXPECT_EQ(Prefs::GetInt("count"), 2);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("share"), 0.25f);
    EXPECT_EQ(Prefs::GetString("answer"), "yes");
    for (const char* key : {"text", "huge", "half", "wide", "list", "word", "number"})
        EXPECT_FALSE(Prefs::HasKey(key)) << key;
    EXPECT_EQ(cap.count(LogSeverity::Error, "left out"), 7u);
    // The copy holds the file's exact text, so the entries left out can still be recovered from
    // it.
    EXPECT_EQ(fishtest::readFile(dir.path / "prefs.json.corrupt"), text);
    Prefs::SetInt("count", 5);
    restart();
    EXPECT_EQ(Prefs::GetInt("count"), 5);
    EXPECT_EQ(Prefs::GetString("answer"), "yes");
}

}  // namespace
