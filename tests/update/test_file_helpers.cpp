/*
 * Checks the file-side helpers of ResPackageManager: the disk-space test, the free-space
 * measurement, the recognition of full-disk errors, the deletion of package data and HttpGet over
 * plain and secure connections. FileHelpersTest gives each test a scratch folder, a player and a
 * log capture, and its destructor resets the process-wide settings that tests change. HttpGetTest
 * adds a local server, and its get() ticks the player until the task ends, then returns either the
 * body or the failure's message. The log is compared with that result, since a failure has to show
 * up in both.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <ios>
#include <system_error>

#include "client/core/helpers/Utility.h"
#include "client/update/ResPackageManager.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/net/Certificates.h"
#include "tests/support/Scratch.h"
#include "tests/support/TestServers.h"

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;
using engine::LogSeverity;

constexpr int64_t MiB = 1048576;

class FileHelpersTest : public ::testing::Test {
protected:
    // The probe, the manager and the trust settings outlive a test. A probe can capture locals of
    // the test body by reference, so one left in place would read dead variables in the next test.
    // This body runs before the members are destroyed, so the folder and the player still exist
    // here.
    ~FileHelpersTest() override {
        ResPackageManager::FreeSpaceProbe = {};
        ResPackageManager::DestroyInstance();
        engine::net::TrustSettings::reset();
    }
    // A file of that length that takes no room on the disk.
    std::string sparseFile(const std::string& name, int64_t length) {
        fs::path p = dir.path / name;
        fishtest::writeFile(p, "");
        // Growing an empty file leaves a hole, so a 300 MiB archive costs no real space, yet its
        // length reads as 300 MiB.
        fs::resize_file(p, static_cast<uintmax_t>(length));
        return p.string();
    }

    // Declared before player, which is built from it; members are initialised in this order and
    // destroyed in reverse.
    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    engine::LogCapture log;
};

TEST_F(FileHelpersTest, DiskTestNeedsTheMinimumOrTwiceTheArchive) {
    int64_t free = 0;
    std::string measured;
    // Captures by reference, so the loops below change the answer just by assigning free, and
    // measured shows which path was asked for.
    ResPackageManager::FreeSpaceProbe = [&](const std::string& path) {
        measured = path;
        return free;
    };
    const std::string archive = sparseFile("a.lzp", 300 * MiB);
    struct Case {
        const char* name;
        std::string zip;
        uint64_t packageSize;
        int minMb;
        int64_t need;
    };
    // The need is the larger of minMb and twice the size. The size is the archive's length, or the
    // package size when no archive is given: 300 MiB gives 600 MiB against a minimum of 100, while
    // a package of 10 MiB gives 20 and loses to a minimum of 200.
    const Case cases[] = {
        {"300 MB archive, 100 MB minimum", archive, 0, 100, 600 * MiB},
        {"the archive wins over the package size", archive, 1000 * MiB, 100, 600 * MiB},
        {"no archive and no size", "", 0, 100, 100 * MiB},
        {"an archive path that does not exist", (dir.path / "none.lzp").string(), 0, 50, 50 * MiB},
        {"no archive, a package size", "", 400 * MiB, 100, 800 * MiB},
        {"the minimum wins over a small package", "", 10 * MiB, 200, 200 * MiB},
        {"sizes past 32 bits", "", 3000ull * MiB, 0, 6000 * MiB},
    };
    for (const auto& c : cases) {
        // Exactly the needed amount passes and one byte less fails, which fixes the comparison at
        // its edge.
        free = c.need;
        log.clear();
        EXPECT_TRUE(ResPackageManager::EnsureEnoughDiskSpaceForUnzip(c.zip, c.packageSize, c.minMb))
            << c.name;
        EXPECT_EQ(measured, Utility::GameDataPath()) << "measured on the game-data volume";
        free = c.need - 1;
        EXPECT_FALSE(ResPackageManager::EnsureEnoughDiskSpaceForUnzip(c.zip, c.packageSize, c.minMb))
            << c.name;
        EXPECT_EQ(
            log.count(LogSeverity::Error, "Disk space insufficient: free=" + std::to_string(c.need - 1) +
                                              " need≈" + std::to_string(c.need)),
            1u)
            << c.name;
    }
    // A size from the server whose double passes 64 bits needs more than any disk has.
    for (const uint64_t huge : {uint64_t{1} << 63, (uint64_t{1} << 63) + 1, uint64_t{UINT64_MAX}}) {
        // The largest value a probe can return. Doubled in 64 bits, the three sizes would wrap to
        // 0, 2 and UINT64_MAX - 1; a need of 0 or 2 would fall back to the 100 MiB minimum and
        // pass.
        free = INT64_MAX;
        EXPECT_FALSE(ResPackageManager::EnsureEnoughDiskSpaceForUnzip("", huge, 100)) << huge;
    }
    // -1 means that the space could not be measured. The minimum of 1 << 20 MiB is a whole TiB, so
    // the pass comes from the unknown value and not from a small need.
    free = -1;
    EXPECT_TRUE(ResPackageManager::EnsureEnoughDiskSpaceForUnzip(archive, 0, 1 << 20))
        << "unmeasurable passes";
}

TEST_F(FileHelpersTest, FreeSpaceIsThatOfTheVolumeHoldingThePath) {
    EXPECT_EQ(ResPackageManager::TryGetAvailableFreeBytes(""), -1);
    // A folder that is not made yet is measured where it would be made.
    const fs::path later = dir.path / "data" / "not" / "yet";
    int64_t measured = ResPackageManager::TryGetAvailableFreeBytes(later.string());
    int64_t expected = static_cast<int64_t>(fs::space(dir.path).available);
    ASSERT_GT(measured, 0);
    // Other processes may write between the two measurements, so the values need only be close.
    EXPECT_LT(std::llabs(measured - expected), 256 * MiB) << "the free space of the scratch volume";
    EXPECT_FALSE(fs::exists(later)) << "measuring makes nothing";
    // Without a probe the disk test measures the real volume.
    EXPECT_TRUE(ResPackageManager::EnsureEnoughDiskSpaceForUnzip("", 0, 1));
}

TEST_F(FileHelpersTest, FullDiskErrorsAreFoundAnywhereInTheCauseChain) {
    auto nested = [](auto outer, auto inner) {
        try {
            try {
                throw inner;
            } catch (...) {
                // Called inside the handler, throw_with_nested attaches the inner exception being
                // handled to the outer one. The returned pointer holds the outer exception, and
                // the inner is reached only by unwrapping it.
                std::throw_with_nested(outer);
            }
        } catch (...) {
            return std::current_exception();
        }
    };
    // The default code says nothing about space, so in the rows that use it the message alone
    // decides.
    auto io = [](const char* what, std::error_code ec = std::io_errc::stream) {
        return std::ios_base::failure(what, ec);
    };
    auto enospc = std::error_code(ENOSPC, std::generic_category());
    struct Case {
        const char* name;
        std::exception_ptr e;
        bool full;
    };
    // Wording and codes count only on I/O errors, that is, stream failures and file-system errors.
    // A plain system_error with ENOSPC is refused even though both of those types derive from
    // system_error, so a check on the base class would be too wide. The wording is matched in any
    // letter case, as "No SPACE left" shows.
    const Case cases[] = {
        {"outer error, inner I/O error naming space",
         nested(std::runtime_error("copy failed"), io("No SPACE left")), true},
        {"I/O error in Chinese", std::make_exception_ptr(io("磁盘已满")), true},
        {"I/O error naming room", std::make_exception_ptr(io("存储空间不足")), true},
        {"file-system error with the full-disk code",
         std::make_exception_ptr(fs::filesystem_error("write", enospc)), true},
        {"I/O error with the quota code",
         std::make_exception_ptr(io("write", std::error_code(EDQUOT, std::system_category()))), true},
        {"space named outside an I/O error", std::make_exception_ptr(std::runtime_error("no space")), false},
        {"another I/O error", std::make_exception_ptr(io("permission denied")), false},
        {"the code outside an I/O error", std::make_exception_ptr(std::system_error(enospc)), false},
        {"no error", nullptr, false},
        {"not a standard exception", std::make_exception_ptr(42), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ResPackageManager::IsDiskFullException(c.e), c.full) << c.name;
}

TEST_F(FileHelpersTest, ClearAllPackagesDeletesThePackageDataOnly) {
    auto& manager = ResPackageManager::Instance();
    // On a first start there is nothing to delete, and missing files must not raise an error.
    EXPECT_NO_THROW(manager.ClearAllPackages()) << "nothing there yet";
    const fs::path root = Utility::GameDataPath();
    fishtest::writeFile(root / "version.json", "{}");
    fishtest::writeFile(root / "RsFls" / "a" / "b.qka", "bundle");
    fishtest::writeFile(root / "Update" / "1.0_MainRes_1.lzp.dl", "part");
    fishtest::writeFile(root / "Config" / "t.txt", "kept");
    // Shares its beginning with the RsFls folder, so a deletion by name prefix would be caught
    // here.
    fishtest::writeFile(root / "RsFls.txt", "kept");
    manager.mPackageDic.set("MainRes", PackageInfo{});
    manager.ClearAllPackages();
    EXPECT_FALSE(fs::exists(root / "version.json"));
    EXPECT_FALSE(fs::exists(root / "RsFls"));
    EXPECT_FALSE(fs::exists(root / "Update"));
    EXPECT_TRUE(fs::exists(root / "Config" / "t.txt"));
    EXPECT_TRUE(fs::exists(root / "RsFls.txt"));
    // Only the disk is cleared; a caller that wants the table emptied as well has to do that
    // itself.
    EXPECT_EQ(manager.mPackageDic.size(), 1u) << "the table in memory stays";
}

class HttpGetTest : public FileHelpersTest {
protected:
    void SetUp() override {
        server->addFile("/patches.json", R"(["1.0.0.1"])");
        server->setFault("/missing", {.status = 404});
        server->setFault("/empty", {.status = 204});
        server->start();
    }
    // The outcome of HttpGet: the body, or the failure's message.
    std::pair<std::string, std::string> get(const std::string& url) {
        auto task = ResPackageManager::HttpGet(url);
        // The task moves on only while the player ticks. The loop gives up after 30000 turns of at
        // least 1 ms each, so a hang fails after half a minute or more.
        for (int i = 0; i < 30000 && !task.isCompleted(); ++i) {
            player.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(task.isCompleted()) << url;
        // An unfinished task has neither a result nor an exception to read, so the test goes on
        // with two empty strings.
        if (!task.isCompleted()) return {};
        if (!task.isFaulted()) return {task.result(), ""};
        return {"", engine::describeException(task.exception())};
    }
    // A member of the derived class, so it is destroyed before the player and the folder of the
    // base.
    std::unique_ptr<fishtest::TestServer> server = fishtest::TestServer::http();
};

TEST_F(HttpGetTest, BodyOf200AndLoggedFailuresOtherwise) {
    auto ok = get(server->url("/patches.json"));
    EXPECT_EQ(ok.first, R"(["1.0.0.1"])");
    // A success leaves no error line at all, so the counts that follow start from zero.
    EXPECT_EQ(log.count(LogSeverity::Error), 0u);

    auto missing = get(server->url("/missing"));
    EXPECT_EQ(missing.second, "404 Not Found");
    EXPECT_EQ(log.count(LogSeverity::Error, "HttpGet Error: " + server->url("/missing") + " 404 Not Found"),
              1u);

    auto empty = get(server->url("/empty"));
    EXPECT_EQ(empty.second, "204") << "the status followed by the (empty) error text";
    // The trailing space stays in the log line because the error text after the status is empty,
    // while the returned message is just "204".
    EXPECT_EQ(log.count(LogSeverity::Error, "HttpGet Error: " + server->url("/empty") + " 204 "), 1u);

    // Nothing is expected to listen on port 1, so the connection fails before any status exists.
    // The text comes from the network layer, so the test compares the log with the returned
    // message instead of fixed words.
    auto refused = get("http://127.0.0.1:1/x");
    EXPECT_FALSE(refused.second.empty());
    EXPECT_EQ(log.count(LogSeverity::Error, "HttpGet Error: http://127.0.0.1:1/x " + refused.second), 1u);
}

TEST_F(HttpGetTest, SecureServersAreValidatedInTheStandardWay) {
    fishtest::TestCertificates ca;
    // Issued for the address that the URL uses, so the unknown issuer is the only reason left to
    // refuse it.
    auto secure = fishtest::TestServer::https(ca.issue("IP:127.0.0.1"));
    secure->addFile("/fls", "{}");
    secure->start();
    auto untrusted = get(secure->url("/fls"));
    EXPECT_NE(untrusted.second.find("certificate"), std::string::npos) << untrusted.second;
    engine::net::TrustSettings::setExtraCaFile(ca.writeCaFile(dir.path / "ca.pem"));
    // A new server with a newly issued certificate: it is accepted because its issuer is now
    // trusted, not because this certificate was seen before.
    auto again = fishtest::TestServer::https(ca.issue("IP:127.0.0.1"));
    again->addFile("/fls", "{}");
    again->start();
    EXPECT_EQ(get(again->url("/fls")).first, "{}");
}

}  // namespace
}  // namespace ROZazuvi
