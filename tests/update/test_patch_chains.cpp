// The server's package list merged into the table, and patch chains followed on a local package
// server.
#include "tests/update/StartupFixture.h"

namespace ROZazuvi::starttest {
namespace {

using engine::LogSeverity;

std::string chainText(const PackageInfo& p) {
    if (!p.Patches) return "none";
    std::string out;
    for (const auto& s : *p.Patches)
        out += (out.empty() ? "" : " ") + s.name + ">" + s.version + ":" + std::to_string(s.size) + "/" +
               std::to_string(s.crc);
    return out;
}

// The size and checksum go into the JSON as raw text, without quotes. That lets a case choose the
// JSON type: 10 gives a number, "\"7\"" gives a string, and -1 gives a negative number. Version
// and name are quoted but not escaped, so they must hold no quote or backslash.
std::string entry(const std::string& version, const std::string& name, const std::string& size = "10",
                  const std::string& crc = "20") {
    return R"({"version":")" + version + R"(","name":")" + name + R"(","size":)" + size + R"(,"crc":)" + crc +
           "}";
}

using PatchChainTest = StartupFixture;

TEST_F(PatchChainTest, ChainsFollowThePatchFoldersToTheServerVersion) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> folders;  // from version -> patches.json text
        std::string chain;                                         // "none": fetched whole
        std::vector<std::string>
            asked;     // versions whose patches.json was served (missing ones are not recorded)
        // Counts requests for folders without a patches.json too, which is why it can exceed the
        // length of asked: the broken chain is served one list but makes two requests.
        int hits = 1;  // GETs that reached the server
    };
    const std::string base = "MainRes/1.0.0.0/";
    const Case cases[] = {
        {"one patch reaches the server version",
         {{"1.0.0.0",
           "[" + entry("1.0.0.1", "a") + "," + entry("1.0.0.2", "b") + "," + entry("1.0.0.3", "c") + "]"}},
         base + "c>1.0.0.3:10/20",
         {"1.0.0.0"}},
        {"the last step below the server version, then the next folder",
         {{"1.0.0.0",
           "[" + entry("1.0.0.1", "a") + "," + entry("1.0.0.2", "b") + "," + entry("1.0.0.4", "d") + "]"},
          {"1.0.0.2", "[" + entry("1.0.0.3", "e", "\"7\"", "\"4294967295\"") + "]"}},
         base + "b>1.0.0.2:10/20 MainRes/1.0.0.2/e>1.0.0.3:7/4294967295",
         {"1.0.0.0", "1.0.0.2"},
         2},
        {"a first element not above the installed version",
         {{"1.0.0.0", "[" + entry("1.0.0.0", "a") + "," + entry("1.0.0.3", "c") + "]"}},
         "none",
         {"1.0.0.0"}},
        {"a first element above the server version",
         {{"1.0.0.0", "[" + entry("1.0.0.4", "d") + "]"}},
         "none",
         {"1.0.0.0"}},
        {"an empty list", {{"1.0.0.0", "[]"}}, "none", {"1.0.0.0"}},
        {"no patches.json", {}, "none", {}},
        {"a list that is not an array", {{"1.0.0.0", entry("1.0.0.3", "c")}}, "none", {"1.0.0.0"}},
        {"text that is not JSON", {{"1.0.0.0", "<html>"}}, "none", {"1.0.0.0"}},
        {"a size that is not a number",
         {{"1.0.0.0", "[" + entry("1.0.0.3", "c", "\"ten\"") + "]"}},
         "none",
         {"1.0.0.0"}},
        {"a negative checksum",
         {{"1.0.0.0", "[" + entry("1.0.0.3", "c", "1", "-1") + "]"}},
         "none",
         {"1.0.0.0"}},
        {"a bad version text", {{"1.0.0.0", "[" + entry("1.x.0.3", "c") + "]"}}, "none", {"1.0.0.0"}},
        {"a patch name that leaves its folder",
         {{"1.0.0.0", "[" + entry("1.0.0.3", "../../x") + "]"}},
         "none",
         {"1.0.0.0"}},
        {"a chain broken half-way keeps no part of it",
         {{"1.0.0.0", "[" + entry("1.0.0.2", "b") + "]"}},
         "none",
         {"1.0.0.0"},
         2},
    };
    for (const auto& c : cases) {
        // A new server for each case, because the expected hits and paths are absolute: on a
        // shared server the counts of earlier cases would add up. The lists are registered before
        // it starts, and MAIN_URL has to be pointed at the new one each time.
        server = fishtest::TestServer::http();
        for (const auto& [from, text] : c.folders) patches("MainRes", from, text);
        server->start();
        DADav::MAIN_URL = server->url("/pkg");
        manager().platform = "android";
        PackageInfo& p = record("MainRes", "1.0.0.0");
        p.ServerVersion = std::make_shared<const Version>("1.0.0.3");
        // A leftover chain from an earlier run. Without it, "none" would also pass if a failed
        // resolve left the record untouched; with it, the failure has to clear the field.
        p.Patches = std::vector<PatchInfo>{{"stale/0/x", "9.9.9.9", 1, 1}};
        log.clear();
        auto t = manager().ResolvePatches("MainRes");
        ASSERT_TRUE(finish(t)) << c.what;
        // A chain that can't be resolved is an ordinary outcome: it shows in the log and in the
        // unset chain, not as an exception carried by the task.
        EXPECT_FALSE(t.isFaulted()) << c.what;
        EXPECT_EQ(chainText(*manager().mPackageDic.find("MainRes")), c.chain) << c.what;
        std::vector<std::string> asked;
        for (const auto& v : c.asked) asked.push_back("/pkg/android/MainRes/" + v + "/patches.json");
        // The comparison is by order as well as content, so the folders have to be asked for in
        // the order in which the chain climbs.
        EXPECT_EQ(requestedPaths(), asked) << c.what;
        EXPECT_EQ(server->hits(), c.hits) << c.what;
        // One error line for each package that falls back to its full archive, none for a resolved
        // chain. log is cleared before each resolve so that the count belongs to this case alone.
        EXPECT_EQ(log.count(LogSeverity::Error, "ResolvePatches failed: MainRes 1.0.0.3 "),
                  c.chain == "none" ? 1u : 0u)
            << c.what;
    }
}

TEST_F(PatchChainTest, NoCandidateNamesTheWholeList) {
    const std::string list = "[" + entry("1.0.0.4", "d") + "]";
    patches("MainRes", "1.0.0.0", list);
    manager().platform = "android";
    record("MainRes", "1.0.0.0").ServerVersion = std::make_shared<const Version>("1.0.0.3");
    auto t = manager().ResolvePatches("MainRes");
    ASSERT_TRUE(finish(t));
    // The text of patches.json is expected in the message exactly as it was served, so the log
    // alone shows which versions were on offer.
    EXPECT_EQ(log.count(LogSeverity::Error, "ResolvePatches failed: MainRes 1.0.0.3 No patch found " + list),
              1u);
}

TEST_F(PatchChainTest, ServerListMergesIntoTheTable) {
    // Zero has its size and checksum as strings and the others have numbers; both forms must end
    // up as the same integers in the table.
    serverList(
        R"({"MainRes":{"version":"1.0.0.3","size":1000,"crc":11},"Fish":{"version":"1.0.0.2","size":5,"crc":6},)"
        R"("Zero":{"version":"1.0.0.1","size":"300","crc":"12"},"New":{"version":"2.0.0.0","size":77,"crc":88}})");
    patches("MainRes", "1.0.0.0", "[" + entry("1.0.0.3", "c") + "]");
    manager().platform = "android";
    record("MainRes", "1.0.0.0");
    record("Fish", "1.0.0.2");
    record("Zero", "0.0.0.0");
    record("Extra", "3.0.0.0");
    auto t = manager().CheckServerPackageVersion();
    ASSERT_TRUE(finish(t));
    EXPECT_TRUE(t.result());
    auto& table = manager().mPackageDic;
    struct Want {
        const char* name;
        const char* server;  // "" none
        uint32_t size, crc;
        std::string chain;
        bool isLocal;
    };
    const Want wants[] = {
        {"MainRes", "1.0.0.3", 1000, 11, "MainRes/1.0.0.0/c>1.0.0.3:10/20", true},
        {"Fish", "1.0.0.2", 0, 0, "none", true},     // current: neither resolved nor sized
        {"Zero", "1.0.0.1", 300, 12, "none", true},  // nothing installed: fetched whole
        {"Extra", "", 0, 0, "none", true},
        {"New", "2.0.0.0", 77, 88, "none", false},
    };
    // Four recorded packages plus New. Extra stays although the server doesn't list it: merging
    // adds and updates but doesn't remove.
    ASSERT_EQ(table.size(), 5u);
    for (const auto& w : wants) {
        const PackageInfo* p = table.find(w.name);
        ASSERT_NE(p, nullptr) << w.name;
        // A record without a server version is compared as an empty string, which is what Extra
        // expects.
        EXPECT_EQ(p->ServerVersion ? p->ServerVersion->ToString() : "", w.server) << w.name;
        EXPECT_EQ(p->Size, w.size) << w.name;
        EXPECT_EQ(p->Crc, w.crc) << w.name;
        EXPECT_EQ(chainText(*p), w.chain) << w.name;
        EXPECT_EQ(p->IsLocal, w.isLocal) << w.name;
    }
    EXPECT_EQ(table.find("New")->LocalVersion->ToString(), "0.0.0.0");
    // MainRes's list was served exactly once. Requests for folders without a list don't appear in
    // these paths, so this check alone doesn't rule them out for the other packages.
    EXPECT_EQ(requestedPaths(), std::vector<std::string>{"/pkg/android/MainRes/1.0.0.0/patches.json"});
    EXPECT_EQ(events, (std::vector<std::string>{"pause true", "prompt checking"}));
}

TEST_F(PatchChainTest, UnreadableServerListsFailTheCheck) {
    // Text that isn't JSON, an array at the top, a malformed version, a negative size, and a plain
    // string where an object belongs. The last three are faults inside one entry, and each is
    // enough to fail the whole list.
    const char* lists[] = {
        "not json",
        "[]",
        R"({"MainRes":{"version":"1.x.0.3"}})",
        R"({"MainRes":{"version":"1.0.0.3","size":-5}})",
        R"({"MainRes":"1.0.0.3"})",
    };
    for (const char* list : lists) {
        serverList(list);
        record("MainRes", "1.0.0.0");
        log.clear();
        auto t = manager().CheckServerPackageVersion();
        ASSERT_TRUE(finish(t)) << list;
        EXPECT_FALSE(t.result()) << list;
        EXPECT_EQ(log.count(LogSeverity::Error, "the server package list cannot be read"), 1u) << list;
        // A failed read must leave the record without a server version; otherwise a later step
        // would take the package for one with a known update.
        EXPECT_FALSE(manager().mPackageDic.find("MainRes")->ServerVersion) << list;
    }
    // No answer of the version server at all.
    ServerVersionManager::Instance().ClientAndResVersion.reset();
    // With the stored answer reset there is no list to parse at all, and the check still completes
    // with false.
    auto t = manager().CheckServerPackageVersion();
    ASSERT_TRUE(finish(t));
    EXPECT_FALSE(t.result());
}

// A server whose every patches.json names the next version would keep the chain going for ever: the
// chain is bounded by its length and by its size against the full archive, and the package is then
// fetched whole, with a line that says why.
TEST_F(PatchChainTest, AnEndlessOrHeavyChainFallsBackToTheFullArchive) {
    struct Case {
        const char* what;
        const char* server;
        // Zero switches the size bound off. The first case gathers 64 patches of 10 bytes, 640 in
        // all, and must be stopped by its length, not by its weight.
        uint64_t fullSize;  // the record's size of the full archive
        int hits;
        const char* why;
    };
    // In the second case each patch weighs 10 bytes against an archive of 25: 10 and 20 still fit,
    // 30 doesn't, so it stops after the third list, well before 1.0.0.9. The first stops after 64
    // lists, far from 1.0.100.0.
    const Case cases[] = {
        {"every list names the next version", "1.0.100.0", 0, 64, "passes 64 patches"},
        {"three patches weigh more than the archive", "1.0.0.9", 25, 3, "larger than the full archive"},
    };
    for (const auto& c : cases) {
        server = fishtest::TestServer::http();
        server->handle("GET", R"(/pkg/android/MainRes/([0-9.]+)/patches\.json)",
                       [](const httplib::Request& req, httplib::Response& res) {
                           Version next(req.matches[1].str());
                           next.Res += 1;
                           res.set_content("[" + entry(next.ToString(), "p") + "]", "application/json");
                       });
        server->start();
        DADav::MAIN_URL = server->url("/pkg");
        manager().platform = "android";
        PackageInfo& p = record("MainRes", "1.0.0.0");
        p.ServerVersion = std::make_shared<const Version>(c.server);
        p.Size = static_cast<uint32_t>(c.fullSize);
        log.clear();
        auto t = manager().ResolvePatches("MainRes");
        ASSERT_TRUE(finish(t)) << c.what;
        // The patches gathered before the bound was hit are dropped too; a partial chain would end
        // at a version other than the server's.
        EXPECT_EQ(chainText(*manager().mPackageDic.find("MainRes")), "none") << c.what;
        EXPECT_EQ(server->hits(), c.hits) << c.what;
        EXPECT_EQ(log.count(LogSeverity::Error, "ResolvePatches failed: MainRes"), 1u) << c.what;
        EXPECT_EQ(log.count(LogSeverity::Error, c.why), 1u) << c.what;
    }
}

// Names of the server's list become file names and addresses: one that fails the rule is refused
// when the list is read, with one line each, and never stored.
TEST_F(PatchChainTest, PackageNamesThatFailTheRuleAreRefused) {
    // Three bad names, one of them empty, share the list with a good one. Unlike a malformed
    // version or size, a bad name costs its own entry and not the whole list, so the check still
    // yields true.
    serverList(R"({"../../evil":{"version":"1.0.0.1","size":5,"crc":6},"a/b":{"version":"1.0.0.1"},)"
               R"("":{"version":"1.0.0.1"},"Good":{"version":"1.0.0.1","size":5,"crc":6}})");
    auto t = manager().CheckServerPackageVersion();
    ASSERT_TRUE(finish(t));
    EXPECT_TRUE(t.result());
    for (const char* bad : {"../../evil", "a/b", ""}) {
        EXPECT_EQ(manager().mPackageDic.find(bad), nullptr) << bad;
        // Asking about a name that isn't in the table answers false, so a refused package can't be
        // offered for download by this route either.
        EXPECT_FALSE(manager().PackageHasUpdate(bad)) << bad;
        EXPECT_EQ(log.count(LogSeverity::Error, std::string("refused the package name \"") + bad + "\""), 1u)
            << bad;
    }
    EXPECT_NE(manager().mPackageDic.find("Good"), nullptr);
    EXPECT_TRUE(manager().PackageHasUpdate("Good"));
}

}  // namespace
}  // namespace ROZazuvi::starttest
