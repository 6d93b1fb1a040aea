// The package tool as the package server's maintainer runs it: the files it lays out, their sizes
// and CRC-32 as it prints them, the patch list, and what it refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/Run.h"
#include "tests/update/ArchiveFixture.h"

namespace ROZazuvi::ziptest {
namespace {

class PackageTool : public ArchiveFixture {
protected:
    fishtest::ProgramRun tool(const std::string& args) {
        return fishtest::runProgram(std::string(FISHPACKAGE_PATH) + " " + args);
    }
    std::string folder(const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& files) {
        const std::string f = dir.str("src/" + name);
        for (auto& [rel, bytes] : files) fishtest::writeFile(fs::path(f) / rel, bytes);
        return f;
    }
    std::string root = dir.str("server");
};

TEST_F(PackageTool, LaysOutFullArchivesPatchesAndTheirList) {
    const std::string v0 = folder("v0", {{"Config/t.txt", "v0"}, {"RsFls/a.qka", "same"}});
    const std::string v1 =
        folder("v1", {{"Config/t.txt", "v1"}, {"RsFls/a.qka", "same"}, {"RsFls/b.qka", "new"}});
    const std::string v2 = folder("v2", {{"Config/t.txt", "v2"}, {"RsFls/a.qka", "same"}});
    struct Step {
        std::string version, from, old;
        std::vector<std::string> listed;  // versions in patches.json of 1.0.0.0 afterwards
    };
    const std::vector<Step> steps = {
        {"1.0.0.2", "1.0.0.0", v0, {"1.0.0.2"}},
        {"1.0.0.1", "1.0.0.0", v0, {"1.0.0.1", "1.0.0.2"}},  // the list stays ascending
        {"1.0.0.1", "1.0.0.0", v0, {"1.0.0.1", "1.0.0.2"}},  // built again: replaced, not doubled
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.version);
        const std::string now = s.version == "1.0.0.1" ? v1 : v2;
        auto run = tool("--package MainRes --version " + s.version + " --new " + now + " --out " + root +
                        " --from " + s.from + " --old " + s.old + " --key pk");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        auto line = nlohmann::json::parse(run.output);
        const std::string full = fishtest::readFile(root + "/android/MainRes/" + s.version + "/udt.lzp");
        EXPECT_EQ(full.substr(0, 5), "QKPAK");
        EXPECT_EQ(line["size"], full.size());
        EXPECT_EQ(line["crc"], fishpack::crc32(full));
        const std::string file = "p_" + std::string(s.version == "1.0.0.1" ? "1_0_0_1" : "1_0_0_2") + ".lzp";
        EXPECT_EQ(line["patch"]["name"], "MainRes/1.0.0.0/" + file);
        const std::string patch = fishtest::readFile(root + "/android/MainRes/1.0.0.0/" + file);
        EXPECT_EQ(line["patch"]["size"], patch.size());
        EXPECT_EQ(line["patch"]["crc"], fishpack::crc32(patch));

        auto list = nlohmann::json::parse(fishtest::readFile(root + "/android/MainRes/1.0.0.0/patches.json"));
        std::vector<std::string> versions;
        for (auto& e : list) versions.push_back(e["version"]);
        EXPECT_EQ(versions, s.listed);
        for (auto& e : list) {
            if (e["version"] != s.version) continue;
            EXPECT_EQ(e["name"], file);
            EXPECT_EQ(e["size"], patch.size());
            EXPECT_EQ(e["crc"], std::to_string(fishpack::crc32(patch))) << "a text of decimal digits";
        }
    }
    // The patch holds only what changed; the client reads both with the key.
    DADav::PAK_K = {'p', 'k'};
    ZipUtil::UnZipAsync(root + "/android/MainRes/1.0.0.0/p_1_0_0_1.lzp", target + "patch/", {});
    EXPECT_EQ(fishtest::readFile(target + "patch/Config/t.txt"), "v1");
    EXPECT_EQ(fishtest::readFile(target + "patch/RsFls/b.qka"), "new");
    EXPECT_FALSE(fs::exists(target + "patch/RsFls/a.qka"));
    ZipUtil::UnZipAsync(root + "/android/MainRes/1.0.0.1/udt.lzp", target + "full/", {});
    EXPECT_EQ(fishtest::readFile(target + "full/RsFls/a.qka"), "same");
}

TEST_F(PackageTool, PlainArchivesWithoutAKey) {
    const std::string v0 = folder("v0", {{"a.txt", "a"}});
    auto run = tool("--package Fish --version 2.0.0.0 --new " + v0 + " --out " + root + " --platform ios");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string full = fishtest::readFile(root + "/ios/Fish/2.0.0.0/udt.lzp");
    EXPECT_EQ(full.substr(0, 2), "PK");
    EXPECT_FALSE(nlohmann::json::parse(run.output).contains("patch"));
}

TEST_F(PackageTool, RefusesWhatWouldMakeABadLayout) {
    const std::string v0 = folder("v0", {{"a.txt", "a"}});
    const std::string out = " --out " + root;
    struct Case {
        std::string args;
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--package Fish --version 1.0.0.1" + out, 2, "missing --new"},
        {"--package Fish --version 1.0.0.1 --new " + v0 + out + " --from 1.0.0.0", 2, "go together"},
        {"--package Fish --version 1.0.0.1 --new " + v0 + out + " --key ''", 2, "the key is empty"},
        {"--package Fish --version 1.0.0.1 --new " + v0 + out + " --colour red", 2, "unknown argument"},
        {"--package ../Fish --version 1.0.0.1 --new " + v0 + out, 1, "bad package name"},
        {"--package Fish --version 1.0.0.1 --platform a/b --new " + v0 + out, 1, "bad platform name"},
        {"--package Fish --version 1.0.1 --new " + v0 + out, 1, "bad version"},
        {"--package Fish --version 1.0.0.1 --new " + v0 + out + " --from 1.0.0.1 --old " + v0, 1,
         "higher version"},
        {"--package Fish --version 1.0.0.1 --new " + dir.str("none") + out, 1, "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto run = tool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    EXPECT_FALSE(fs::exists(dir.path / "Fish"));
    EXPECT_FALSE(fs::exists(root + "/a"));
}

}  // namespace
}  // namespace ROZazuvi::ziptest
