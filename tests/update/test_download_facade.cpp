// The download facade: calls before Init and after the release, clients replaced by a second Init,
// and the members scripts reach, from a real Lua state with the program's bindings.
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "client/core/helpers/Utility.h"
#include "client/update/XZManager.h"
#include "tests/lua/LuaTestSupport.h"
#include "tests/update/DownloadFixture.h"

namespace ROZazuvi::dltest {
namespace {

namespace fs = std::filesystem;

class DownloadFacadeTest : public DownloadFixture {
protected:
    DownloadFacadeTest() {
        // Starts each test without a client. Init() is left to the tests because some of them need
        // the state before it.
        XZManager::DestroyInstance();
        server->addFile("/f.bin", content);
        server->addFile("/g.bin", content);
        server->addFile("/text", "hello 鱼");
        server->setFault("/missing", {.status = 404});
        server->start();
        luatest::prepareState(lua);
        // Scripts report by appending strings to one global table, so a boolean true is stored as
        // "true".
        lua.DoString("results = {}\nfunction record(v) results[#results + 1] = tostring(v) end");
    }
    ~DownloadFacadeTest() override { XZManager::DestroyInstance(); }

    XZManager& facade() { return XZManager::Instance(); }
    std::string eval(const std::string& code) { return lua.Invoke<std::string>("eval", code); }
    std::string errorOf(const std::string& code) { return lua.Invoke<std::string>("errorOf", code); }
    // Joins the records in order of arrival, so three refusals read "false false false".
    std::string results() { return eval("table.concat(results, ' ')"); }

    // Large enough to arrive in many pieces. Members are initialised before the constructor body,
    // which already hands this to the server.
    const std::string content = patternBytes(300000, 11);
    engine::lua::LuaState lua;
};

// Before Init() nothing is sent and no callback runs, not even one for failure; blocking calls
// return an empty text.
TEST_F(DownloadFacadeTest, WithoutAClientCallsAreDroppedSilently) {
    Outcome o;
    std::vector<int> failed;
    EXPECT_EQ(facade().GetText(server->url("/text")), "");
    facade().GetFileAsync(server->url("/f.bin"), folder, "f.bin", o.onCompleted(), o.onProgress());
    facade().StopAsyncXZ(true);
    EXPECT_EQ(facade().SendGetRequest(server->url("/text"), [&](int s) { failed.push_back(s); }), "");
    EXPECT_EQ(facade().SendPostRequest(server->url("/text"), "{}", [&](int s) { failed.push_back(s); }), "");
    // Records 0 for success and 1 for failure, so either callback would make the list non-empty.
    facade().AsyncGetRequest(
        server->url("/text"), [&](const std::string&) { failed.push_back(0); },
        [&](const std::string&) { failed.push_back(1); });
    // Gives a late callback the frames it would need to show up.
    tick(20);
    EXPECT_TRUE(o.completed.empty());
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(server->hits(), 0);

    // The in-memory download needs no client.
    std::optional<std::vector<uint8_t>> bytes;
    facade().GetFileAsync(server->url("/text"), [&](std::optional<std::vector<uint8_t>> b) { bytes = b; });
    ASSERT_TRUE(pumpUntil([&] { return bytes.has_value(); }));
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "hello 鱼");
}

TEST_F(DownloadFacadeTest, TheReleaseStopsTheQuietDownloadWithoutACallbackUntilInitRunsAgain) {
    facade().Init();
    facade().Client()->SetQuietPacing({});
    Outcome o;
    facade().GetFileAsync(server->url("/f.bin"), folder, "f.bin", o.onCompleted(), o.onProgress(), false, "",
                          false, "", true, 1);
    // The first progress report shows that the download has begun, so Dispose() meets it on the
    // way.
    ASSERT_TRUE(pumpUntil([&] { return !o.progress.empty(); }));
    facade().Dispose();
    EXPECT_EQ(facade().Client(), nullptr);
    tick(30);
    EXPECT_TRUE(o.completed.empty());

    Outcome later;
    // After the release the facade is back to dropping calls: no callback and no file.
    facade().GetFileAsync(server->url("/g.bin"), folder, "g.bin", later.onCompleted(), {});
    tick(20);
    EXPECT_TRUE(later.completed.empty());
    EXPECT_FALSE(fs::exists(path("g.bin")));
    facade().Init();
    facade().GetFileAsync(server->url("/g.bin"), folder, "g.bin", later.onCompleted(), {});
    ASSERT_TRUE(pumpUntil([&] { return later.done(); }));
    // The same Outcome served the dropped call, so a single true shows that Init() did not revive
    // that call.
    EXPECT_EQ(later.completed, std::vector<bool>{true});
}

TEST_F(DownloadFacadeTest, ASecondInitLeavesTheFirstClientsDownloadRunning) {
    facade().Init();
    Outcome o;
    facade().GetFileAsync(server->url("/f.bin"), folder, "f.bin", o.onCompleted(), {});
    // Kept for comparing addresses only. No frame passes between the start of the download and the
    // second Init(), so the replacement happens before any callback could run.
    XZResClient* first = facade().Client();
    facade().Init();
    EXPECT_NE(facade().Client(), first);
    ASSERT_TRUE(pumpUntil([&] { return o.done(); }));
    EXPECT_EQ(o.completed, std::vector<bool>{true});
    EXPECT_TRUE(stored("f.bin") == content);
}

// A quiet download whose pauses hold until the test lets them go.
struct HeldPacing {
    std::mutex mutex;
    // The _any variant is needed because its wait accepts a stop token.
    std::condition_variable_any released;
    // Guarded by the mutex, while waiting is atomic because the test thread reads it without the
    // lock.
    bool open = false;
    std::atomic<int> waiting{0};
    // The pause function captures this, so the object must outlive the download that uses it.
    XZResClient::QuietPacing pacing() {
        return {{}, [this](std::stop_token token, int) {
                    std::unique_lock lock(mutex);
                    ++waiting;
                    // Ends on release() or on a stop request, so a stopped download does not hang
                    // here.
                    released.wait(lock, token, [this] { return open; });
                }};
    }
    // The flag stays set, so later pauses return at once. Notifying outside the lock lets a woken
    // waiter take the mutex straight away.
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        released.notify_all();
    }
};

// Init() goes through the Lua binding, yet it acts on the same singleton that facade() returns.
class FacadeScriptsTest : public DownloadFacadeTest {
protected:
    FacadeScriptsTest() {
        lua.DoString("XZManager.Instance:Init()");
        lua.DoString("URL = '" + server->url("/f.bin") + "'\nFOLDER = '" + scriptFolder + "'");
    }
    std::string inFolder(const std::string& name) const { return scriptFolder + "/" + name; }
    // Inside the game data: the only kind of folder a script may download into.
    const std::string scriptFolder = Utility::GameDataPath() + "Downloads";
};

// With the optional arguments left out there is no resume: the 13 bytes already in the file are
// replaced, and the server sees one GET without a Range.
TEST_F(FacadeScriptsTest, FiveArgumentsDownloadInTheForegroundFromNothing) {
    fishtest::writeFile(inFolder("f.bin"), "stale partial");
    lua.DoString(R"(
        progressed = 0
        XZManager.Instance:GetFileAsync(URL, FOLDER, "f.bin", function(ok) record(ok) end,
            function(p) progressed = progressed + 1; last = p end)
    )");
    ASSERT_TRUE(pumpUntil([&] { return !results().empty(); }));
    EXPECT_EQ(results(), "true");
    // The progress reaches Lua as a float; an integer would print as 100.
    EXPECT_EQ(eval("last"), "100.0");
    EXPECT_TRUE(fishtest::readFile(inFolder("f.bin")) == content);
    auto seen = requestsOf("/f.bin");
    ASSERT_EQ(seen.size(), 1u) << "no HEAD: no resume";
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_FALSE(seen[0].hasHeader("Range"));
}

TEST_F(FacadeScriptsTest, StopWithoutArgumentsStopsTheForegroundDownloadOnly) {
    HeldPacing held;
    facade().Client()->SetQuietPacing(held.pacing());
    // The reply stops after 1000 bytes, which holds the foreground download at a known file size.
    server->setFault("/g.bin", {.stallAfter = 1000});
    // gsub returns the text and a count, but as it is not the last argument only the text is
    // passed on.
    lua.DoString(R"(
        XZManager.Instance:GetFileAsync(URL, FOLDER, "quiet.bin", function(ok) record("quiet " .. tostring(ok)) end,
            nil, false, "", false, "", true, 100)
        XZManager.Instance:GetFileAsync(URL:gsub("f.bin", "g.bin"), FOLDER, "g.bin",
            function(ok) record("foreground " .. tostring(ok)) end, nil, true)
    )");
    // Both downloads must be under way before the stop: the quiet one waits in its pause and the
    // other has exactly 1000 bytes on disk.
    ASSERT_TRUE(pumpUntil([&] {
        return held.waiting > 0 && fs::exists(inFolder("g.bin")) && fs::file_size(inFolder("g.bin")) == 1000;
    }));
    lua.DoString("XZManager.Instance:StopAsyncXZ()");
    held.release();
    ASSERT_TRUE(pumpUntil([&] { return !results().empty(); }));
    // Extra frames for a callback from the stopped download. It must not come, so the quiet result
    // stands alone.
    tick(20);
    EXPECT_EQ(results(), "quiet true");
    EXPECT_TRUE(fishtest::readFile(inFolder("quiet.bin")) == content);
    server->releaseStalls();
}

TEST_F(FacadeScriptsTest, TargetsOutsideTheWritableFoldersAreRefused) {
    const std::string outside = fs::temp_directory_path().string() + "/fish-facade-outside";
    lua.DoString("OUTSIDE = '" + outside + "'");
    // Three refused targets: a folder outside, a file name that climbs out, and a path with a NUL
    // in it. The forty steps up are enough to reach the root from the temporary folder, so the
    // text as a whole seems to lead back into FOLDER.
    lua.DoString(R"(
        XZManager.Instance:GetFileAsync(URL, OUTSIDE, "x.bin", function(ok) record(ok) end, nil)
        XZManager.Instance:GetFileAsync(URL, FOLDER, "../../../escape.bin", function(ok) record(ok) end, nil)
        -- Checked as a folder inside, written up to the NUL: outside.
        XZManager.Instance:GetFileAsync(URL, OUTSIDE .. "\0" .. string.rep("/..", 40) .. FOLDER, "x.bin",
            function(ok) record(ok) end, nil)
    )");
    tick(5);
    // A refusal still calls back, with false, so a waiting script is told; the hit counter shows
    // that no request was sent.
    EXPECT_EQ(results(), "false false false");
    EXPECT_EQ(server->hits(), 0);
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(FacadeScriptsTest, TextsAndRequestsAnswerScriptsWithTextsAndOnlyTheTextFormsAreReachable) {
    lua.DoString("TEXT = '" + server->url("/text") + "'\nMISSING = '" + server->url("/missing") + "'");
    EXPECT_EQ(eval("XZManager.Instance:GetText(TEXT)"), "hello 鱼");
    // A failed GetText throws in C++ and has to arrive in the script as a Lua error.
    EXPECT_NE(errorOf("XZManager.Instance:GetText(MISSING)"), "no error");
    EXPECT_EQ(eval("XZManager.Instance:SendGetRequest(MISSING, function(s) record(s) end)"), "");
    lua.DoString(R"(
        XZManager.Instance:GetTextAsync(TEXT, function(t) record("async " .. t) end)
        XZManager.Instance:AsyncGetRequest(MISSING, function(t) record("ok " .. t) end,
            function(e) record(type(e) .. " " .. e) end)
        XZManager.Instance:AsyncPostRequest(TEXT, "{}", function(t) record("posted") end,
            function(e) record("post failed " .. e) end)
    )");
    // The three asynchronous answers come in no fixed order, so the checks search the joined text
    // and do not compare it whole.
    ASSERT_TRUE(pumpUntil([&] {
        return results().find("post failed") != std::string::npos &&
               results().find("async") != std::string::npos && results().find("string") != std::string::npos;
    }));
    EXPECT_NE(results().find("200"), std::string::npos) << "SendGetRequest's failure status: " << results();
    EXPECT_NE(results().find("string 404 Not Found"), std::string::npos) << results();
    EXPECT_NE(results().find("async hello 鱼"), std::string::npos) << results();
    // The C++ facade has this method, but scripts see nil in its place.
    EXPECT_EQ(eval("XZManager.Instance.SendPostRequest"), "nil");
}

// The broken callback records nothing, so the single "true" belongs to the second download, which
// writes to another file.
TEST_F(FacadeScriptsTest, AFailingScriptCallbackIsLoggedAndTheNextDownloadGoesOn) {
    lua.DoString(R"(
        XZManager.Instance:GetFileAsync(URL, FOLDER, "f.bin", function(ok) error("the callback broke") end, nil)
    )");
    ASSERT_TRUE(pumpUntil([&] { return log.contains("the callback broke"); }));
    lua.DoString(
        R"(XZManager.Instance:GetFileAsync(URL, FOLDER, "f2.bin", function(ok) record(ok) end, nil))");
    ASSERT_TRUE(pumpUntil([&] { return !results().empty(); }));
    EXPECT_EQ(results(), "true");
}

}  // namespace
}  // namespace ROZazuvi::dltest
