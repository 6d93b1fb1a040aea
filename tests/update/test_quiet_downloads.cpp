// Quiet background downloads against a local file server (resume, 200 over a partial file, 416, 304,
// stops, the speed limit's pauses) and the clean-up of files of earlier versions.
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>

#include "client/core/helpers/FileUtils.h"
#include "client/update/DownloadFile.h"
#include "tests/update/DownloadFixture.h"

namespace ROZazuvi::dltest {
namespace {

namespace fs = std::filesystem;
using engine::LogSeverity;

// A clock that moves 2 ms per reading and by each pause it is asked for, without sleeping: the
// speed limit sees the same speeds on every run.
struct SimulatedPacing {
    // Guards the clock and the list of pauses while both callbacks are in use. The tests read the
    // fields without it, so they do so after the download has reported its end.
    std::mutex mutex;
    double now = 0;
    std::vector<int> pauses;
    int readings = 0;
    // Both callbacks keep a pointer to this object, so it has to outlive the client that holds
    // them.
    XZResClient::QuietPacing pacing() {
        return {[this] {
                    std::lock_guard lock(mutex);
                    ++readings;
                    return now += 0.002;
                },
                [this](std::stop_token, int ms) {
                    // The stop token is ignored, as this pause returns at once. Tests about
                    // stopping a download switch to the real pacing instead.
                    std::lock_guard lock(mutex);
                    pauses.push_back(ms);
                    now += ms / 1000.0;
                }};
    }
};

// Each test gets a server with its routes and faults ready and a client on simulated time.
// quietDownload runs one transfer to its end; quiet merely starts one, for tests that interfere
// while it runs.
class QuietDownloadTest : public DownloadFixture {
protected:
    QuietDownloadTest() {
        server->addFile("/q.bin", small);
        server->addFile("/big.bin", big);
        server->addFile("/other.bin", small);
        server->addFile("/norange.bin", small);
        // This route answers 200 with the whole file even when a range is asked for. The next two
        // have no file behind them, just a status.
        server->setFault("/norange.bin", {.ignoreRange = true});
        server->setFault("/missing.bin", {.status = 404});
        server->setFault("/unchanged.bin", {.status = 304});
        // No Content-Length: the body comes in chunks.
        server->handle("GET", "/chunked.bin", [this](const httplib::Request&, httplib::Response& res) {
            // The provider is called again with a growing offset: 15000 bytes leave in five pieces
            // of 3000, and the call at offset 15000 ends the body.
            res.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink& sink) {
                    if (offset >= small.size()) {
                        sink.done();
                        return true;
                    }
                    sink.write(small.data() + offset, std::min<size_t>(3000, small.size() - offset));
                    return true;
                });
        });
        server->start();
        client.SetQuietPacing(simulated.pacing());
    }

    // Starts the transfer and returns. The callbacks write into o, so it must stay alive until the
    // transfer has ended or been stopped. The arguments after range leave the clean-up of old
    // files off, then turn quiet mode on and pass the limit in KiB/s.
    void quiet(Outcome& o, const std::string& urlPath, const std::string& name, bool range, int limit = 500) {
        client.AsyncGetFile(server->url(urlPath), folder, name, o.onCompleted(), o.onProgress(), range, "",
                            false, "", true, limit);
    }
    Outcome quietDownload(const std::string& urlPath, const std::string& name, bool range, int limit = 500) {
        Outcome o;
        quiet(o, urlPath, name, range, limit);
        // EXPECT rather than ASSERT, because a function that returns a value can't use ASSERT.
        // After a timeout the outcome is still returned, with no completion in it.
        EXPECT_TRUE(pumpUntil([&] { return o.done(); })) << urlPath;
        return o;
    }
    fishtest::RecordedRequest lastRequestOf(const std::string& urlPath) const {
        // The path must have been requested at least once, since back() on an empty list is
        // undefined.
        return requestsOf(urlPath).back();
    }

    const std::string small = patternBytes(15000, 3);
    // 2 MiB, which is 512 pieces of 4096 bytes: long enough for the average speed to settle at the
    // limit.
    const std::string big = patternBytes(2 << 20, 5);
    // Declared before the client so that it is destroyed after it; the client's pacing callbacks
    // point here.
    SimulatedPacing simulated;
    XZResClient client;
};

TEST(QuietPause, TheSpeedLimitPausesLongerTheFurtherAboveTheLimit) {
    struct Case {
        int limit;
        double speed;
        int pause;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The pause is the share of a second by which the speed exceeds the limit: 1000 * (1 - 500 /
    // 2000) = 750. Results are cut to whole milliseconds, so 1e9 gives 999, but from the limit
    // upwards the pause is at least 1. A limit of zero or below gives the full 1000, and a speed
    // that is not a number gives 0.
    const Case cases[] = {
        {500, 2000, 750}, {500, 499.9, 0}, {500, 500, 1},   {500, 1000, 500}, {500, 1e9, 999},
        {500, inf, 1000}, {0, 0.5, 1000},  {-5, 100, 1000}, {1, 1.0001, 1},   {500, std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XZResClient::QuietPauseMs(c.limit, c.speed), c.pause) << c.limit << " at " << c.speed;
}

TEST_F(QuietDownloadTest, TheFirstPieceAtFourTimesTheLimitPauses750MsAndTheAverageKeepsToTheLimit) {
    Outcome o = quietDownload("/big.bin", "big.bin", false, 500);
    EXPECT_EQ(o.completed, std::vector<bool>{true});
    EXPECT_TRUE(stored("big.bin") == big);
    ASSERT_FALSE(simulated.pauses.empty());
    EXPECT_EQ(simulated.pauses.front(), 750) << "4096 bytes in 2 ms: 2000 KiB/s";
    // After the first pause the average is below the limit: pieces go without a pause until it is
    // back at the limit, and then the pauses are short ones that hold it there.
    const size_t pieces = big.size() / XZResClient::kQuietPiece;
    // After n pieces the clock stands near 0.750 + 0.002n seconds, while 500 KiB/s allows 0.008n
    // for 4 KiB pieces. The two meet at about n = 125, so roughly that many pieces go without a
    // pause; the test asks for more than 100.
    EXPECT_LT(simulated.pauses.size(), pieces - 100);
    for (size_t i = 1; i < simulated.pauses.size(); ++i) EXPECT_LT(simulated.pauses[i], 750) << i;
    // The first reading already moved the clock to 0.002, so that is the start time and is taken
    // off. The upper bound leaves 1% for rounding to whole milliseconds; the lower one catches a
    // limiter that pauses too much.
    const double average = big.size() / (simulated.now - 0.002) / 1024;
    EXPECT_LE(average, 505.0);
    EXPECT_GE(average, 450.0);

    // A limit of 0 pauses a whole second after every piece.
    simulated.pauses.clear();
    o = quietDownload("/q.bin", "zero.bin", false, 0);
    EXPECT_EQ(o.completed, std::vector<bool>{true});
    EXPECT_EQ(simulated.pauses, std::vector<int>(simulated.pauses.size(), 1000));
    // Whole division gives 15000 / 4096 = 3, a lower bound that holds whether or not the short
    // last piece is followed by a pause.
    EXPECT_GE(simulated.pauses.size(), small.size() / XZResClient::kQuietPiece);
    EXPECT_FALSE(o.offMainThread);
}

TEST_F(QuietDownloadTest, A206AppendsToThePartialFileAndProgressCountsTheResumedBytes) {
    store("q.bin", small.substr(0, 10000));
    Outcome o = quietDownload("/q.bin", "q.bin", true);
    EXPECT_EQ(o.completed, std::vector<bool>{true});
    EXPECT_TRUE(stored("q.bin") == small);
    EXPECT_EQ(lastRequestOf("/q.bin").header("Range"), "bytes=10000-");
    EXPECT_EQ(requestsOf("/q.bin").size(), 1u) << "quiet downloads send no HEAD";
    ASSERT_GE(o.progress.size(), 2u);
    // 10000 of 15000 bytes were on disk, so the first report must already be above 66.7. Counting
    // from zero would start far lower and make the bar jump back on a resume.
    EXPECT_GT(o.progress.front(), 10000.0f / 15000 * 100);
    EXPECT_TRUE(std::is_sorted(o.progress.begin(), o.progress.end()));
    EXPECT_EQ(o.progress.back(), 100.0f);
}

TEST_F(QuietDownloadTest, A200OverAPartialFileReplacesItFromTheFirstByte) {
    // The stored part is a true prefix of the file, so the content alone looks fine up to byte
    // 10000. Appending the full reply would give 25000 bytes, which the size check below tells
    // apart from 15000.
    store("norange.bin", small.substr(0, 10000));
    Outcome o = quietDownload("/norange.bin", "norange.bin", true);
    EXPECT_EQ(o.completed, std::vector<bool>{true});
    EXPECT_EQ(stored("norange.bin").size(), small.size());
    EXPECT_TRUE(stored("norange.bin") == small);
    EXPECT_EQ(lastRequestOf("/norange.bin").header("Range"), "bytes=10000-");
    EXPECT_EQ(o.progress.back(), 100.0f);
}

TEST_F(QuietDownloadTest, A416DeletesTheFileOneFrameLaterAndReportsFalse) {
    // Five bytes longer than the server's 15000-byte file, so the range starts at 15005, past its
    // end, and the server has to answer 416.
    store("q.bin", small + "grown");
    bool goneWhenTold = false;
    Outcome o;
    client.AsyncGetFile(
        server->url("/q.bin"), folder, "q.bin",
        [&](bool ok) {
            // Looks at the disk from inside the callback: the file must be gone before the caller
            // hears of the failure, or a retry started from here would find it and run into 416
            // again.
            goneWhenTold = !fs::exists(path("q.bin"));
            o.completed.push_back(ok);
        },
        {}, true, "", false, "", true);
    ASSERT_TRUE(pumpUntil([&] { return o.done(); }));
    EXPECT_EQ(o.completed, std::vector<bool>{false});
    EXPECT_TRUE(goneWhenTold);
    EXPECT_EQ(log.count(LogSeverity::Error,
                        "QuietDownload Error, 416 avoid fatal error, delete file: " + path("q.bin")),
              1u);
    // The 416 has a message of its own, and the general line for unexpected statuses must not
    // follow it.
    EXPECT_EQ(log.count(LogSeverity::Error, "QuietDownload Error, StatusCode"), 0u);
}

TEST_F(QuietDownloadTest, StatusesThatAreNotTheFileReportFalseAndKeepThePartialFile) {
    struct Case {
        const char* path;
        std::string quietLine;  // this Part's line, or empty for none
    };
    const Case cases[] = {
        {"/missing.bin", ""},
        {"/unchanged.bin",
         "QuietDownload Error, StatusCode : NotModified\nurl : " + server->url("/unchanged.bin")},
    };
    for (const auto& c : cases) {
        log.clear();
        std::string name = fs::path(c.path).filename().string();
        store(name, "partial");
        Outcome o = quietDownload(c.path, name, true);
        EXPECT_EQ(o.completed, std::vector<bool>{false}) << c.path;
        // The body of an error reply must not reach the file: appended to the partial data, it
        // would spoil the next resume.
        EXPECT_EQ(stored(name), "partial") << c.path;
        // Counts the bare prefix first, so that any other line of the quiet download would show up
        // too; the exact text is checked after it.
        EXPECT_EQ(log.count(LogSeverity::Error, "QuietDownload"), c.quietLine.empty() ? 0u : 1u) << c.path;
        if (!c.quietLine.empty()) {
            EXPECT_EQ(log.count(LogSeverity::Error, c.quietLine), 1u) << c.path;
        }
        EXPECT_EQ(
            log.count(LogSeverity::Error, "AsyncDownloadFile, download fail, url: " + server->url(c.path)),
            1u);
    }
    // Without a partial file a failure leaves no empty one behind.
    Outcome o = quietDownload("/missing.bin", "fresh.bin", true);
    EXPECT_EQ(o.completed, std::vector<bool>{false});
    EXPECT_FALSE(fs::exists(path("fresh.bin")));
}

TEST_F(QuietDownloadTest, ADroppedConnectionFailsSilentlyAndTheNextAttemptResumes) {
    // The connection breaks after 100000 of 2097152 bytes. The limit of 1 << 30 KiB/s used here is
    // far above the simulated speed, so no pause gets in the way.
    server->setFault("/big.bin", {.dropAfter = 100000});
    Outcome o = quietDownload("/big.bin", "big.bin", true, 1 << 30);
    EXPECT_EQ(o.completed, std::vector<bool>{false});
    EXPECT_EQ(log.count(LogSeverity::Error, "QuietDownload"), 0u);
    const std::string partial = stored("big.bin");
    // Bytes sent just before the break may never be written, so the size is an upper bound, and
    // the resume offset is taken from what is really on disk.
    EXPECT_LE(partial.size(), 100000u);
    EXPECT_TRUE(big.compare(0, partial.size(), partial) == 0);
    server->clearFaults();
    o = quietDownload("/big.bin", "big.bin", true, 1 << 30);
    EXPECT_EQ(o.completed, std::vector<bool>{true});
    EXPECT_TRUE(stored("big.bin") == big);
    EXPECT_EQ(lastRequestOf("/big.bin").header("Range"), "bytes=" + std::to_string(partial.size()) + "-");
}

TEST_F(QuietDownloadTest, AReplyWithoutContentLengthNeverReportsProgressPastTheWhole) {
    Outcome o = quietDownload("/chunked.bin", "chunked.bin", false, 1 << 30);
    EXPECT_EQ(o.completed, std::vector<bool>{true});
    EXPECT_TRUE(stored("chunked.bin") == small);
    for (float p : o.progress) {
        // Without Content-Length the whole is unknown, and dividing by a zero total would give
        // infinity or NaN. The loop also accepts a download that reports no progress at all.
        EXPECT_TRUE(std::isfinite(p));
        EXPECT_LE(p, 100.0f);
    }
}

TEST_F(QuietDownloadTest, StoppingTheQuietDownloadCallsNothingAndLeavesTheClientIdle) {
    // Real pauses of about a second after each piece: the stop ends one at once.
    client.SetQuietPacing({});
    Outcome o;
    quiet(o, "/big.bin", "big.bin", false, 1);
    // Waits for the first piece, so that the stop meets a running transfer. At 1 KiB/s the
    // following pause lasts about a second, which leaves it far from finished.
    ASSERT_TRUE(pumpUntil([&] { return !o.progress.empty(); }));
    EXPECT_TRUE(client.IsQuieting());
    client.StopAsyncXZ(true);
    ASSERT_TRUE(pumpUntil([&] { return !client.IsQuieting(); }));
    // Ten more frames give a late completion the chance to arrive; checking straight away could
    // miss it.
    tick(10);
    EXPECT_TRUE(o.completed.empty());
    EXPECT_TRUE(fs::exists(path("big.bin")));
    // The partial file stays after a stop, and its size shows that the transfer was really cut
    // short.
    EXPECT_LT(stored("big.bin").size(), big.size());
    // Idle again: the next quiet download runs.
    client.SetQuietPacing(simulated.pacing());
    Outcome next = quietDownload("/q.bin", "q.bin", false, 1 << 30);
    EXPECT_EQ(next.completed, std::vector<bool>{true});
}

TEST_F(QuietDownloadTest, ANewQuietDownloadStopsARunningOneWhateverItsAddress) {
    client.SetQuietPacing({});
    Outcome first;
    quiet(first, "/big.bin", "big.bin", false, 1);
    ASSERT_TRUE(pumpUntil([&] { return !first.progress.empty(); }));
    Outcome second;
    quiet(second, "/other.bin", "other.bin", false, 1 << 30);
    ASSERT_TRUE(pumpUntil([&] { return second.done(); }));
    tick(10);
    // The replaced download hears nothing, not even false, so a caller that starts a second one
    // must not wait for the first one's callback.
    EXPECT_TRUE(first.completed.empty());
    EXPECT_EQ(second.completed, std::vector<bool>{true});
    EXPECT_TRUE(stored("other.bin") == small);
    EXPECT_GE(restartLines("/other.bin"), 1u);
}

TEST_F(QuietDownloadTest, ATargetThatCannotBeOpenedIsTriedThreeTimesThenLogged) {
    store("q.bin", "held");
    // Holds the target open until the test ends, so each attempt to open it fails. The waits
    // between attempts go through the pacing callback, which is how they land in the recorded
    // pauses.
    DownloadFile holder(path("q.bin"), true);
    Outcome o = quietDownload("/q.bin", "q.bin", true);
    EXPECT_EQ(o.completed, std::vector<bool>{false});
    EXPECT_EQ(simulated.pauses, (std::vector<int>{100, 100})) << "two waits between three tries";
    EXPECT_EQ(log.count(LogSeverity::Error, "QuietDownload url : " + server->url("/q.bin") + "\n"), 1u);
    EXPECT_EQ(stored("q.bin"), "held");
}

TEST_F(QuietDownloadTest, OnlyFilesOfTheCurrentVersionSurviveTheCleanUp) {
    struct Case {
        std::string version;
        std::vector<std::string> kept;
    };
    // A file is kept when its name begins with the version and an underscore. The underscore
    // matters: 1.2.30_a.lzp begins with 1.2.3 but belongs to another version. With an empty
    // version the prefix is just "_", which leaves _odd.
    const Case cases[] = {
        {"1.2.3", {"1.2.3_a.lzp", "1.2.3_b.lzp.dl"}},
        {"", {"_odd"}},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        for (const char* name :
             {"1.2.3_a.lzp", "1.2.3_b.lzp.dl", "1.2.2_a.lzp", "1.2.30_a.lzp", "readme", "_odd"})
            store(name, "x");
        store("sub/1.2.2_deep.lzp", "x");
        XZResClient::CleanOverdueFile(folder, c.version);
        auto left = FileUtils::GetFileNames(folder, "*.*", false, true, true);
        ASSERT_TRUE(left);
        // Directory listings come in no fixed order, so the names are sorted before the
        // comparison.
        std::sort(left->begin(), left->end());
        EXPECT_EQ(*left, c.kept) << c.version;
        EXPECT_TRUE(fs::exists(path("sub/1.2.2_deep.lzp"))) << "only files directly in the folder";
    }
    EXPECT_THROW(XZResClient::CleanOverdueFile(dir.str("no-such-folder"), "1"), std::exception);

    // A resumed download with the clean-up asked for runs it first.
    fs::remove_all(folder);
    store("1.2.2_q.bin", "old");
    Outcome o;
    // Here the clean-up switch is on, with 1.2.3 as the version to keep. The target's own name
    // begins with 1.2.3_, so a partial file of the current version would survive the clean-up and
    // could still be resumed.
    client.AsyncGetFile(server->url("/q.bin"), folder, "1.2.3_q.bin", o.onCompleted(), {}, true, "", true,
                        "1.2.3", true, 1 << 30);
    ASSERT_TRUE(pumpUntil([&] { return o.done(); }));
    EXPECT_EQ(o.completed, std::vector<bool>{true});
    EXPECT_FALSE(fs::exists(path("1.2.2_q.bin")));
    EXPECT_TRUE(stored("1.2.3_q.bin") == small);
}

}  // namespace
}  // namespace ROZazuvi::dltest
