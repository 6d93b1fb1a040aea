// The demo's scripts reach the package updater: its queries and a request with nothing to fetch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/Run.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoPackages, TheScriptQueriesThePackagesAndRequestsAnUpdate) {
    // A directory left by an earlier process with the same id is cleared first, so the run starts
    // from the demo's data alone.
    const fs::path dir = fs::temp_directory_path() / ("fishclient-packages-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(std::string(FISH_DEMO_DIR) + "/data", dir / "data", fs::copy_options::recursive);
    // Only the data is a copy; the content is read in place. A hung client is killed after 120
    // seconds of real time, which fails the exit code check.
    auto r = fishtest::runProgram("timeout -s KILL 120 " + std::string(FISHCLIENT_PATH) + " --data " +
                                  (dir / "data").string() + " --content " + std::string(FISH_DEMO_DIR) +
                                  "/content --frames 200 --fixed-step 0.016666667");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The version text between the first two fragments is left open. EXPECT, not ASSERT, lets a
    // failure still reach the clean-up.
    for (const char* line : {"[demo] packages: versions ", ", MainRes update false, 0 bytes to fetch",
                             "[demo] packages: GXPackage MainRes: progress 1.0, done true"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    fs::remove_all(dir);
}

}  // namespace
