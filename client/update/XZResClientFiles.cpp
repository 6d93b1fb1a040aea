// File downloads of the download client: the entry operation, the foreground routine and its
// receive handler, the stop, and the in-memory download.
#include <filesystem>
#include <utility>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/helpers/FileUtils.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "client/update/Callbacks.h"
#include "client/update/FileXZHandlerScript.h"
#include "client/update/UpdateTimeouts.h"
#include "client/update/XZResClient.h"

namespace ROZazuvi {

namespace fs = std::filesystem;
using engine::net::WebRequest;

// Runs a file download from the request to the final callback. AsyncGetFile packs its arguments
// into one shared set, and getFile makes the stored file ready, stops a download that is in the
// way, then hands over to the quiet worker or to CoGetFile on the application root. Both report
// through the same completion wrapper, which decides whether a partial file survives. The
// foreground keeps its routine, request and handler in members so that StopAsyncXZ can reach them;
// the quiet state is shared with a worker and guarded by a semaphore. A conflict or a local
// failure makes getFile start itself again one frame later with the same arguments.
struct XZResClient::FileArgs {
    std::string fileUrl, saveRoot, saveName;
    BoolCallback onCompleted;
    ProgressCallback onProgress;
    bool rangeReq = false;
    std::string checkMD5;
    bool cleanOverdue = false;
    std::string curVersion;
    bool isQuiet = false;
    int limitSpeed = 500;
    bool useAltHttp = false;
    uint64_t maxBytes = 0;
};

namespace {

// What one AsyncGetFile call reports when its transfer ends.
struct CompletionWrapper {
    // The path is empty when the name was refused, and then the clean-up deletes nothing.
    std::string fileUrl, saveName, path;
    XZResClient::BoolCallback onCompleted;
    XZResClient::ProgressCallback onProgress;

    // Success reports progress 100, then true. A failure with an onCompleted reports false and
    // returns early, keeping the file; without one it falls through to the end, where the partial
    // file is deleted because nobody is there to ask for a resume.
    void operator()(bool ok) const {
        if (!ok) {
            DIDid::Error("AsyncDownloadFile, download fail, url: " + fileUrl + ", filename: " + saveName);
            if (onCompleted) {
                // The partial file stays for the next resume.
                invokeCallback(onCompleted, false);
                return;
            }
        }
        // A failure never reports the whole file first.
        if (ok) invokeCallback(onProgress, 100.0f);
        invokeCallback(onCompleted, ok);
        invokeCallback(ClientServices::current().GCCollect);
        if (!ok && !path.empty() && FileUtils::IsFilePath(path)) FileUtils::DeleteFile(path);
    }
};

// saveRoot joined with saveName; none when the name is empty, absolute or climbs out of the folder.
std::optional<std::string> pathInside(const std::string& saveRoot, const std::string& saveName) {
    // A NUL would cut the path short in system calls, and a backslash is a separator on some
    // platforms but a plain character on others, so both are refused before parsing.
    if (saveName.empty() || saveName.find('\0') != std::string::npos ||
        saveName.find('\\') != std::string::npos)
        return std::nullopt;
    // Normalising first lets the first element decide: "a/../b.zip" becomes "b.zip" and passes,
    // "a/../../b.zip" becomes "../b.zip" and is refused, "a/.." becomes "." and is refused. This
    // works on the text alone, without looking at the disk.
    fs::path name = fs::path(saveName).lexically_normal();
    if (name.is_absolute() || name.has_root_path() || name.empty() || name == "." || *name.begin() == "..")
        return std::nullopt;
    return (fs::path(saveRoot) / name).generic_string();
}

// Deletes a stored file; a file that is still there afterwards is an I/O failure.
void deleteStored(const std::string& path) {
    // A missing file counts as deleted. The exception below ends up in getFile, which treats it as
    // a local failure and tries again.
    if (!FileUtils::IsFilePath(path)) return;
    FileUtils::DeleteFile(path);
    if (FileUtils::IsFilePath(path)) throw std::runtime_error("the stored file cannot be deleted: " + path);
}

DOZuvora* root() {
    return DOZuvora::HasInstance() ? DOZuvora::Instance() : nullptr;
}

// One frame later when the root runs, else at once.
void nextFrameCall(std::function<void()> fn) {
    if (DOZuvora* r = root())
        r->AddDelayFrameCall(std::move(fn), 1);
    else
        fn();
}

}  // namespace

void XZResClient::AsyncGetFile(const std::string& fileUrl, const std::string& saveRoot,
                               const std::string& saveName, BoolCallback onCompleted,
                               ProgressCallback onProgress, bool rangeReq, const std::string& checkMD5,
                               bool cleanOverdue, const std::string& curVersion, bool isQuiet, int limitSpeed,
                               bool useAltHttp, uint64_t maxBytes) {
    // The initialiser is positional, so its order must match the fields of FileArgs. The set is
    // shared and const because a restart passes the same one on.
    auto args = std::make_shared<FileArgs>(FileArgs{fileUrl, saveRoot, saveName, std::move(onCompleted),
                                                    std::move(onProgress), rangeReq, checkMD5, cleanOverdue,
                                                    curVersion, isQuiet, limitSpeed, useAltHttp, maxBytes});
    getFile(std::move(args), 0).forget();
}

// One attempt at the download. localFailures counts the earlier attempts of this call that failed
// on the stored file; restarts caused by a running download leave it unchanged.
engine::Task<> XZResClient::getFile(std::shared_ptr<const FileArgs> a, int localFailures) {
    // Taken before the first suspension: after a co_await the client may be gone, and then no
    // member may be touched.
    std::weak_ptr<int> alive = mAlive;
    std::optional<std::string> inside = pathInside(a->saveRoot, a->saveName);
    CompletionWrapper wrapper{a->fileUrl, a->saveName, inside.value_or(""), a->onCompleted, a->onProgress};
    if (!inside) {
        DIDid::Error("AsyncDownloadFile, the file name leaves its folder: " + a->saveName +
                     ", url: " + a->fileUrl);
        wrapper(false);
        co_return;
    }
    const std::string path = *inside;

    bool repeat = false, localFailure = false;
    try {
        FileUtils::CreateFolder(a->saveRoot);
        if (!a->rangeReq) {
            deleteStored(path);
        } else {
            // The sweep comes before the MD5 check and can remove the target itself: with
            // curVersion "1.2" a stored "1.2_a.zip" stays, while "1.1_a.zip" goes and is then
            // downloaded from the start.
            if (a->cleanOverdue) CleanOverdueFile(a->saveRoot, a->curVersion);
            if (!a->checkMD5.empty() && FileUtils::IsFilePath(path)) {
                engine::Task<std::string> digest = Utility::CalcFileMD5Async(path);
                std::string md5 = co_await digest;
                if (alive.expired()) co_return;
                // The comparison is exact, letter case included. On a mismatch the file is kept
                // and the download goes on as a resume.
                if (md5 == a->checkMD5) {
                    invokeCallback(a->onProgress, 100.0f);
                    invokeCallback(a->onCompleted, true);
                    co_return;
                }
            }
        }
    } catch (...) {
        DIDid::Error("AsyncDownloadFile IOException, regard to repeated download file, url: " + a->fileUrl +
                     "\n" + engine::describeException(std::current_exception()));
        repeat = localFailure = true;
    }

    QuietState& quiet = *mQuiet;
    bool locked = false;
    if (a->isQuiet) {
        // Without a conflict the lock stays held down to XZInBackground, which releases it, so no
        // other quiet download can slip in between the check and the start. Code added in between
        // must not suspend or return without releasing it.
        quiet.semaphore.acquire();
        locked = true;
        // After a stop, quieting stays true until the old worker has ended, so a restarted call
        // may come through here for several frames before it can begin.
        if (quiet.quieting || quiet.cancel || (quiet.request && quiet.request->url() == a->fileUrl))
            repeat = true;
    } else if (mEngineRequest && mEngineRequest->url() == a->fileUrl) {
        repeat = true;
    }

    if (repeat) {
        // Must come before StopAsyncXZ, which acquires the same binary semaphore and would
        // otherwise wait for ever.
        if (locked) quiet.semaphore.release();
        // With kLocalTries at 3, failures arriving with localFailures 0 and 1 restart; the one
        // arriving with 2 gives up, since 2 + 1 >= 3.
        if (localFailure && localFailures + 1 >= kLocalTries) {
            // A stored file that keeps failing would restart the download every turn for ever.
            DIDid::Error("AsyncDownloadFile, the stored file failed " + std::to_string(kLocalTries) +
                         " times, url: " + a->fileUrl);
            wrapper(false);
            co_return;
        }
        DIDid::Error("AsyncDownloadFile, already download same file, force stop it, restart download url: " +
                     a->fileUrl);
        StopAsyncXZ(a->isQuiet, a->useAltHttp);
        // A foreground restart also stops the quiet download, whatever its URL.
        if (!a->isQuiet) StopAsyncXZ(true, a->useAltHttp);
        co_await engine::nextFrameAsync();
        if (alive.expired()) co_return;
        getFile(a, localFailure ? localFailures + 1 : localFailures).forget();
        co_return;
    }

    BoolCallback completion = [wrapper](bool ok) { wrapper(ok); };
    if (a->isQuiet) {
        // Entered with the semaphore held. This branch comes before the root check because the
        // worker does not need an application root to start.
        XZInBackground(a->fileUrl, path, a->limitSpeed, std::move(completion), a->onProgress, a->rangeReq,
                       a->maxBytes);
        co_return;
    }
    DOZuvora* host = root();
    if (!host) {
        DIDid::Error("AsyncDownloadFile, no application root to run the download on, url: " + a->fileUrl);
        wrapper(false);
        co_return;
    }
    mRoutine = host->StartCoroutine(
        CoGetFile(a->fileUrl, path, std::move(completion), a->onProgress, a->rangeReq, a->maxBytes));
}

// Works in stages: an optional HEAD, the handler that opens the file, the GET polled once a frame,
// then clean-up and one callback. The strings and callbacks are taken by value because the
// routine's frame outlives the call that created it.
engine::Routine XZResClient::CoGetFile(std::string url, std::string savePath, BoolCallback onCompleted,
                                       ProgressCallback onProgress, bool rangeRequest, uint64_t maxBytes) {
    if (rangeRequest) {
        auto head = WebRequest::Head(url);
        head->certificateHandler = std::make_shared<WebRequestSkipCertificate>();
        UpdateTimeouts::apply(*head);
        head->SendWebRequest();
        while (!head->isDone()) co_await engine::nextFrame();
        auto ranges = head->GetResponseHeader("Accept-Ranges");
        // A HEAD that failed or lacks the header also ends here, so the file is then fetched from
        // its first byte.
        if (!ranges || *ranges != "bytes") rangeRequest = false;
        head->Dispose();
    }

    std::shared_ptr<WebRequest> request = WebRequest::Get(url);
    // Published before it is sent, so that a second call for the same URL finds it and StopAsyncXZ
    // can dispose of it.
    mEngineRequest = request;
    std::shared_ptr<FileXZHandlerScript> handler;
    // A constructor that throws leaves handler null; the next try follows one frame later, up to
    // kLocalTries in all.
    for (int tries = 1;; ++tries) {
        std::string why;
        try {
            handler = std::make_shared<FileXZHandlerScript>(mBuffer, savePath, rangeRequest);
        } catch (...) {
            why = engine::describeException(std::current_exception());
        }
        if (handler) break;
        DIDid::Error("DownloadFileHandler Error: " + why + ", url: " + url);
        if (tries >= kLocalTries) {
            // The file stays as it is, for a later resume.
            if (mEngineRequest == request) mEngineRequest.reset();
            invokeCallback(onCompleted, false);
            co_return;
        }
        co_await engine::nextFrame();
    }
    mHandler = handler;
    handler->SetSizeLimit(maxBytes);

    request->certificateHandler = std::make_shared<WebRequestSkipCertificate>();
    request->downloadHandler = handler;
    request->disposeDownloadHandlerOnDispose = true;
    UpdateTimeouts::apply(*request);
    std::string sentRange;
    if (rangeRequest) {
        // Kept in a local so that the log of a 416 can show the range that was sent beside what
        // the handler gives at that time.
        sentRange = handler->HeaderRange();
        request->SetRequestHeader("Range", sentRange);
    }
    request->SendWebRequest();
    // A routine stopped by StopAsyncXZ does not get past this loop, which is why a stop brings no
    // callback.
    while (!request->isDone()) {
        if (onProgress && handler->HasLengthHader())
            invokeCallback(onProgress, handler->GetProgress() * 100.0f);
        co_await engine::nextFrame();
    }

    // Cleared only while it is still this request; a newer download may have put its own there.
    if (mEngineRequest == request) mEngineRequest.reset();
    // Status and error text are copied out before the request is disposed of below.
    const long code = request->responseCode();
    const std::string error = request->error();
    // The file is closed before anyone hears of the outcome.
    handler->Dispose();
    if (mHandler == handler) mHandler.reset();
    request->Dispose();

    // A body past its size or a full disk leaves nothing behind to resume, nor does a failure that
    // wrote nothing (a 404 included).
    std::error_code ec;
    const bool emptyFile = fs::is_regular_file(savePath, ec) && fs::file_size(savePath, ec) == 0 && !ec;
    // Done ahead of the callbacks, so onCompleted already finds the file gone and the full-disk
    // mark set. An empty file is kept when the handler has received the whole body, as for a file
    // of zero bytes.
    if (handler->PassedSizeLimit() || handler->DiskFull() || (emptyFile && !handler->ReceivedWhole())) {
        if (handler->DiskFull()) mQuiet->fullDisk = true;
        fs::remove(savePath, ec);  // the entry itself, whatever it is
    }
    if (!error.empty()) {
        DIDid::Error("DownloadFileHandler Error: " + error + ", url: " + url);
        // The range starts at or past the end of the server's file, for example when 5000 bytes
        // are stored and the server's file has 5000 or fewer. Resuming again would fail the same
        // way, so the file is deleted and the next attempt starts from nothing.
        if (code == 416) {
            DIDid::Error("DownloadFileHandler Error, 416 Range: " + sentRange +
                         ", Header: " + handler->HeaderRange());
            // The lambda holds copies and no pointer to the client, since it may run after this
            // routine has ended.
            nextFrameCall([savePath, onCompleted] {
                FileUtils::DeleteFile(savePath);
                DIDid::Error("DownloadFileHandler Error, 416 avoid fatal error, delete file: " + savePath);
                invokeCallback(onCompleted, false);
            });
        } else {
            invokeCallback(onCompleted, false);
        }
    } else if (code == 200 || (rangeRequest && code == 206)) {
        if (handler->ReceivedWhole()) {
            invokeCallback(onCompleted, true);
        } else {
            DIDid::Error("DownloadFileHandler Error, the transfer ended at " +
                         std::to_string(handler->ReceivedLength()) + " of " +
                         std::to_string(handler->TotalLength()) + " bytes, url: " + url);
            invokeCallback(onCompleted, false);
        }
    } else {
        DIDid::Error("DownloadFileHandler Error, error code: " + std::to_string(code) + ", url: " + url);
        invokeCallback(onCompleted, false);
    }
}

void XZResClient::StopAsyncXZ(bool isQuiet, bool /*useAltHttp*/) {
    if (isQuiet) {
        // Taken briefly: the worker reaches these fields too.
        mSemaphore.acquire();
        // The token is stopped as well as the request because the worker may be between requests
        // or in a speed-limit pause, where an abort alone would not reach it. Resetting both
        // leaves quieting set; runQuiet clears it once the worker has ended.
        if (mCancleTokenSource) {
            mCancleTokenSource->request_stop();
            mCancleTokenSource.reset();
        }
        if (mHttpWebRequest) {
            mHttpWebRequest->abort();
            mHttpWebRequest.reset();
        }
        mSemaphore.release();
        return;
    }
    // The routine is stopped before its request and handler are disposed of, so it cannot resume
    // and use them. Its own clean-up no longer runs, hence the disposal here.
    if (mRoutine.running()) {
        if (DOZuvora* host = root()) host->StopCoroutine(mRoutine);
    }
    mRoutine = {};
    if (mEngineRequest) {
        mEngineRequest->Dispose();
        mEngineRequest.reset();
    }
    if (mHandler) {
        mHandler->Dispose();
        mHandler.reset();
    }
}

// Uses no member of the client, so it may run beside file downloads. Success is a 200 without an
// error text; another status, 206 included, gives none.
engine::Routine XZResClient::AsyncGetFile(std::string url, BytesCallback onCompleted,
                                          ProgressCallback onProgress) {
    auto request = WebRequest::Get(url);
    request->certificateHandler = std::make_shared<WebRequestSkipCertificate>();
    UpdateTimeouts::apply(*request);
    request->SendWebRequest();
    while (!request->isDone()) {
        invokeCallback(onProgress, request->downloadProgress() * 100.0f);
        co_await engine::nextFrame();
    }
    if (!request->error().empty()) {
        DIDid::Error("AsyncDownloadFile Error: " + request->error() + " url: " + url);
        invokeCallback(onCompleted, std::nullopt);
    } else if (request->responseCode() == 200) {
        // The body is copied out while the request is still alive; it is disposed of after the
        // callback.
        std::string body = request->text();
        invokeCallback(onCompleted, std::vector<uint8_t>(body.begin(), body.end()));
    } else {
        DIDid::Error("AsyncDownloadFile Error, error code: " + std::to_string(request->responseCode()) +
                     ", url: " + url);
        invokeCallback(onCompleted, std::nullopt);
    }
    request->Dispose();
}

}  // namespace ROZazuvi
