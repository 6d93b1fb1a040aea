// Unpacking of plain and scrambled package archives: what lands in the target folder, what is
// refused, the progress values, and the per-archive registry with its stops and waits.
#include <gtest/gtest.h>

#include <map>

#include "ArchiveFixture.h"
#include "client/core/helpers/Utility.h"
#include "client/resources/ZipReadStream.h"
#include "engine/assets/Stream.h"
#include "tests/resources/StreamReading.h"

namespace {

using namespace ROZazuvi;
using namespace ROZazuvi::ziptest;
using Kind = fishpack::ArchiveEntry::Kind;

// Four files and one folder; the tests below count on four files for the progress values and the
// observer calls. The binary entry gives its length, 4, because its first byte is zero and a plain
// C string would end there. The first file is 70003 bytes long, the others are tiny or empty, so
// both extremes pass through the same code.
const std::vector<fishpack::ArchiveEntry> kFiles = {
    {"RsFls/a.qka", std::string(70000, 'a') + "end"},
    {"Config/", "", Kind::Folder},
    {"Config/t.txt", "table"},
    {"deep/er/still/x.bin", std::string("\0\1\2\3", 4)},
    {"empty.txt", ""},
};

std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// Each case stores the same archive in another form and must end with the same files, the same
// progress steps and the archive gone.
TEST_F(ArchiveFixture, UnpacksPlainAndScrambledArchivesToTheSameFiles) {
    const std::string zip = fishpack::zipArchive(kFiles);
    struct Case {
        std::string name;
        std::string stored;
        std::string key;  // DADav.PAK_K while unpacking
        bool slow;
    };
    // The second case shows that a key alone does not make an archive scrambled: plain bytes must
    // still be read as they are while a key is set. The key lengths differ so that the repeating
    // of the key is covered from one byte upwards.
    const std::vector<Case> cases = {
        {"plain", zip, "", false},
        {"plain with a key set", zip, "k", false},
        {"one-byte key", fishpack::scramble(zip, bytesOf("\x5a")), "\x5a", false},
        {"long key", fishpack::scramble(zip, bytesOf("a key of some length")), "a key of some length", false},
        {"slow mode", fishpack::scramble(zip, bytesOf("xyz")), "xyz", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, files left by the case before could pass for freshly unpacked ones.
        fs::remove_all(target);
        DADav::PAK_K = bytesOf(c.key);
        // Stored again for each case, since a successful unpacking deletes the archive.
        const std::string archive = storeArchive("a.lzp", c.stored);
        std::vector<float> progress;
        auto t = ZipUtil::UnCompress(
            archive, target,
            [&](float p) {
                // The callback comes on the main thread, which is why the vector can be filled and
                // read here without a lock.
                EXPECT_TRUE(engine::isMainThread());
                progress.push_back(p);
            },
            c.slow);
        ASSERT_TRUE(finish(t));
        ASSERT_FALSE(t.isFaulted()) << errorOf(t);
        // The task can be complete before its last progress call has been delivered, so the main
        // loop is pumped until the 1 arrives.
        pumpUntil([&] { return !progress.empty() && progress.back() == 1.f; });
        for (const auto& e : kFiles)
            if (e.kind == Kind::File) {
                EXPECT_EQ(fishtest::readFile(target + e.name), e.bytes) << e.name;
            }
        EXPECT_FALSE(fs::exists(archive)) << "the archive is deleted after success";
        EXPECT_FALSE(ZipUtil::IsUnCompressing(archive));
        // 0 first, one ratio per file entry, 0.99 because headers and the directory take room, 1 last.
        ASSERT_EQ(progress.size(), 1u + 4u + 1u + 1u);
        // Of the seven values, index 0 is the start, 1 to 4 belong to the four files, 5 is the
        // 0.99 and 6 the end. The folder entry reports none.
        EXPECT_EQ(progress.front(), 0.f);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_LT(progress[4], 1.f);
        EXPECT_EQ(progress[5], 0.99f);
        EXPECT_EQ(progress[6], 1.f);
    }
}

TEST_F(ArchiveFixture, AScrambledArchiveReadsThroughItsStreamAsThePlainArchive) {
    const std::string zip = fishpack::zipArchive(kFiles);
    const auto key = bytesOf("seven b");
    const std::string archive = storeArchive("s.lzp", fishpack::scramble(zip, key));
    // The key has seven bytes, so pieces of 1 and 3 end in the middle of it, 7 ends exactly with
    // it, and the large ones cover many repeats in one read.
    for (std::size_t piece : {1u, 3u, 7u, 4096u, 100000u}) {
        SCOPED_TRACE(piece);
        // The 5 is the length of the QKPAK header in front of the scrambled bytes. Length and Seek
        // must leave it out, so position 0 is the first byte of the zip itself.
        ZipReadStream s(engine::FileStream::OpenRead(archive), key, 5);
        ASSERT_EQ(s.Length(), static_cast<int64_t>(zip.size()));
        // The reader's own walk: the end of the directory, then back to the start, then forward.
        std::string tail(22, '\0');
        // 22 bytes is the size of a zip's end record without a comment. Starting there means the
        // key position must be worked out from the offset, not counted from earlier reads.
        s.Seek(-22, engine::SeekOrigin::End);
        s.ReadExactly(std::span<uint8_t>(reinterpret_cast<uint8_t*>(tail.data()), tail.size()));
        EXPECT_EQ(tail, zip.substr(zip.size() - 22));
        EXPECT_EQ(s.Seek(0, engine::SeekOrigin::Begin), 0);
        // This read follows a jump back from the end, so a key position kept from the tail would
        // spoil the very first byte.
        const auto all = fishtest::readAll(s, piece);
        EXPECT_TRUE(std::string(all.begin(), all.end()) == zip) << "read in pieces of " << piece;
    }
}

TEST_F(ArchiveFixture, KeepsTheArchiveWhenAskedTo) {
    const std::string archive = storeArchive("keep.lzp", fishpack::zipArchive(kFiles));
    // The empty callback shows that progress is optional.
    auto t = ZipUtil::UnCompress(archive, target, {}, false, /*autoDelete*/ false);
    ASSERT_TRUE(finish(t));
    EXPECT_FALSE(t.isFaulted()) << errorOf(t);
    EXPECT_TRUE(fs::exists(archive));
    EXPECT_EQ(fishtest::readFile(target + "Config/t.txt"), "table");
}

TEST_F(ArchiveFixture, RefusesArchivesThatCannotBeReadOrLeaveTheTarget) {
    const std::string zip = fishpack::zipArchive(kFiles);
    const auto key = bytesOf("secret");
    // Wraps the bad entries between two harmless ones. first.txt tells whether anything was
    // written before the refusal, after.txt whether the work went on behind it.
    auto hostile = [&](std::vector<fishpack::ArchiveEntry> bad) {
        std::vector<fishpack::ArchiveEntry> entries = {{"first.txt", "before"}};
        entries.insert(entries.end(), bad.begin(), bad.end());
        entries.push_back({"after.txt", "after"});
        return fishpack::zipArchive(entries);
    };
    struct Case {
        std::string name;
        std::string stored;
        std::string key;
        std::string reason;  // part of the failure line
    };
    // XORed with the key starting at the header's first byte instead of the first byte behind it.
    std::string shifted = "QKPAK";
    // With a six-byte key, byte 0 of the zip is combined with key[5] and byte 1 with key[0], while
    // a reader that starts the key behind the header expects key[0] and key[1].
    for (std::size_t k = 0; k < zip.size(); ++k)
        shifted.push_back(static_cast<char>(static_cast<uint8_t>(zip[k]) ^ key[(k + 5) % key.size()]));
    // The entry data2/../../outside.txt goes down one folder and up two, so it ends beside the
    // target although it does not start with a parent segment. The absolute name points at that
    // same outside.txt, which lets one check below serve all of these names.
    const std::vector<Case> cases = {
        {"scrambled with an empty key", fishpack::scramble(zip, key), "", "key is empty"},
        {"key index off by the header", shifted, "secret", ""},
        {"shorter than the header", "PK", "secret", "damaged"},
        {"not an archive", std::string(300, 'z'), "", "damaged"},
        {"the scrambled header alone", "QKPAK", "secret", "not an archive"},
        {"an empty file", "", "", "not an archive"},
        {"parent segment first", hostile({{"../outside.txt", "x"}}), "", "parent segment"},
        {"parent segment inside", hostile({{"data2/../../outside.txt", "x"}}), "", "parent segment"},
        {"absolute name", hostile({{(dir.path / "outside.txt").string(), "x"}}), "", "absolute"},
        {"backslashes", hostile({{"..\\outside.txt", "x"}}), "", "backslash"},
        {"drive letter", hostile({{"C:/outside.txt", "x"}}), "", "drive letter"},
        {"link entry", hostile({{"link", "/etc/passwd", Kind::Link}}), "", "link entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(target);
        // Cleared for each case, because the error line is expected exactly once and the archive
        // has the same name every time.
        log.clear();
        DADav::PAK_K = bytesOf(c.key);
        const std::string archive = storeArchive("bad.lzp", c.stored);
        auto t = ZipUtil::UnCompress(archive, target);
        ASSERT_TRUE(finish(t));
        ASSERT_TRUE(t.isFaulted());
        // A canceled task is told apart from a failed one: damage or a refused name must not look
        // like a stop by the caller.
        EXPECT_FALSE(t.isCanceled());
        EXPECT_NE(errorOf(t).find(c.reason), std::string::npos) << errorOf(t);
        EXPECT_EQ(log.count(engine::LogSeverity::Error, "UnCompress failed " + archive + " : "), 1u);
        EXPECT_TRUE(fs::exists(archive)) << "a failed archive stays for the next attempt";
        EXPECT_FALSE(fs::exists(dir.path / "outside.txt"));
        EXPECT_FALSE(fs::exists(target + "link"));
        EXPECT_FALSE(fs::exists(target + "after.txt"));
        // Every name is checked before the first byte is written: nothing of the archive lands.
        EXPECT_FALSE(fs::exists(target + "first.txt"));
        EXPECT_FALSE(ZipUtil::IsUnCompressing(archive));
    }
}

// Unpacked into the game data, an archive never writes the updater's own files: its record, its
// download folder or download parts. Nothing of such an archive is written.
TEST_F(ArchiveFixture, RefusesTheUpdatersOwnFilesInTheGameData) {
    const std::string gameData = Utility::GameDataPath();
    // ./version.json reaches the record under another spelling, so comparing the raw name would
    // let it through. lua/a.dl lies outside the download folder and is refused for its ending
    // alone.
    for (const std::string name : {"version.json", "./version.json", "Update/MainRes_1.0.0.1_udt.lzp",
                                   "Update/x.lzp.dl", "lua/a.dl"}) {
        SCOPED_TRACE(name);
        fs::remove_all(gameData);
        // The known text lets the test see whether the record was overwritten, not merely that a
        // file of that name exists.
        fishtest::writeFile(fs::path(gameData) / "version.json", "the record");
        const std::string archive =
            storeArchive("u.lzp", fishpack::zipArchive({{"first.txt", "before"}, {name, "{}"}}));
        auto t = ZipUtil::UnCompress(archive, gameData);
        ASSERT_TRUE(finish(t));
        ASSERT_TRUE(t.isFaulted());
        EXPECT_NE(errorOf(t).find("a file of the updater"), std::string::npos) << errorOf(t);
        EXPECT_EQ(fishtest::readFile(fs::path(gameData) / "version.json"), "the record");
        // first.txt is harmless and stands before the refused entry, so its absence shows that the
        // names are checked before writing starts.
        EXPECT_FALSE(fs::exists(fs::path(gameData) / "first.txt"));
        EXPECT_FALSE(fs::exists(fs::path(gameData) / "Update"));
    }
    // Elsewhere the same names are plain files.
    const std::string archive = storeArchive("v.lzp", fishpack::zipArchive({{"version.json", "{}"}}));
    // The rule belongs to the output folder, not to the name: the same entry is written when the
    // target is another folder.
    auto t = ZipUtil::UnCompress(archive, target);
    ASSERT_TRUE(finish(t));
    ASSERT_FALSE(t.isFaulted()) << errorOf(t);
    EXPECT_EQ(fishtest::readFile(target + "version.json"), "{}");
}

// An entry that inflates past its declared size fails, and the unpacking with it, at the first byte
// past it: the declared size is what the archive promised to write.
TEST_F(ArchiveFixture, AnEntryPastItsDeclaredSizeFailsTheUnpacking) {
    const std::string body(100000, 'w');
    // Both ways are needed because a stored entry is copied and a deflated one is expanded, and
    // the limit has to hold on either path.
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "deflated" : "stored");
        fs::remove_all(target);
        std::string zip = fishpack::zipArchive({{"big.bin", body}}, compress);
        // The uncompressed size of the one entry, in its local header (offset 22) and in the central
        // directory (offset 24): 1000 bytes; the CRC and the data stay those of the whole body.
        auto setSize = [&](std::size_t at) {
            // Zip numbers are little-endian: 1000 is 0x3E8, so the four bytes become E8 03 00 00.
            for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((1000u >> (8 * i)) & 0xFF);
        };
        ASSERT_EQ(zip.compare(0, 4, "PK\x03\x04"), 0);
        // Both headers get the same size, so the entry does not fail merely because its two
        // headers disagree.
        setSize(22);
        const auto central = zip.find("PK\x01\x02");
        ASSERT_NE(central, std::string::npos);
        setSize(central + 24);
        const std::string archive = storeArchive("past.lzp", zip);
        auto t = ZipUtil::UnCompress(archive, target);
        ASSERT_TRUE(finish(t));
        ASSERT_TRUE(t.isFaulted());
        EXPECT_NE(errorOf(t).find("inflates past its declared 1000 bytes"), std::string::npos) << errorOf(t);
        // The bytes within the declared size may already have been written when the excess shows,
        // so the partial file has to be gone afterwards.
        EXPECT_FALSE(fs::exists(target + "big.bin"));
    }
}

TEST_F(ArchiveFixture, ALinkPlantedInTheTargetDoesNotLeadOutside) {
    fs::create_directories(target);
    fs::create_directories(dir.path / "elsewhere");
    // RsFls in the target now leads to the other folder, so the entry RsFls/a.qka has a harmless
    // name and still would land outside. Checking names alone cannot find this; the folders on
    // disk have to be looked at.
    fs::create_directory_symlink(dir.path / "elsewhere", target + "RsFls");
    const std::string archive = storeArchive("a.lzp", fishpack::zipArchive(kFiles));
    auto t = ZipUtil::UnCompress(archive, target);
    ASSERT_TRUE(finish(t));
    EXPECT_TRUE(t.isFaulted());
    EXPECT_FALSE(fs::exists(dir.path / "elsewhere/a.qka"));
}

TEST_F(ArchiveFixture, CapsTheUnpackedBytes) {
    // A static limit, lowered so that a small archive can exceed it: the two entries hold 5 and
    // 200000 bytes against 50000.
    ZipUtil::MaxUnpackedBytes = 50000;
    // Highly compressible: the archive is small, what it unpacks to is not.
    const std::string archive = storeArchive(
        "bomb.lzp", fishpack::zipArchive({{"a.txt", "small"}, {"big.bin", std::string(200000, '\0')}}));
    auto t = ZipUtil::UnCompress(archive, target);
    ASSERT_TRUE(finish(t));
    ASSERT_TRUE(t.isFaulted());
    EXPECT_NE(errorOf(t).find("more than 50000 bytes"), std::string::npos) << errorOf(t);
    EXPECT_FALSE(fs::exists(target + "big.bin"));
    // Unlike a refused name, the limit stops the work on the way, so the entry before it stays on
    // disk.
    EXPECT_EQ(fishtest::readFile(target + "a.txt"), "small");
}

TEST_F(ArchiveFixture, ADamagedEntryLeavesNoFileBehind) {
    // The bytes of the second entry are changed after the archive was made: its checksum no longer
    // fits, or the compressed data no longer inflates. What was read of it must not stay as a file.
    const std::string body(20000, 'q');
    struct Case {
        std::string name;
        bool compress;
    };
    const std::vector<Case> cases = {{"stored entry", false}, {"deflated entry", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(target);
        std::string zip = fishpack::zipArchive({{"first.txt", "before"}, {"second.bin", body}}, c.compress);
        // The local header of the second entry ends with its name; its data follows.
        const auto at = zip.find("second.bin");
        ASSERT_NE(at, std::string::npos);
        // The first match of the name is the one in the local header, as the central directory
        // comes after all data. The name has 10 letters, so the data begins at at + 10.
        const std::size_t data = at + std::string("second.bin").size();
        // XOR with a value other than zero changes the byte whatever it was; in the stored case q,
        // 0x71, becomes 0x24. The sizes in the headers stay right, so only the content can give
        // the damage away.
        zip[data + 2] = static_cast<char>(zip[data + 2] ^ 0x55);
        zip[data + 3] = static_cast<char>(zip[data + 3] ^ 0x55);
        const std::string archive = storeArchive("damaged.lzp", zip);
        auto t = ZipUtil::UnCompress(archive, target);
        ASSERT_TRUE(finish(t));
        ASSERT_TRUE(t.isFaulted());
        EXPECT_FALSE(fs::exists(target + "second.bin")) << "a damaged entry is not kept half-checked";
        // The damage is found only when the second entry is read, so the first one has already
        // been written and is kept.
        EXPECT_EQ(fishtest::readFile(target + "first.txt"), "before");
        EXPECT_TRUE(fs::exists(archive));
    }
}

TEST_F(ArchiveFixture, RefusesEmptyPathsAtTheCall) {
    for (auto [file, out] : std::vector<std::pair<std::string, std::string>>{{"", target}, {"a.lzp", ""}}) {
        log.clear();
        auto t = ZipUtil::UnCompress(file, out);
        // No waiting here: the task is already failed when the call returns, because the paths are
        // checked before any work is queued.
        ASSERT_TRUE(t.isFaulted());
        EXPECT_EQ(errorOf(t), "UnCompress path or outpath is null");
        EXPECT_EQ(log.count(engine::LogSeverity::Error, "UnCompress Error, path or outpath is null"), 1u);
    }
}

TEST_F(ArchiveFixture, ASecondRequestForARunningArchiveFails) {
    Gate gate;
    // The observer runs while an entry is being unpacked, so waiting in it holds the worker in the
    // middle of the archive. It refers to the local gate, which must therefore live until the
    // unpacking has ended.
    ZipUtil::EntryObserver = [&](const std::string&) { gate.wait(); };
    const std::string archive = storeArchive("a.lzp", fishpack::zipArchive(kFiles));
    auto first = ZipUtil::UnCompress(archive, target);
    // Until a worker waits at the gate the first request might still be queued; from here on it is
    // certainly running.
    ASSERT_TRUE(gate.waitForWaiters(1));
    auto second = ZipUtil::UnCompress(archive, target);
    ASSERT_TRUE(second.isFaulted());
    EXPECT_EQ(errorOf(second), "File is already uncompressing " + archive);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "File is already uncompressing " + archive), 1u);
    // Opened before finish, since the first task cannot complete while its worker waits.
    gate.open();
    ASSERT_TRUE(finish(first));
    // The refusal of the second request must leave the registered first one untouched.
    EXPECT_FALSE(first.isFaulted()) << errorOf(first);
    EXPECT_EQ(fishtest::readFile(target + "Config/t.txt"), "table");
}

TEST_F(ArchiveFixture, ARequestAfterAStopWaitsForTheStoppedOne) {
    Gate gate;
    // Atomic, because the observer counts on the worker while this test reads the value on its own
    // thread.
    std::atomic<int> entriesWritten{0};
    ZipUtil::EntryObserver = [&](const std::string&) {
        gate.wait();
        ++entriesWritten;
    };
    const std::string archive = storeArchive("a.lzp", fishpack::zipArchive(kFiles));
    auto first = ZipUtil::UnCompress(archive, target);
    ASSERT_TRUE(gate.waitForWaiters(1));
    ZipUtil::Stop(archive);  // it has begun: it runs to its end
    std::vector<float> progress;
    // Without the stop before it this call would fail as already uncompressing. After the stop it
    // is accepted and waits for the first one's outcome.
    auto second = ZipUtil::UnCompress(archive, target, [&](float p) { progress.push_back(p); });
    EXPECT_FALSE(second.isCompleted());
    gate.open();
    ASSERT_TRUE(finish(first));
    ASSERT_TRUE(finish(second));
    EXPECT_FALSE(first.isFaulted()) << errorOf(first);
    EXPECT_FALSE(second.isFaulted()) << errorOf(second);
    pumpUntil([&] { return !progress.empty(); });
    // A request that only waited reports the final 1 and nothing before it, unlike a real
    // unpacking, which starts with 0.
    EXPECT_EQ(progress, std::vector<float>{1.f});
    EXPECT_EQ(entriesWritten.load(), 4) << "the waiting request did not unpack again";
    EXPECT_FALSE(ZipUtil::IsUnCompressing(archive));
}

// The counterpart of the test before: the first request is stopped while still queued, so it
// leaves no files that the second could rely on.
TEST_F(ArchiveFixture, ARequestAfterAStoppedFailureUnpacksItself) {
    // Keeps the pool busy so that the requests stay queued. Without it the first could begin at
    // once, and a begun unpacking runs to its end in spite of the stop.
    PoolBlocker pool;
    ASSERT_TRUE(pool.ready());
    const std::string archive = storeArchive("a.lzp", fishpack::zipArchive(kFiles));
    auto first = ZipUtil::UnCompress(archive, target);
    ZipUtil::Stop(archive);
    auto second = ZipUtil::UnCompress(archive, target);
    pool.release();
    ASSERT_TRUE(finish(first));
    ASSERT_TRUE(finish(second));
    EXPECT_TRUE(first.isCanceled());
    // The second waits for the first, finds it canceled and then does the unpacking itself, so the
    // stop does not spread to it.
    EXPECT_FALSE(second.isFaulted()) << errorOf(second);
    EXPECT_EQ(fishtest::readFile(target + "Config/t.txt"), "table");
}

TEST_F(ArchiveFixture, StopsBeforeTheWorkBegins) {
    struct Case {
        std::string name;
        // Takes both the path and the stop source so that the three ways to stop fit one
        // signature; each case uses what it needs.
        std::function<void(const std::string& archive, std::stop_source& caller)> stop;
    };
    const std::vector<Case> cases = {
        {"every unpacking", [](const std::string&, std::stop_source&) { ZipUtil::Stop(); }},
        {"this archive", [](const std::string& a, std::stop_source&) { ZipUtil::Stop(a); }},
        {"the caller's token", [](const std::string&, std::stop_source& s) { s.request_stop(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(target);
        const std::string archive = storeArchive("a.lzp", fishpack::zipArchive(kFiles));
        std::stop_source caller;
        PoolBlocker pool;
        ASSERT_TRUE(pool.ready());
        auto t = ZipUtil::UnCompress(archive, target, {}, false, true, caller.get_token());
        // The stop comes between queueing and release, so the work finds it before writing
        // anything.
        c.stop(archive, caller);
        pool.release();
        ASSERT_TRUE(finish(t));
        EXPECT_TRUE(t.isCanceled());
        EXPECT_FALSE(fs::exists(target + "Config/t.txt"));
        // Deleting was asked for with the true above, but it follows success only, so a stopped
        // archive stays.
        EXPECT_TRUE(fs::exists(archive));
        EXPECT_FALSE(ZipUtil::IsUnCompressing(archive));
        // A stop is not a failure and must not be logged as one. The log is not cleared between
        // the cases, so the zero covers all that ran so far.
        EXPECT_EQ(log.count(engine::LogSeverity::Error, "UnCompress failed"), 0u);
    }
}

TEST_F(ArchiveFixture, StopOfOneArchiveLeavesTheOthers) {
    PoolBlocker pool;
    ASSERT_TRUE(pool.ready());
    const std::string a = storeArchive("a.lzp", fishpack::zipArchive({{"a.txt", "a"}}));
    const std::string b = storeArchive("b.lzp", fishpack::zipArchive({{"b.txt", "b"}}));
    auto ta = ZipUtil::UnCompress(a, target);
    auto tb = ZipUtil::UnCompress(b, target);
    // Both requests are still queued here, so only the path decides which of them is canceled.
    ZipUtil::Stop(a);
    pool.release();
    ASSERT_TRUE(finish(ta));
    ASSERT_TRUE(finish(tb));
    EXPECT_TRUE(ta.isCanceled());
    EXPECT_FALSE(tb.isFaulted()) << errorOf(tb);
    EXPECT_EQ(fishtest::readFile(target + "b.txt"), "b");
    EXPECT_FALSE(fs::exists(target + "a.txt"));
}

}  // namespace
