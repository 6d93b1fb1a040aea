// Foreground file downloads against a local file server: resume with HEAD and byte ranges, 206 and
// 416, the MD5 short-cut, servers that ignore ranges, drop or stall, stops and restarts, and the
// bounds on local failures.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "client/core/helpers/Utility.h"
#include "client/update/DownloadFile.h"
#include "client/update/FileXZHandlerScript.h"
#include "tests/update/DownloadFixture.h"

namespace ROZazuvi::dltest {
namespace {

namespace fs = std::filesystem;
using engine::LogSeverity;

// Drives XZResClient against a local HTTP server and compares four records of each download: the
// callbacks, the file left on disk, the requests the server saw and the error log. The constructor
// registers the routes and their faults and then starts the server; single tests add further
// faults before they download. Most tests store a partial or old file, call download(), which
// pumps frames until the outcome is done, and then inspect the records. Tests that need a custom
// callback, a stop or extra arguments call AsyncGetFile themselves and pump on their own
// condition. One plain TEST needs no server and feeds FileXZHandlerScript by hand.
class FileDownloadTest : public DownloadFixture {
protected:
    FileDownloadTest() {
        server->addFile("/a.bin", content);
        server->addFile("/norange.bin", content);
        server->setFault("/norange.bin", {.ignoreRange = true});
        // Claims byte ranges, then answers every request with the whole file.
        server->handle("GET", "/liar.bin", [this](const httplib::Request& req, httplib::Response& res) {
            // httplib has already parsed the Range header into req.ranges and would cut the body
            // into a 206 slice by itself. Emptying the list makes it send the whole body with 200.
            // The handler receives a const request, hence the cast.
            const_cast<httplib::Request&>(req).ranges.clear();
            res.set_header("Accept-Ranges", "bytes");
            res.set_content(content, "application/octet-stream");
        });
        // Offers ranges to HEAD, fails the GET with a body of its own.
        server->handle("GET", "/flaky.bin", [](const httplib::Request& req, httplib::Response& res) {
            const_cast<httplib::Request&>(req).ranges.clear();
            res.set_header("Accept-Ranges", "bytes");
            // httplib sends HEAD through the GET handlers, so one route serves both steps and has
            // to tell them apart by method.
            if (req.method == "HEAD") {
                res.set_content(std::string(10, 'x'), "application/octet-stream");
                return;
            }
            res.status = 500;
            res.set_content("server trouble", "text/plain");
        });
        // A body without end: 206 to a range, 200 otherwise.
        server->handle("GET", "/endless.bin", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Accept-Ranges", "bytes");
            // The raw header is still readable after ranges is cleared, but httplib then no longer
            // sets 206 itself, so the status is set by hand.
            if (req.has_header("Range")) res.status = 206;
            const_cast<httplib::Request&>(req).ranges.clear();
            // A chunked body carries no Content-Length, so a client cannot learn from the headers
            // that it is too long and has to notice while receiving.
            res.set_chunked_content_provider("application/octet-stream", [](size_t, httplib::DataSink& sink) {
                static const std::string piece(4096, 'e');
                // sink.done() is not called, so the body goes on until a write fails, for example
                // because the client hung up.
                return sink.write(piece.data(), piece.size());
            });
        });
        server->setFault("/missing.bin", {.status = 404});
        server->setFault("/unchanged.bin", {.status = 304});
        server->start();
    }

    // One file download to the folder, run to its callback.
    Outcome download(const std::string& urlPath, const std::string& name, bool range,
                     const std::string& md5 = "") {
        Outcome o;
        client.AsyncGetFile(server->url(urlPath), folder, name, o.onCompleted(), o.onProgress(), range, md5);
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value. After a timeout the caller goes on with whatever outcome there is.
        EXPECT_TRUE(pumpUntil([&] { return o.done(); })) << urlPath;
        return o;
    }
    // 4 MiB, or 4194304 bytes. Members are initialised before the constructor body runs, so the
    // routes registered there can already use it.
    const std::string content = patternBytes(4 << 20);
    XZResClient client;
};

TEST_F(FileDownloadTest, APartialFileIsResumedWithARangeWhenTheServerAcceptsOne) {
    // 1048576 of 4194304 bytes, a quarter of the file, so the resume has to ask for
    // "bytes=1048576-".
    const size_t partial = 1 << 20;
    store("a.bin", content.substr(0, partial));
    Outcome o = download("/a.bin", "a.bin", true);
    // Comparing the whole vector checks two things at once: the callback ran exactly once, and it
    // reported success.
    EXPECT_EQ(o.completed, std::vector<bool>{true});
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps megabytes of content out of a failure
    // message.
    EXPECT_TRUE(stored("a.bin") == content);
    auto seen = requestsOf("/a.bin");
    // ASSERT, since the next lines index both entries. The HEAD comes first because its answer
    // decides whether the GET may carry a range.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "HEAD");
    EXPECT_EQ(seen[1].method, "GET");
    EXPECT_EQ(seen[1].header("Range"), "bytes=" + std::to_string(partial) + "-");
    // Progress counts the bytes that were in the file already, and ends at 100.
    ASSERT_FALSE(o.progress.empty());
    for (float p : o.progress) {
        // 1 MiB of 4 MiB is 25 percent. A lower value would mean that progress counted just the
        // bytes of this request.
        EXPECT_GE(p, 25.0f);
        EXPECT_LE(p, 100.0f);
    }
    EXPECT_EQ(o.progress.back(), 100.0f);
    EXPECT_FALSE(o.offMainThread);
}

TEST_F(FileDownloadTest, WithoutUsableRangesTheFileStartsOverInsteadOfGrowing) {
    struct Case {
        const char* path;
        bool rangeSent;  // the HEAD offered ranges; the GET's answer did not honour them
    };
    // The first server does not offer ranges, so the GET goes out without one. The second offers
    // them to the HEAD, gets a range and still answers 200 with the whole file. Both paths must
    // end in a rewritten file.
    for (const Case& c : {Case{"/norange.bin", false}, Case{"/liar.bin", true}}) {
        std::string name = fs::path(c.path).filename().string();
        // 1028 bytes: a correct start followed by a wrong tail. Appending the full body would give
        // 1028 + 4194304 = 4195332 bytes, and writing after the first 1000 would keep the stale
        // text, so size and content both expose a wrong start.
        store(name, content.substr(0, 1000) + "stale bytes of an older file");
        Outcome o = download(c.path, name, true);
        EXPECT_EQ(o.completed, std::vector<bool>{true}) << c.path;
        EXPECT_EQ(stored(name).size(), content.size()) << c.path;
        EXPECT_TRUE(stored(name) == content) << c.path;
        auto seen = requestsOf(c.path);
        ASSERT_EQ(seen.size(), 2u) << c.path;
        EXPECT_EQ(seen[1].hasHeader("Range"), c.rangeSent) << c.path;
    }
}

TEST_F(FileDownloadTest, ARangeTheFileHasOutgrownIs416AndTheFileIsDeletedOneFrameLater) {
    // The extra text is 24 bytes long, so the resume asks for bytes from 4194328 on, while the
    // server's file ends at 4194304.
    store("a.bin", content + "more than the server has");
    bool goneWhenTold = false;
    Outcome o;
    // Called directly instead of through download(), because the callback itself has to look at
    // the disk.
    client.AsyncGetFile(
        server->url("/a.bin"), folder, "a.bin",
        [&](bool ok) {
            // Taken inside the callback to pin the order: the file is already gone when the caller
            // hears of the failure. A caller that retries at once therefore starts fresh and does
            // not run into the same 416. A check after the pump could not show this.
            goneWhenTold = !fs::exists(path("a.bin"));
            o.completed.push_back(ok);
        },
        o.onProgress(), true);
    ASSERT_TRUE(pumpUntil([&] { return o.done(); }));
    EXPECT_EQ(o.completed, std::vector<bool>{false});
    EXPECT_TRUE(goneWhenTold);
    const std::string range = "bytes=" + std::to_string(content.size() + 24) + "-";
    EXPECT_EQ(log.count(LogSeverity::Error, "DownloadFileHandler Error: 416 Range Not Satisfiable, url: " +
                                                server->url("/a.bin")),
              1u);
    EXPECT_EQ(
        log.count(LogSeverity::Error, "DownloadFileHandler Error, 416 Range: " + range + ", Header: bytes="),
        1u);
    EXPECT_EQ(log.count(LogSeverity::Error,
                        "DownloadFileHandler Error, 416 avoid fatal error, delete file: " + path("a.bin")),
              1u);
    for (float p : o.progress) EXPECT_LT(p, 100.0f) << "a failure never reports the whole file";
}

TEST_F(FileDownloadTest, AStoredFileWithTheExpectedMd5EndsTheCallWithoutARequest) {
    store("a.bin", content);
    const std::string md5 = Utility::CalcFileMD5(path("a.bin"));
    // The hit count is taken before the call and compared after it, since a match must save even
    // the HEAD.
    int before = server->hits();
    Outcome o = download("/a.bin", "a.bin", true, md5);
    EXPECT_EQ(o.completed, std::vector<bool>{true});
    // A single report of 100, so that a progress bar still fills although nothing was transferred.
    EXPECT_EQ(o.progress, std::vector<float>{100.0f});
    EXPECT_EQ(server->hits(), before);

    // Another digest (upper case counts as another) is no failure: the stored bytes are resumed.
    store("a.bin", content.substr(0, 3000));
    std::string upper = md5;
    // std::toupper is undefined for negative values, so the char goes through unsigned char first.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    o = download("/a.bin", "a.bin", true, upper);
    // The finished file has the same digest in the other letter case, and the call still reports
    // success. In this test the digest decides about the short-cut and does not fail the finished
    // download.
    EXPECT_EQ(o.completed, std::vector<bool>{true});
    EXPECT_TRUE(stored("a.bin") == content);
    // back() is the GET that follows the HEAD. Its range starts at the 3000 stored bytes, so the
    // mismatch did not discard them.
    EXPECT_EQ(requestsOf("/a.bin").back().header("Range"), "bytes=3000-");
}

TEST_F(FileDownloadTest, TheBodyOfAReplyThatIsNotTheFileNeverReachesTheFile) {
    // A resume whose GET fails: the partial file stays exactly as it was for the next attempt.
    const std::string partial = content.substr(0, 1000);
    store("flaky.bin", partial);
    // The HEAD offers ranges, so the file is kept for a resume, and then the GET answers 500 with
    // "server trouble". Appending those 14 bytes would make the file 1014 bytes long, and the next
    // resume would continue behind garbage.
    Outcome o = download("/flaky.bin", "flaky.bin", true);
    EXPECT_EQ(o.completed, std::vector<bool>{false});
    EXPECT_TRUE(stored("flaky.bin") == partial);
    EXPECT_EQ(log.count(LogSeverity::Error, "DownloadFileHandler Error: 500 Internal Server Error, url: "),
              1u);

    struct Case {
        const char* path;
        const char* logged;
    };
    // 304 is not an error status in HTTP, so it is logged with the plainer text, but the file did
    // not arrive and the call has to fail just like the 404.
    for (const Case& c : {Case{"/missing.bin", "DownloadFileHandler Error: 404 Not Found, url: "},
                          Case{"/unchanged.bin", "DownloadFileHandler Error, error code: 304, url: "}}) {
        std::string name = fs::path(c.path).filename().string();
        store(name, "an old copy");
        // range is false here, unlike in the resume above, so nothing of the old copy is worth
        // keeping.
        o = download(c.path, name, false);
        EXPECT_EQ(o.completed, std::vector<bool>{false}) << c.path;
        EXPECT_EQ(log.count(LogSeverity::Error, std::string(c.logged) + server->url(c.path)), 1u) << c.path;
        EXPECT_EQ(log.count(LogSeverity::Error, "AsyncDownloadFile, download fail, url: " +
                                                    server->url(c.path) + ", filename: " + name),
                  1u);
        // Without a resume the old copy went first; the error page was not written in its place,
        // and the empty file that the failure left is gone too.
        EXPECT_FALSE(fs::exists(path(name))) << c.path;
    }
}

TEST_F(FileDownloadTest, ADroppedConnectionFailsAndTheNextAttemptResumesFromWhatArrived) {
    server->setFault("/a.bin", {.dropAfter = 300000});
    Outcome o = download("/a.bin", "a.bin", true);
    EXPECT_EQ(o.completed, std::vector<bool>{false});
    std::string partial = stored("a.bin");
    // An upper bound, not an exact size: bytes still on their way when the connection drops may be
    // lost.
    EXPECT_LE(partial.size(), 300000u);
    EXPECT_TRUE(content.compare(0, partial.size(), partial) == 0) << "what arrived is a prefix of the file";

    // Without this the retry would meet the same drop again.
    server->clearFaults();
    o = download("/a.bin", "a.bin", true);
    EXPECT_EQ(o.completed, std::vector<bool>{true});
    EXPECT_TRUE(stored("a.bin") == content);
    // The offset is taken from the real file length, because the 300000 of the fault need not
    // match what was written.
    EXPECT_EQ(requestsOf("/a.bin").back().header("Range"), "bytes=" + std::to_string(partial.size()) + "-");
}

TEST_F(FileDownloadTest, AServerThatStallsEndsTheDownloadAsAFailure) {
    // One server stops in the middle of the body after 5000 bytes, the other never sends a reply
    // at all. They run into different time limits, which the two log lines below tell apart.
    server->setFault("/a.bin", {.stallAfter = 5000});
    server->addFile("/silent.bin", content);
    server->setFault("/silent.bin", {.stall = true});
    for (const char* p : {"/a.bin", "/silent.bin"}) {
        std::string name = fs::path(p).filename().string();
        Outcome o = download(p, name, true);
        EXPECT_EQ(o.completed, std::vector<bool>{false}) << p;
    }
    EXPECT_EQ(log.count(LogSeverity::Error, "No data for 1000 ms"), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "No reply within 1000 ms"), 1u)
        << "the GET's, after a silent HEAD";
    // A stall is treated like a dropped connection: the bytes that arrived are good and stay on
    // disk.
    EXPECT_EQ(stored("a.bin").size(), 5000u) << "kept for a resume";
}

TEST_F(FileDownloadTest, StoppingTheForegroundDownloadCallsNothingAndClosesTheFile) {
    server->setFault("/a.bin", {.stallAfter = 5000});
    Outcome o;
    client.AsyncGetFile(server->url("/a.bin"), folder, "a.bin", o.onCompleted(), o.onProgress(), true);
    // Waiting for exactly 5000 bytes proves that the download is under way and its data has
    // reached the file. The stall keeps it from finishing before the stop.
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(path("a.bin")) && fs::file_size(path("a.bin")) == 5000; }));
    client.StopAsyncXZ(false);
    // Absence can only be shown by waiting: thirty frames give a late callback the chance to
    // appear.
    tick(30);
    EXPECT_TRUE(o.completed.empty());
    EXPECT_EQ(stored("a.bin").size(), 5000u);
    // Opening for writing fails while another writer holds the path, so a clean open shows that
    // the stop released the file. Without that, a restart on the same path could not write.
    EXPECT_NO_THROW(DownloadFile(path("a.bin"), true)) << "no writer holds the file any more";
    // The request is still held on the server side, so it is let go before the fixture is torn
    // down.
    server->releaseStalls();
}

TEST_F(FileDownloadTest, ASecondDownloadOfTheSameUrlStopsTheFirstAndRestarts) {
    Outcome first, second;
    client.AsyncGetFile(server->url("/a.bin"), folder, "a.bin", first.onCompleted(), first.onProgress());
    // No frame is pumped between the two calls, so the second one meets the first while it is
    // still active.
    client.AsyncGetFile(server->url("/a.bin"), folder, "a.bin", second.onCompleted(), second.onProgress());
    ASSERT_TRUE(pumpUntil([&] { return second.done(); }));
    // Frames after the second has finished, in which a wrong callback of the first would show up.
    tick(10);
    EXPECT_TRUE(first.completed.empty()) << "the stopped download reports nothing";
    EXPECT_EQ(second.completed, std::vector<bool>{true});
    EXPECT_TRUE(stored("a.bin") == content);
    EXPECT_EQ(restartLines("/a.bin"), 1u);
}

TEST_F(FileDownloadTest, LocalFailuresAreTriedThreeTimesThenReportedWithTheFileKept) {
    // Another writer holds the target: the handler cannot open it.
    store("a.bin", "held");
    {
        // Has to stay alive during the whole download. It opens with true, which keeps the stored
        // bytes, so "held" can be compared once the scope has closed it.
        DownloadFile holder(path("a.bin"), true);
        Outcome o = download("/a.bin", "a.bin", true);
        EXPECT_EQ(o.completed, std::vector<bool>{false});
        // One line for each of the three attempts. The holder never lets go, so no retry can
        // succeed and the count shows the bound.
        EXPECT_EQ(log.count(LogSeverity::Error, "another download writes " + path("a.bin")), 3u);
    }
    EXPECT_EQ(stored("a.bin"), "held");

    // The target folder is a file: every turn fails before the download, three turns in all.
    fishtest::writeFile(dir.path / "not-a-folder", "x");
    Outcome o;
    client.AsyncGetFile(server->url("/a.bin"), dir.str("not-a-folder"), "a.bin", o.onCompleted(), {}, true,
                        "", true, "1.2.27");
    ASSERT_TRUE(pumpUntil([&] { return o.done(); }));
    EXPECT_EQ(o.completed, std::vector<bool>{false});
    EXPECT_EQ(
        log.count(LogSeverity::Error, "AsyncDownloadFile IOException, regard to repeated download file"), 3u);
    // Three turns contain two repeats, so this line comes twice where the I/O error comes three
    // times.
    EXPECT_EQ(log.count(LogSeverity::Error, "AsyncDownloadFile, already download same file"), 2u);
    // The failed attempts must not remove or overwrite the file that stands where the folder
    // should be.
    EXPECT_EQ(fishtest::readFile(dir.path / "not-a-folder"), "x");
}

TEST_F(FileDownloadTest, AFailureWithoutACompletionCallbackDeletesTheFileWithoutFullProgress) {
    Outcome o;
    client.AsyncGetFile(server->url("/missing.bin"), folder, "missing.bin", {}, o.onProgress());
    // There is no completion callback to wait for, so the log line marks the end of the download.
    ASSERT_TRUE(pumpUntil([&] { return log.contains("AsyncDownloadFile, download fail"); }));
    // The line may come before the clean-up is done, so two more frames pass before the disk is
    // checked.
    tick(2);
    EXPECT_FALSE(fs::exists(path("missing.bin")));
    for (float p : o.progress) EXPECT_LT(p, 100.0f);
}

TEST_F(FileDownloadTest, ANameThatLeavesTheFolderIsRefusedWithoutARequest) {
    // A parent step, an absolute path, parent steps hidden behind a subfolder
    // ("a/../../escape.bin" resolves to "../escape.bin"), an empty name, and a backslash, which
    // POSIX allows inside a file name but which is refused as well.
    for (const char* name : {"../escape.bin", "/tmp/escape.bin", "a/../../escape.bin", "", "a\\b.bin"}) {
        Outcome o;
        client.AsyncGetFile(server->url("/a.bin"), folder, name, o.onCompleted(), {});
        ASSERT_TRUE(pumpUntil([&] { return o.done(); })) << name;
        // A refusal still reaches the caller through the completion callback, once and with false,
        // so nobody waits for a download that never starts.
        EXPECT_EQ(o.completed, std::vector<bool>{false}) << name;
    }
    EXPECT_EQ(server->hits(), 0);
    EXPECT_FALSE(fs::exists(dir.path / "escape.bin"));
}

TEST_F(FileDownloadTest, InMemoryDownloadsGiveTheBodyOrNothing) {
    struct Case {
        const char* path;
        bool body;
        const char* logged;
    };
    // 204 is a success status without a body. An in-memory caller has nothing to use, so it counts
    // as a failure.
    server->setFault("/empty.bin", {.status = 204});
    const Case cases[] = {{"/a.bin", true, nullptr},
                          {"/missing.bin", false, "AsyncDownloadFile Error: 404 Not Found url: "},
                          {"/empty.bin", false, "AsyncDownloadFile Error, error code: 204, url: "}};
    for (const auto& c : cases) {
        // The outer optional tells whether the callback ran, the inner one whether it brought a
        // body. Assigning an empty b still fills the outer one, so a failure is not mistaken for a
        // callback that has yet to come.
        std::optional<std::optional<std::vector<uint8_t>>> got;
        DOZuvora::Instance()->StartCoroutine(XZResClient::AsyncGetFile(
            server->url(c.path), [&](std::optional<std::vector<uint8_t>> b) { got = b; }));
        ASSERT_TRUE(pumpUntil([&] { return got.has_value(); })) << c.path;
        // ASSERT, because the comparison below dereferences the inner optional.
        ASSERT_EQ(got->has_value(), c.body) << c.path;
        if (c.body) {
            EXPECT_TRUE(std::string((*got)->begin(), (*got)->end()) == content);
        }
        if (c.logged) {
            EXPECT_EQ(log.count(LogSeverity::Error, std::string(c.logged) + server->url(c.path)), 1u);
        }
    }
}

TEST(FileXZHandlerScript, LengthsAre64BitAndProgressStaysWithinTheWhole) {
    fishtest::ScratchDir dir;
    const std::string file = dir.str("big.dl");
    {
        // A sparse file of 3 GiB: past what 32-bit lengths hold.
        DownloadFile f(file, false);
    }
    // truncate lengthens the file with a hole, so the 3221225472 bytes take almost no room on the
    // disk.
    ASSERT_EQ(::truncate(file.c_str(), 3LL << 30), 0);
    auto buffer = std::make_shared<std::vector<uint8_t>>(64);
    FileXZHandlerScript resumed(buffer, file, true);
    EXPECT_EQ(resumed.HeaderRange(), "bytes=3221225472-");
    resumed.ReceiveResponseCode(206);
    // With a 206, Content-Length covers the remaining part only, so the stored length has to be
    // added to get the total.
    resumed.ReceiveContentLengthHeader(1LL << 30);
    // 3 GiB stored plus 1 GiB to come is 4294967296, one more than an unsigned 32-bit value can
    // hold. With nothing received yet, progress is 3/4.
    EXPECT_EQ(resumed.TotalLength(), 4LL << 30);
    EXPECT_FLOAT_EQ(resumed.GetProgress(), 0.75f);
    resumed.Dispose();

    FileXZHandlerScript fresh(buffer, dir.str("small.dl"));
    EXPECT_EQ(fresh.GetProgress(), 0.0f) << "no length yet";
    fresh.ReceiveResponseCode(200);
    const uint8_t bytes[20] = {};
    EXPECT_TRUE(fresh.ReceiveData(bytes, 20));
    EXPECT_EQ(fresh.GetProgress(), 0.0f) << "a reply without Content-Length reports no progress";
    fresh.ReceiveContentLengthHeader(10);
    // 20 bytes received against a length of 10 would be 2.0, so the result is capped at 1.
    EXPECT_EQ(fresh.GetProgress(), 1.0f);
    // A null buffer or a zero length is turned down with false, whatever the other argument says.
    EXPECT_FALSE(fresh.ReceiveData(nullptr, 5));
    EXPECT_FALSE(fresh.ReceiveData(bytes, 0));
}

// A body that passes the size the caller expects (a record's, a patch list's) is stopped at its
// first byte past it, quiet or not, fresh or resumed, and leaves no file behind to resume.
TEST_F(FileDownloadTest, ABodyPastTheExpectedSizeStopsThereAndLeavesNothing) {
    struct Case {
        const char* what;
        bool quiet, range;
        std::string partial;
    };
    // The four rows cross foreground and quiet with fresh and resumed. An empty partial stores
    // nothing; the 100 stored bytes stay below the limit, so those rows really begin as a resume.
    const Case cases[] = {
        {"foreground", false, false, ""},
        {"foreground resume", false, true, std::string(100, 'p')},
        {"quiet", true, false, ""},
        {"quiet resume", true, true, std::string(100, 'p')},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so the count of 1 below belongs to this row alone.
        log.clear();
        if (!c.partial.empty()) store("endless.bin", c.partial);
        Outcome o;
        // The last argument, 155, is the expected size. The server sends pieces of 4096 bytes, so
        // the first piece already passes it, with or without stored bytes.
        client.AsyncGetFile(server->url("/endless.bin"), folder, "endless.bin", o.onCompleted(),
                            o.onProgress(), c.range, "", false, "", c.quiet, 1 << 30, false, 155);
        ASSERT_TRUE(pumpUntil([&] { return o.done(); })) << c.what;
        EXPECT_EQ(o.completed, std::vector<bool>{false}) << c.what;
        // Different from a dropped connection, whose bytes are kept: an oversized body is not the
        // expected file, and a resume would only continue it.
        EXPECT_FALSE(fs::exists(path("endless.bin"))) << c.what;
        EXPECT_EQ(log.count(LogSeverity::Error, "the body passes the expected 155 bytes"), 1u) << c.what;
        // The stop must not be mistaken for a full disk, although both end a download while it is
        // writing.
        EXPECT_FALSE(client.TakeFullDisk()) << c.what;
    }
}

}  // namespace
}  // namespace ROZazuvi::dltest
