/*
 * Runs the cipher tool as a separate process on files in a scratch folder, then checks its exit
 * code, its error text and the bytes it leaves behind. Two kinds of check back each other up: some
 * tests decipher with the tool itself, others with EncryptTool inside the test process, which ties
 * the tool's output to what the client code reads. Both sides need the same key settings, so the
 * fixture loads them for this process and each command line names the same file through --keys.
 * Encrypting rewrites its input in place, while decrypting takes an input and an output path.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/core/app/KeySettings.h"
#include "client/resources/EncryptTool.h"

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CipherToolTest : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time apart; within one process the
    // tests run in turn and share this path, so TearDown must empty it.
    fs::path dir = fs::temp_directory_path() / ("fish-cipher-tool-" + std::to_string(::getpid()));
    std::string keys =
        env("FISH_SOURCE_DIR", FISH_TEST_SOURCE_DIR) + std::string("/demo/keys/keysettings.json");
    std::string tool = env("FISH_BINARY_DIR", FISH_TEST_BINARY_DIR) + std::string("/tools/cipher/fishcipher");

    void SetUp() override {
        fs::create_directories(dir);
        // A fatal failure here skips the test body, but TearDown still runs and removes the
        // folder.
        ASSERT_TRUE(fs::exists(tool)) << "no cipher tool at " << tool;
        ASSERT_TRUE(KeySettings::Load(keys));
    }
    void TearDown() override {
        fs::remove_all(dir);
        KeySettings::SetCurrent(nullptr);
    }
    // Exit code of the tool with these arguments; its error output goes to err.txt.
    int run(const std::string& arguments) {
        // The arguments go to the shell as they are, so callers must wrap paths with q. Each run
        // truncates err.txt, so its text has to be read before the next run.
        std::string cmd = "'" + tool + "' " + arguments + " 2>'" + (dir / "err.txt").string() + "'";
        int status = std::system(cmd.c_str());
        // A status that is not a normal exit becomes -1, which matches none of the codes the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Single quotes keep spaces and shell characters literal; the path itself must not contain a
    // single quote.
    std::string q(const fs::path& p) const { return "'" + p.string() + "'"; }
};

TEST_F(CipherToolTest, EnciphersAsTheClientReadsAndDeciphersBack) {
    const std::string plain(100000, 'q');
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the tool opens it.
    std::ofstream(dir / "a.qka", std::ios::binary) << plain;
    std::ofstream(dir / "s.lua", std::ios::binary) << "short";

    ASSERT_EQ(run("encrypt --keys " + q(keys) + " " + q(dir / "a.qka")), 0);
    ASSERT_EQ(run("encrypt --keys " + q(keys) + " --key script " + q(dir / "s.lua")), 0);
    // 100000 bytes become 100001. That is no multiple of 16, so the stored file is not simply one
    // run of whole 16-byte blocks.
    EXPECT_EQ(fs::file_size(dir / "a.qka"), plain.size() + 1);

    std::stringstream ms;
    // With no --key option the tool's result must open with K1; the files made by the lua command
    // further down open with K2.
    EncryptTool::DecryptToStreamByAES((dir / "a.qka").string(), EncryptTool::K1(), ms);
    EXPECT_TRUE(ms.str() == plain);

    ASSERT_EQ(run("decrypt --keys " + q(keys) + " --key script " + q(dir / "s.lua") + " " + q(dir / "s.out")),
              0);
    EXPECT_EQ(read(dir / "s.out"), "short");
    ASSERT_EQ(run("decrypt --keys " + q(keys) + " " + q(dir / "a.qka") + " " + q(dir / "a.out")), 0);
    EXPECT_TRUE(read(dir / "a.out") == plain);
}

TEST_F(CipherToolTest, FilesOfManyPiecesDecipherWhole) {
    // Three and a bit deciphering pieces, with bytes that differ from piece to piece.
    std::string plain(3 * EncryptTool::BUFFER_SIZE + 12345, '\0');
    // Index 1 gives 7919 >> 5 = 247, and index 2 gives 494, cut to the byte 238. Neighbouring
    // bytes always differ, so data shifted by one place shows up in the comparison.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>((i * 7919u) >> 5);
    std::ofstream(dir / "big.qka", std::ios::binary) << plain;
    ASSERT_EQ(run("encrypt --keys " + q(keys) + " " + q(dir / "big.qka")), 0);
    ASSERT_EQ(run("decrypt --keys " + q(keys) + " " + q(dir / "big.qka") + " " + q(dir / "big.out")), 0);
    EXPECT_TRUE(read(dir / "big.out") == plain);
}

TEST_F(CipherToolTest, FailuresAreReportedByExitCode) {
    std::ofstream(dir / "a.qka", std::ios::binary) << std::string(64, 'z');
    ASSERT_EQ(run("encrypt --keys " + q(keys) + " " + q(dir / "a.qka")), 0);

    // Deciphered with the other key: a clear failure and no output file.
    EXPECT_EQ(run("decrypt --keys " + q(keys) + " --key script " + q(dir / "a.qka") + " " + q(dir / "x")), 1);
    EXPECT_FALSE(fs::exists(dir / "x"));
    // The text comes from the decrypt run just above, the last one to write err.txt.
    EXPECT_NE(read(dir / "err.txt").find("Padding"), std::string::npos);

    // Over an existing file: it stays as it was, and no temporary is left beside it.
    std::ofstream(dir / "kept", std::ios::binary) << "old bytes";
    EXPECT_EQ(run("decrypt --keys " + q(keys) + " --key script " + q(dir / "a.qka") + " " + q(dir / "kept")),
              1);
    EXPECT_EQ(read(dir / "kept"), "old bytes");
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

    // Exit code 1 means the work itself failed, as with a wrong key or a missing input. Code 2
    // covers commands that cannot be started: no --keys, a key file that does not exist, decrypt
    // without an output path, or an unknown command.
    EXPECT_EQ(run("encrypt --keys " + q(keys) + " " + q(dir / "missing")), 1);
    EXPECT_EQ(run("encrypt " + q(dir / "a.qka")), 2);
    EXPECT_EQ(run("encrypt --keys " + q(dir / "nokeys.json") + " " + q(dir / "a.qka")), 2);
    EXPECT_EQ(run("decrypt --keys " + q(keys) + " " + q(dir / "a.qka")), 2);
    EXPECT_EQ(run("shuffle --keys " + q(keys)), 2);
}

TEST_F(CipherToolTest, ScriptFolderGetsStoredNames) {
    fs::create_directories(dir / "lua/ui");
    std::ofstream(dir / "lua/ui/Main.lua", std::ios::binary) << "return { name = 'a script of some length' }";
    // The command takes a folder and descends into it, replacing each script by an enciphered file
    // with the .lcd extension.
    ASSERT_EQ(run("lua --keys " + q(keys) + " " + q(dir / "lua")), 0);
    EXPECT_FALSE(fs::exists(dir / "lua/ui/Main.lua"));
    std::stringstream ms;
    EncryptTool::DecryptToStreamByAES((dir / "lua/ui/Main.lcd").string(), EncryptTool::K2(), ms);
    EXPECT_EQ(ms.str(), "return { name = 'a script of some length' }");
}

TEST_F(CipherToolTest, ScriptFolderWalkStaysInsideTheFolder) {
    const std::string script = "return { name = 'a script of some length' }";
    fs::create_directories(dir / "lua/ui");
    fs::create_directories(dir / "outside/deep");
    std::ofstream(dir / "lua/ui/Main.lua", std::ios::binary) << script;
    std::ofstream(dir / "outside/Other.lua", std::ios::binary) << script;
    std::ofstream(dir / "outside/deep/Far.lua", std::ios::binary) << script;
    std::ofstream(dir / "outside/Linked.lua", std::ios::binary) << script;
    // A relative link target resolves from the folder holding the link, so this one leads to the
    // scratch folder's own "outside".
    fs::create_directory_symlink("../outside", dir / "lua/out");  // out of the folder
    fs::create_directory_symlink("..", dir / "lua/ui/loop");      // back into it, for ever
    fs::create_symlink(dir / "outside/Linked.lua", dir / "lua/Linked.lua");

    EXPECT_EQ(run("lua --keys " + q(keys) + " " + q(dir / "lua")), 0) << read(dir / "err.txt");
    for (const char* file : {"Other.lua", "deep/Far.lua", "Linked.lua"})
        EXPECT_EQ(read(dir / "outside" / file), script) << file;
    EXPECT_TRUE(fs::is_symlink(dir / "lua/out"));
    EXPECT_TRUE(fs::is_symlink(dir / "lua/ui/loop"));
    // The linked script is enciphered as a copy in the folder.
    for (const char* stored : {"lua/ui/Main.lcd", "lua/Linked.lcd"}) {
        // symlink_status looks at the entry itself, so a link that merely leads to a regular file
        // would fail here.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(dir / stored))) << stored;
        std::stringstream ms;
        EncryptTool::DecryptToStreamByAES((dir / stored).string(), EncryptTool::K2(), ms);
        EXPECT_EQ(ms.str(), script) << stored;
    }
    // Plain exists would follow the link and also report false for a dangling one; this form
    // proves that the link itself is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "lua/Linked.lua")));
}

TEST_F(CipherToolTest, EncipheringInPlaceKeepsModeAndLinks) {
    const std::string plain(100, 'p');
    std::ofstream(dir / "private.qka", std::ios::binary) << plain;
    fs::permissions(dir / "private.qka", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("private.qka", dir / "link.qka");

    // The tool is given the link, yet the target must change. Renaming a new file over the link's
    // name would replace the link and leave private.qka in plain text.
    ASSERT_EQ(run("encrypt --keys " + q(keys) + " " + q(dir / "link.qka")), 0) << read(dir / "err.txt");
    EXPECT_TRUE(fs::is_symlink(dir / "link.qka"));
    EXPECT_EQ(fs::status(dir / "private.qka").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    std::stringstream ms;
    EncryptTool::DecryptToStreamByAES((dir / "private.qka").string(), EncryptTool::K1(), ms);
    EXPECT_EQ(ms.str(), plain);

    // Input and output are the same file here, so the input must be read before the output
    // replaces it.
    ASSERT_EQ(run("decrypt --keys " + q(keys) + " " + q(dir / "link.qka") + " " + q(dir / "link.qka")), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.qka"));
    EXPECT_EQ(read(dir / "private.qka"), plain);
    EXPECT_EQ(fs::status(dir / "private.qka").permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace ROZazuvi
