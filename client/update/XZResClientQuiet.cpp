// Quiet background downloads of the download client (a worker with plain requests, pieces of 4096
// bytes and a speed limit) and the clean-up of files of earlier versions.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

#include "client/core/app/DOZuvora.h"
#include "client/core/helpers/FileUtils.h"
#include "client/core/log/DIDid.h"
#include "client/update/Callbacks.h"
#include "client/update/DownloadFile.h"
#include "client/update/XZResClient.h"
#include "engine/async/Threading.h"

namespace ROZazuvi {

namespace fs = std::filesystem;
using engine::net::HttpRequest;
using engine::net::HttpResponse;

namespace {

// Hands progress values to the main thread in the order they were reported: one posted drain at a
// time carries every value reported until it runs.
class ProgressReporter : public std::enable_shared_from_this<ProgressReporter> {
public:
    explicit ProgressReporter(XZResClient::ProgressCallback fn) : fn_(std::move(fn)) {}
    void report(float value) {
        std::lock_guard lock(mutex_);
        pending_.push_back(value);
        if (posted_) return;
        posted_ = true;
        engine::MainThreadQueue::post([self = shared_from_this()] { self->drain(); });
    }

private:
    void drain() {
        std::vector<float> values;
        {
            std::lock_guard lock(mutex_);
            values.swap(pending_);
            posted_ = false;
        }
        for (float v : values) invokeCallback(fn_, v);
    }
    XZResClient::ProgressCallback fn_;
    std::mutex mutex_;
    std::vector<float> pending_;
    bool posted_ = false;
};

// One quiet download: what the main thread hands the worker and the outcome it gets back.
struct QuietJob {
    std::string url, savePath;
    int limitSpeed = 500;
    bool rangeRequest = false;
    uint64_t maxBytes = 0;  // the whole file's size; 0: not known
    std::stop_token token;
    XZResClient::QuietPacing pacing;
    std::shared_ptr<ProgressReporter> reporter;
    bool success = false, rangeError = false, cancelled = false;
    // The partial file is of no use: the body passed its size, or the disk is full.
    bool discard = false, fullDisk = false;
};

// "Not Modified" -> "NotModified"; the number when the reply named no reason.
std::string reasonName(const HttpResponse& head) {
    std::string name;
    for (char c : head.reason)
        if (c != ' ' && c != '-') name += c;
    return name.empty() ? std::to_string(head.status) : name;
}

std::optional<int64_t> contentLength(const HttpResponse& head) {
    auto value = head.header("Content-Length");
    if (!value) return std::nullopt;
    int64_t n = 0;
    auto r = std::from_chars(value->data(), value->data() + value->size(), n);
    if (r.ec != std::errc() || r.ptr != value->data() + value->size() || n < 0) return std::nullopt;
    return n;
}

// The reply's body into the file, piece by piece, at the job's speed limit.
class QuietBody {
public:
    QuietBody(QuietJob& job, int64_t startPos) : job_(job), startPos_(startPos) {}

    bool reply(const HttpResponse& head) {
        start_ = job_.pacing.seconds();
        status_ = head.status;
        // A whole file replaces the partial one.
        if (status_ == 200 && startPos_ >= 1) startPos_ = 0;
        if (auto n = contentLength(head)) length_ = *n + startPos_;
        if (status_ != 200 && status_ != 206) {
            // Error statuses are the transfer's failures (classified once it has ended); the others
            // are logged here.
            if (status_ < 400) {
                DIDid::Error("QuietDownload Error, StatusCode : " + reasonName(head) + "\nurl : " + job_.url,
                             true);
                statusRefused_ = true;
            }
            return false;
        }
        for (int tries = 1;; ++tries) {
            try {
                file_ = std::make_unique<DownloadFile>(job_.savePath, startPos_ > 0);
                return true;
            } catch (...) {
                if (tries >= XZResClient::kLocalTries) {
                    localFailure_ = engine::describeException(std::current_exception());
                    return false;
                }
            }
            // Another writer may still hold the file.
            job_.pacing.pause(job_.token, 100);
            if (job_.token.stop_requested()) return false;
        }
    }

    // Fills the one piece buffer; each full piece goes to the file.
    bool take(const char* data, size_t size) {
        const uint64_t limit = job_.maxBytes;
        if (limit > 0 && static_cast<uint64_t>(received()) + filled_ + size > limit) {
            // A body with no end (or a wrong one) must not fill the device.
            localFailure_ = "the body passes the expected " + std::to_string(limit) + " bytes";
            passedLimit_ = true;
            return false;
        }
        while (size > 0) {
            size_t n = std::min(size, piece_.size() - filled_);
            std::memcpy(piece_.data() + filled_, data, n);
            filled_ += n;
            data += n;
            size -= n;
            if (filled_ == piece_.size() && !writePiece(true)) return false;
        }
        return true;
    }

    // The last, short piece once the body has ended.
    void flush() {
        if (file_ && filled_ > 0 && !localFailure_) writePiece(false);
    }

    void close() { file_.reset(); }

    long status() const { return status_; }
    bool statusRefused() const { return statusRefused_; }
    const std::optional<std::string>& localFailure() const { return localFailure_; }
    bool passedLimit() const { return passedLimit_; }
    bool fullDisk() const { return fullDisk_; }
    // The announced length arrived (or none was announced).
    bool whole() const { return !length_ || startPos_ + download_ == *length_; }
    int64_t received() const { return startPos_ + download_; }
    int64_t length() const { return length_.value_or(-1); }

private:
    bool writePiece(bool paced) {
        try {
            file_->write(piece_.data(), filled_);
        } catch (const std::system_error& e) {
            localFailure_ = e.what();
            fullDisk_ = e.code().value() == ENOSPC || e.code().value() == EDQUOT;
            return false;
        } catch (...) {
            localFailure_ = engine::describeException(std::current_exception());
            return false;
        }
        download_ += static_cast<int64_t>(filled_);
        filled_ = 0;
        if (job_.reporter && length_ && *length_ > 0) {
            double percent = static_cast<double>(startPos_ + download_) / static_cast<double>(*length_) * 100;
            job_.reporter->report(static_cast<float>(std::clamp(percent, 0.0, 100.0)));
        }
        if (!paced) return true;
        double elapsed = job_.pacing.seconds() - start_;
        double speed = elapsed > 0 ? static_cast<double>(download_) / elapsed / 1024
                                   : std::numeric_limits<double>::infinity();
        if (int ms = XZResClient::QuietPauseMs(job_.limitSpeed, speed); ms > 0)
            job_.pacing.pause(job_.token, ms);
        return !job_.token.stop_requested();
    }

    QuietJob& job_;
    int64_t startPos_;
    int64_t download_ = 0;
    std::optional<int64_t> length_;
    double start_ = 0;
    long status_ = 0;
    bool statusRefused_ = false;
    bool passedLimit_ = false, fullDisk_ = false;
    std::optional<std::string> localFailure_;
    std::unique_ptr<DownloadFile> file_;
    // Pieces of 4096 bytes, read into this one buffer.
    std::vector<char> piece_ = std::vector<char>(XZResClient::kQuietPiece);
    size_t filled_ = 0;
};

// The worker's part; sets the job's outcome flags and never throws past its own handling.
void quietTransfer(XZResClient::QuietState& q, QuietJob& job) {
    if (job.token.stop_requested()) {
        job.cancelled = true;
        return;
    }
    auto request = std::make_shared<HttpRequest>(job.url);
    q.semaphore.acquire();
    q.request = request;
    request->replyTimeoutMs = XZResClient::kQuietTimeoutMs;
    request->stallTimeoutMs = XZResClient::kQuietTimeoutMs;
    q.semaphore.release();

    int64_t startPos = 0;
    std::error_code ec;
    if (job.rangeRequest && fs::is_regular_file(job.savePath, ec)) {
        auto size = fs::file_size(job.savePath, ec);
        if (!ec) startPos = static_cast<int64_t>(size);
    }
    if (startPos > 0) request->headers.emplace_back("Range", "bytes=" + std::to_string(startPos) + "-");
    if (job.token.stop_requested()) {
        job.cancelled = true;
        return;
    }

    QuietBody body(job, startPos);
    request->onReply = [&body](const HttpResponse& head) { return body.reply(head); };
    request->onBody = [&body](const char* data, size_t size) { return body.take(data, size); };
    HttpResponse reply = request->send();
    if (!job.token.stop_requested()) body.flush();
    body.close();

    if (job.token.stop_requested() || reply.failure == HttpResponse::Failure::Aborted) {
        job.cancelled = true;
    } else if (body.localFailure()) {
        DIDid::Exception("QuietDownload url : " + job.url + "\n" + *body.localFailure(), true);
        job.fullDisk = body.fullDisk();
        job.discard = body.passedLimit() || body.fullDisk();
    } else if (body.statusRefused()) {
        // Logged with its status name.
    } else if (body.status() >= 400) {
        // A status the transfer fails with: only a range the file has outgrown is acted on.
        job.rangeError = body.status() == 416;
    } else if (!reply.completed()) {
        // A bad address is the caller's fault and is logged; an unreachable or silent server is not.
        if (reply.failure == HttpResponse::Failure::InvalidUrl)
            DIDid::Exception("QuietDownload url : " + job.url + "\n" + reply.error, true);
    } else if (!body.whole()) {
        DIDid::Error("QuietDownload Error, the transfer ended at " + std::to_string(body.received()) +
                         " of " + std::to_string(body.length()) + " bytes\nurl : " + job.url,
                     true);
    } else {
        job.success = true;
    }
}

// Main thread, once the worker has ended: back to idle, then the one callback.
engine::Task<> runQuiet(std::shared_ptr<XZResClient::QuietState> q, std::shared_ptr<QuietJob> job,
                        XZResClient::BoolCallback onCompleted) {
    auto work = [q, job] { quietTransfer(*q, *job); };
    std::exception_ptr failure;
    try {
        engine::Task<> transfer = engine::runOnThreadPool(work);
        co_await transfer;
    } catch (...) {
        failure = std::current_exception();
    }
    if (job->token.stop_requested()) job->cancelled = true;
    q->semaphore.acquire();
    q->cancel.reset();
    if (q->request) {
        q->request->abort();
        q->request.reset();
    }
    q->quieting = false;
    q->semaphore.release();

    if (failure) {
        DIDid::Exception("QuietDownload url : " + job->url + "\n" + engine::describeException(failure));
        co_return;
    }
    if (job->cancelled) co_return;
    std::error_code ec;
    if (job->discard || (!job->success && fs::is_regular_file(job->savePath, ec) &&
                         fs::file_size(job->savePath, ec) == 0 && !ec)) {
        // Nothing worth resuming: a body past its size, a full disk, or a failure that wrote nothing.
        q->fullDisk = q->fullDisk || job->fullDisk;
        fs::remove(job->savePath, ec);  // the entry itself, whatever it is
    }
    if (job->rangeError) {
        auto step = [path = job->savePath, onCompleted] {
            FileUtils::DeleteFile(path);
            DIDid::Error("QuietDownload Error, 416 avoid fatal error, delete file: " + path);
            invokeCallback(onCompleted, false);
        };
        if (DOZuvora::HasInstance())
            DOZuvora::Instance()->AddDelayFrameCall(step, 1);
        else
            step();
        co_return;
    }
    invokeCallback(onCompleted, job->success);
}

void interruptiblePause(std::stop_token token, int ms) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    wake.wait_for(lock, token, std::chrono::milliseconds(ms), [] { return false; });
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int XZResClient::QuietPauseMs(int limitSpeed, double speed) {
    if (std::isnan(speed) || speed < limitSpeed) return 0;
    double ms = speed > 0 ? 1000.0 - static_cast<double>(limitSpeed) / speed * 1000.0 : 1000.0;
    if (std::isnan(ms) || ms >= 1000) return 1000;
    return std::max(1, static_cast<int>(std::trunc(ms)));
}

void XZResClient::SetQuietPacing(QuietPacing pacing) {
    if (!pacing.seconds) pacing.seconds = &steadySeconds;
    if (!pacing.pause) pacing.pause = &interruptiblePause;
    mQuiet->pacing = std::move(pacing);
}

bool XZResClient::IsQuieting() {
    mSemaphore.acquire();
    bool quieting = mIsQuieting;
    mSemaphore.release();
    return quieting;
}

void XZResClient::XZInBackground(std::string url, std::string savePath, int limitSpeed,
                                 BoolCallback onCompleted, ProgressCallback onProgress, bool rangeRequest,
                                 uint64_t maxBytes) {
    auto job = std::make_shared<QuietJob>();
    job->maxBytes = maxBytes;
    job->url = std::move(url);
    job->savePath = std::move(savePath);
    job->limitSpeed = limitSpeed;
    job->rangeRequest = rangeRequest;
    job->pacing = mQuiet->pacing;
    mCancleTokenSource.emplace();
    job->token = mCancleTokenSource->get_token();
    mIsQuieting = true;
    mSemaphore.release();
    if (onProgress) job->reporter = std::make_shared<ProgressReporter>(std::move(onProgress));
    runQuiet(mQuiet, std::move(job), std::move(onCompleted)).forget();
}

void XZResClient::CleanOverdueFile(const std::string& fileRoot, const std::string& curVersion) {
    auto names = FileUtils::GetFileNames(fileRoot, FileUtils::AllMatch, false, true, true);
    if (!names) return;
    const std::string keep = curVersion + "_";
    for (const auto& name : *names) {
        if (name.rfind(keep, 0) == 0) continue;
        try {
            FileUtils::DeleteFile(fileRoot + "/" + name);
        } catch (...) {
            DIDid::Exception("CleanOverdueFile Error > " + name +
                             ", exception : " + engine::describeException(std::current_exception()));
        }
    }
}

}  // namespace ROZazuvi
