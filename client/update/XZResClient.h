#pragma once
// The download client of the hot update: text downloads, GET and POST requests over the plain
// requests (blocking, or on a worker with the callbacks on the main thread) and over the engine's
// web request (routines on the application root), file downloads that resume with byte ranges (a
// foreground routine, or a quiet worker that keeps to a speed limit), and the certificate handling
// of all of them. Server certificates are always validated in the standard way (chain of trust and
// host name).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "engine/async/Task.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/WebRequest.h"

namespace ROZazuvi {

// The certificate handler of the client's engine requests: the platform's standard validation of
// the server certificate for the request's host, nothing more and nothing less.
class WebRequestSkipCertificate : public engine::net::CertificateHandler {
public:
    bool ValidateCertificate(const std::vector<uint8_t>& certificateData) override;
};

class XZResClient {
public:
    static constexpr int REQUEST_TIME_OUT = 16000;  // ms to obtain the reply of a plain request
    static constexpr std::size_t kBufferSize = 65536;

    using StatusCallback = std::function<void(int)>;
    using TextCallback = std::function<void(const std::string&)>;
    using BoolCallback = std::function<void(bool)>;
    // Percent, 0 to 100.
    using ProgressCallback = std::function<void(float)>;
    // The body, or none when the download failed.
    using BytesCallback = std::function<void(std::optional<std::vector<uint8_t>>)>;

    // Quiet downloads: the time-out for the reply and for a body that stops, and the piece size.
    static constexpr int kQuietTimeoutMs = 16000;
    static constexpr std::size_t kQuietPiece = 4096;
    // Local failures (the stored file cannot be deleted or read, the target cannot be opened) are
    // tried this often before the download reports false.
    static constexpr int kLocalTries = 3;

    // Allocates the receive buffer and installs the process-wide certificate check.
    XZResClient();
    ~XZResClient();
    XZResClient(const XZResClient&) = delete;
    XZResClient& operator=(const XZResClient&) = delete;

    // The body of a GET (UTF-8); a failure (a reply status of 400 or above included) is thrown.
    std::string SyncGetText(const std::string& txtUrl);
    // The same on a worker; onCompleted on the main thread. A failure is not called back: it goes
    // to the reporting of unhandled task failures.
    void AsyncGetText(const std::string& txtUrl, TextCallback onCompleted);

    // Blocking plain requests: the body of a 200 reply, else "" and onFail. onFail gets the status of
    // a reply that is neither 200 nor an error status (204, ...), and 200 for every failure, which is
    // logged as an exception with its cause.
    std::string SendGetRequest(const std::string& url, StatusCallback onFail = {});
    std::string SendPostRequest(const std::string& url, const std::string& postData,
                                StatusCallback onFail = {});
    // The same on a worker, with the callbacks on the main thread.
    void AsyncGetRequest(const std::string& url, TextCallback onCompleted, StatusCallback onFail = {});
    void AsyncPostRequest(const std::string& url, const std::string& postData, TextCallback onCompleted,
                          StatusCallback onFail = {});
    // Engine requests: start CoHttpGet / CoHttpPost on the application root and return.
    void AsyncGetRequest(const std::string& reqUrl, TextCallback onCompleted, TextCallback onFail);
    void AsyncPostRequest(const std::string& reqUrl, const std::string& postContent, TextCallback onCompleted,
                          TextCallback onFail);

    // Routines of one engine request each (16 s for the whole transfer): onCompleted with the body of
    // a 200 reply, else onFail with the request's error text (empty for another status).
    static engine::Routine CoHttpGet(std::string reqUrl, TextCallback onCompleted, TextCallback onFail);
    static engine::Routine CoHttpPost(std::string reqUrl, std::string postContent, TextCallback onCompleted,
                                      TextCallback onFail);

    // --- File downloads ---

    // Downloads fileUrl to saveRoot/saveName (saveName must stay inside saveRoot) and returns at
    // once. Without rangeReq a stored file is deleted first; with it a stored file whose MD5 is
    // checkMD5 ends the call at once (progress 100, true), and otherwise the download resumes from
    // the stored length. A quiet download runs on a worker at about limitSpeed KiB/s. onCompleted
    // gets true for the whole file, false for a failure (the partial file stays for a resume when
    // onCompleted is given), nothing when the download is stopped. A download of the same kind that
    // still runs (the same URL in the foreground, any quiet one) is stopped and this call restarts
    // at the next turn. useAltHttp has no effect. With maxBytes (the whole file's size as a record
    // gives it) the transfer fails at the first byte past it and its partial file is deleted, as
    // after a write that found the disk full (see TakeFullDisk).
    void AsyncGetFile(const std::string& fileUrl, const std::string& saveRoot, const std::string& saveName,
                      BoolCallback onCompleted, ProgressCallback onProgress = {}, bool rangeReq = false,
                      const std::string& checkMD5 = "", bool cleanOverdue = false,
                      const std::string& curVersion = "", bool isQuiet = false, int limitSpeed = 500,
                      bool useAltHttp = false, uint64_t maxBytes = 0);
    // Whether a file download failed on a full disk since the last call; clears the mark. Main thread.
    bool TakeFullDisk() { return std::exchange(mQuiet->fullDisk, false); }
    // The foreground download: a HEAD first when resuming (the server must answer "Accept-Ranges:
    // bytes", else the file starts over), then the GET. Runs on the application root.
    engine::Routine CoGetFile(std::string url, std::string savePath, BoolCallback onCompleted,
                              ProgressCallback onProgress = {}, bool rangeRequest = false,
                              uint64_t maxBytes = 0);
    // Stops the quiet download (isQuiet) or the foreground one, without callbacks; the file stays.
    void StopAsyncXZ(bool isQuiet = false, bool useAltHttp = false);
    // The body of url in memory (a routine of its own, not stopped by StopAsyncXZ).
    static engine::Routine AsyncGetFile(std::string url, BytesCallback onCompleted,
                                        ProgressCallback onProgress = {});

    // Starts the quiet download on a worker. The caller holds the client's lock (mSemaphore);
    // this gives it back.
    void XZInBackground(std::string url, std::string savePath, int limitSpeed, BoolCallback onCompleted,
                        ProgressCallback onProgress = {}, bool rangeRequest = false, uint64_t maxBytes = 0);
    // Deletes every file directly in fileRoot whose name does not begin with curVersion + "_". A
    // folder that cannot be listed is thrown.
    static void CleanOverdueFile(const std::string& fileRoot, const std::string& curVersion);
    // The pause (ms) after a quiet piece at `speed` KiB/s under `limitSpeed`: 0 below the limit,
    // else min(1000, max(1, whole part of (1000 - limitSpeed / speed * 1000))).
    static int QuietPauseMs(int limitSpeed, double speed);

    // A quiet download runs or is finishing.
    bool IsQuieting();

    // The clock (seconds) and the pause of the quiet download's speed limit; tests replace them.
    struct QuietPacing {
        std::function<double()> seconds;
        // Returns early when the token is stopped.
        std::function<void(std::stop_token, int ms)> pause;
    };
    void SetQuietPacing(QuietPacing pacing);

    // Releases the buffer and stops what this client tracks: the file download's routine, request
    // and handler, the quiet download's cancellation and request. Calls no callback. Requests
    // started by the operations above are not tracked and run to their end.
    void Dispose();

    std::size_t BufferSize() const { return mBuffer ? mBuffer->size() : 0; }

    // What a quiet download shares with its worker; it outlives the client until the worker ends.
    struct QuietState {
        std::optional<std::stop_source> cancel;
        std::shared_ptr<engine::net::HttpRequest> request;
        std::binary_semaphore semaphore{1};
        bool quieting = false;
        QuietPacing pacing;
        // Set on the main thread when a file download (quiet or not) failed on a full disk.
        bool fullDisk = false;
    };

protected:
    struct FileArgs;
    engine::Task<> getFile(std::shared_ptr<const FileArgs> args, int localFailures);

    // The foreground file download and the quiet background download keep their state here.
    // Lent to each foreground handler, which keeps it alive while its transfer runs.
    std::shared_ptr<std::vector<uint8_t>> mBuffer;
    engine::Coroutine mRoutine;
    std::shared_ptr<engine::net::WebRequest> mEngineRequest;
    std::shared_ptr<engine::net::DownloadHandler> mHandler;
    std::shared_ptr<QuietState> mQuiet = std::make_shared<QuietState>();
    // Guarded by mSemaphore: the main thread and the quiet worker both reach them.
    std::optional<std::stop_source>& mCancleTokenSource = mQuiet->cancel;
    std::shared_ptr<engine::net::HttpRequest>& mHttpWebRequest = mQuiet->request;
    std::binary_semaphore& mSemaphore = mQuiet->semaphore;
    bool& mIsQuieting = mQuiet->quieting;
    // Expires with the client: work that outlives it (MD5, delays) checks it before touching it.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

}  // namespace ROZazuvi
