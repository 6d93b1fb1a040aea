// The development update server: its configuration, the version answers it gives with the
// package list of its tree, the tree served with HEAD and byte ranges, and the program's run.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/Run.h"
#include "tests/support/Scratch.h"
#include "tools/fishserve/DevServer.h"
#include "tools/packagetool/PackageBuilder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(DevServerConfig, RefusesWhatItDoesNotKnow) {
    // Unknown names are refused instead of skipped, so the misspelled packges is reported and does
    // not silently give a server without packages. Values are not converted either: a version must
    // be text, and forceUpdate as the text 1 is wrong.
    const std::pair<const char*, const char*> bad[] = {
        {"[1]", "not a JSON object"},
        {R"({"packges": {}})", "unknown setting \"packges\""},
        {R"({"packages": ["MainRes"]})", "\"packages\" must map"},
        {R"({"packages": {"MainRes": 3}})", "the version of \"MainRes\" must be a text"},
        {R"({"forceUpdate": "1"})", "\"forceUpdate\" has the wrong kind"},
        {R"({"hallServers": [{"host": "127.0.0.1"}]})", "a hall server is"},
        {R"({"faults": {"/a": {"stall": true}}})", "unknown or wrong fault \"stall\" of /a"},
    };
    for (auto [text, why] : bad) {
        std::string error;
        EXPECT_FALSE(fishserve::parseConfig(text, error)) << text;
        // Only a part of the message is compared, but it names the setting or path at fault, so a
        // refusal for another reason does not pass.
        EXPECT_NE(error.find(why), std::string::npos) << text << ": " << error;
    }
    std::string error;
    auto c = fishserve::parseConfig(
        R"({"packages": {"Fish": "1.0.0.2", "MainRes": "1.0.0.3"}, "forceUpdate": 1,
            "hallServers": [{"host": "127.0.0.1", "port": 7001}], "faults": {"/a": {"dropAfter": 10}}})",
        error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->packages, (std::vector<std::pair<std::string, std::string>>{{"Fish", "1.0.0.2"},
                                                                             {"MainRes", "1.0.0.3"}}));
    EXPECT_EQ(c->answers.forceUpdate, 1);
    EXPECT_EQ(c->answers.hallServers.size(), 1u);
    // The faults are a list of pairs, the path first and its settings second, so the fault of /a
    // is found under second.
    ASSERT_EQ(c->faults.size(), 1u);
    EXPECT_EQ(c->faults[0].second.dropAfter, 10);
}

// A package tree with a patch chain for one package and a full archive for the other.
struct Tree {
    // Declared first, so the folder exists before the packages are built in it and is removed
    // after the other members are gone.
    fishtest::ScratchDir dir;
    fishpack::BuiltUpdate main, fish;
    Tree() {
        fishtest::writeFile(dir.path / "main0/lua/a.lua", "print(0)");
        fishtest::writeFile(dir.path / "main3/lua/a.lua", "print(3)");
        fishtest::writeFile(dir.path / "fish2/fish.txt", std::string(5000, 'f'));
        main = fishpack::buildPackageUpdate(
            {"MainRes", "android", "1.0.0.3", dir.path / "main3", "1.0.0.0", dir.path / "main0", {}},
            dir.path / "tree");
        fish = fishpack::buildPackageUpdate({"Fish", "android", "1.0.0.2", dir.path / "fish2", "", {}, {}},
                                            dir.path / "tree");
    }
};

httplib::Result get(httplib::SSLClient& c, const std::string& path, const httplib::Headers& h = {}) {
    return c.Get(path, h);
}

TEST(DevServer, AnswersTheVersionQueriesWithItsTreesPackages) {
    Tree tree;
    std::string error;
    auto config = fishserve::parseConfig(R"({"packages": {"MainRes": "1.0.0.3", "Fish": "1.0.0.2"},
        "hallServers": [{"host": "127.0.0.1", "port": 7001}]})",
                                         error);
    ASSERT_TRUE(config) << error;
    fishserve::DevServer server(*config, tree.dir.path / "tree");
    server.start();
    const auto caFile = server.writeCaFile(tree.dir.path / "ca.pem");
    httplib::SSLClient client("127.0.0.1", server.port());
    // The client accepts the server only through this certificate file. With verification on, the
    // requests below also show that the certificate fits 127.0.0.1.
    client.set_ca_cert_path(caFile.c_str());
    client.enable_server_certificate_verification(true);

    auto answer = client.Post("/appSource/clientGet", "{}", "application/json;charset=utf-8");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    const json data = json::parse(answer->body)["data"];
    EXPECT_EQ(data["frontResUrl"], "https://127.0.0.1:" + std::to_string(server.port()) + "/packages");
    EXPECT_EQ(data["hallServerAddrs"], json::parse(R"([{"host":"127.0.0.1","port":7001}])"));
    // versionList is JSON text inside the JSON answer, so it has to be parsed a second time.
    const json list = json::parse(data["versionInfo"]["versionList"].get<std::string>());
    // The json type sorts its names, so both sides are dumped in the same order and only the
    // values count. The order in which the server wrote them is lost here and is checked on the
    // raw text below.
    EXPECT_EQ(
        list.dump(),
        json({{"Fish", {{"crc", tree.fish.full.crc}, {"size", tree.fish.full.size}, {"version", "1.0.0.2"}}},
              {"MainRes",
               {{"crc", tree.main.full.crc}, {"size", tree.main.full.size}, {"version", "1.0.0.3"}}}})
            .dump());
    // The order of the file is the order of the list.
    EXPECT_LT(server.versionList().find("MainRes"), server.versionList().find("Fish"));
    auto client1 = client.Post("/appVersion/clientGet", "{}", "application/json;charset=utf-8");
    ASSERT_TRUE(client1);
    EXPECT_EQ(json::parse(client1->body)["code"], 0);

    // Read straight from the tree, so the downloads are compared with the file on disk and not
    // with another answer of the server.
    const std::string archive = fishtest::readFile(tree.dir.path / "tree" / tree.fish.full.path);
    auto whole = get(client, "/packages/" + tree.fish.full.path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, archive);
    auto head = client.Head("/packages/" + tree.fish.full.path);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->get_header_value("Accept-Ranges"), "bytes");
    // An open range runs to the last byte: everything from offset 100 comes back with status 206,
    // as a resumed download needs it.
    auto rest = get(client, "/packages/" + tree.fish.full.path, {{"Range", "bytes=100-"}});
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->status, 206);
    EXPECT_EQ(rest->body, archive.substr(100));
    // The last byte of a file of N bytes is at N - 1, so a range starting at N holds nothing and
    // gets 416, not an empty success.
    auto past = get(client, "/packages/" + tree.fish.full.path,
                    {{"Range", "bytes=" + std::to_string(archive.size()) + "-"}});
    ASSERT_TRUE(past);
    EXPECT_EQ(past->status, 416);
    auto chain = get(client, "/packages/android/MainRes/1.0.0.0/patches.json");
    ASSERT_TRUE(chain);
    EXPECT_EQ(json::parse(chain->body)[0]["version"], "1.0.0.3");
    auto missing = get(client, "/packages/android/MainRes/9.9.9.9/patches.json");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST(DevServer, RefusesATreeWithoutTheListedArchive) {
    Tree tree;
    std::string error;
    auto config = fishserve::parseConfig(R"({"packages": {"MainRes": "1.0.0.4"}})", error);
    ASSERT_TRUE(config);
    // The constructor itself throws, so a wrong list shows up before the server starts listening.
    EXPECT_THROW(fishserve::DevServer(*config, tree.dir.path / "tree"), std::runtime_error);
    EXPECT_THROW(fishserve::DevServer(*config, tree.dir.path / "none"), std::runtime_error);
}

TEST(DevServer, ProgramPrintsItsPortServesAndStopsOnTerm) {
    Tree tree;
    fishtest::writeFile(tree.dir.path / "serve.json", R"({"packages": {"MainRes": "1.0.0.3"}})");
    const fs::path portFile = tree.dir.path / "port", caFile = tree.dir.path / "ca.pem",
                   out = tree.dir.path / "out";
    // The shell starts the server in the background, sends its output to a file and prints the
    // process id with echo, so the id is all that the run returns and stoi can read it.
    const std::string cmd = std::string(FISHSERVE_PATH) + " --config " +
                            (tree.dir.path / "serve.json").string() + " --packages " +
                            (tree.dir.path / "tree").string() + " --port-file " + portFile.string() +
                            " --ca-file " + caFile.string() + " >" + out.string() + " 2>&1 & echo $!";
    fishtest::ProgramRun started = fishtest::runProgram(cmd);
    const int pid = std::stoi(started.output);
    // Waits up to 400 times 25 ms, ten seconds, for the port file. The port is not known
    // beforehand, so no request can be made until it appears.
    for (int i = 0; i < 400 && !fs::exists(portFile); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(fs::exists(portFile)) << fishtest::readFile(out);
    const int port = std::stoi(fishtest::readFile(portFile));
    EXPECT_NE(
        fishtest::readFile(out).find("fishserve: listening on https://127.0.0.1:" + std::to_string(port)),
        std::string::npos);
    httplib::SSLClient client("127.0.0.1", port);
    client.set_ca_cert_path(caFile.c_str());
    client.enable_server_certificate_verification(true);
    auto r = client.Get("/packages/android/MainRes/1.0.0.0/patches.json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    ::kill(pid, SIGTERM);
    std::string log;
    // The server is a child of the shell and not of this test, so its end cannot be waited for
    // directly. Its last line in the output file is polled instead, again for up to ten seconds.
    for (int i = 0; i < 400; ++i) {
        log = fishtest::readFile(out);
        if (log.find("fishserve: stopped") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_NE(log.find("fishserve: stopped"), std::string::npos) << log;
    // Wrong usage and a bad configuration say so.
    EXPECT_EQ(fishtest::runProgram(std::string(FISHSERVE_PATH) + " --nope").exitCode, 2);
    fishtest::writeFile(tree.dir.path / "bad.json", R"({"packages": {"MainRes": "1.0.0.9"}})");
    // Run in the foreground, because the program ends by itself here. The exit code tells the two
    // errors apart: 2 for wrong usage, 1 for a configuration whose archive the tree lacks.
    auto bad = fishtest::runProgram(std::string(FISHSERVE_PATH) + " --config " +
                                    (tree.dir.path / "bad.json").string() + " --packages " +
                                    (tree.dir.path / "tree").string());
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("no full archive"), std::string::npos) << bad.output;
}

}  // namespace
