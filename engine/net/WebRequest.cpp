#include "engine/net/WebRequest.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "engine/net/Exchange.h"

namespace engine::net {

namespace detail {

struct Transfer {
    Exchange ex;
    std::atomic<bool> abortFlag{false};
    std::string url, method;
    HeaderList headers;
    std::shared_ptr<DownloadHandler> download;
    std::shared_ptr<CertificateHandler> certificate;
    bool sent = false, done = false, inMulti = false, disposed = false;
    WebRequestResult result = WebRequestResult::InProgress;
    std::string error;
    std::shared_ptr<Task<>::State> waiter;
};

}  // namespace detail

namespace {

using detail::Failure;
using detail::Transfer;

struct System {
    CURLM* multi = nullptr;
    std::vector<std::shared_ptr<Transfer>> running;   // in the multi
    std::vector<std::shared_ptr<Transfer>> finished;  // done; completions still to run
    std::vector<std::shared_ptr<Transfer>> leaving;   // aborted inside a libcurl callback
    bool performing = false;

    ~System() {
        for (auto& t : running)
            if (t->inMulti) curl_multi_remove_handle(multi, t->ex.handle());
        running.clear();
        if (multi) curl_multi_cleanup(multi);
    }
    CURLM* handle() {
        if (!multi) multi = curl_multi_init();
        return multi;
    }
};

System& sys() {
    static System s;
    return s;
}

void detach(const std::shared_ptr<Transfer>& t) {
    auto& s = sys();
    if (t->inMulti) {
        curl_multi_remove_handle(s.multi, t->ex.handle());
        t->inMulti = false;
    }
    std::erase(s.running, t);
}

std::string statusText(const detail::Exchange& ex) {
    return std::to_string(ex.status) + (ex.reason.empty() ? "" : " " + ex.reason);
}

// The outcome once the exchange has ended.
void settle(Transfer& t) {
    auto& ex = t.ex;
    switch (ex.failure) {
        case Failure::None:
            if (ex.status >= 400) {
                t.result = WebRequestResult::ProtocolError;
                t.error = statusText(ex);
            } else {
                t.result = WebRequestResult::Success;
            }
            if (t.download) t.download->CompleteContent();
            break;
        case Failure::Refused:
        case Failure::TooLarge:
            t.result = WebRequestResult::DataProcessingError;
            t.error = ex.error;
            break;
        default:
            t.result = WebRequestResult::ConnectionError;
            t.error = ex.error;
    }
    t.done = true;
}

// Passes a piece of the body to the handler, through its lent buffer when it has one.
bool deliver(Transfer& t, const char* data, size_t n) {
    DownloadHandler& h = *t.download;
    std::span<uint8_t> lent;
    if (auto* script = dynamic_cast<DownloadHandlerScript*>(&h)) lent = script->buffer();
    while (n > 0) {
        size_t piece = std::min<size_t>(n, lent.empty() ? static_cast<size_t>(INT_MAX) : lent.size());
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
        if (!lent.empty()) {
            std::memcpy(lent.data(), data, piece);
            bytes = lent.data();
        }
        if (!h.ReceiveData(bytes, static_cast<int>(piece))) return false;
        data += piece;
        n -= piece;
    }
    return true;
}

void runCompletion(Transfer& t) {
    if (t.disposed || !t.waiter || t.waiter->done()) return;
    auto waiter = t.waiter;
    waiter->setValue({});
    waiter->finish();
}

}  // namespace

const char* toString(WebRequestResult result) {
    switch (result) {
        case WebRequestResult::InProgress:
            return "InProgress";
        case WebRequestResult::Success:
            return "Success";
        case WebRequestResult::ConnectionError:
            return "ConnectionError";
        case WebRequestResult::ProtocolError:
            return "ProtocolError";
        case WebRequestResult::DataProcessingError:
            return "DataProcessingError";
    }
    return "InProgress";
}

bool DownloadHandlerBuffer::ReceiveData(const uint8_t* data, int length) {
    if (!data || length <= 0) return false;
    if (data_.size() + static_cast<size_t>(length) > limit_) return false;
    data_.append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    return true;
}

float DownloadHandlerBuffer::GetProgress() const {
    if (!expected_ || *expected_ == 0) return 0;
    return std::min(1.0f,
                    static_cast<float>(static_cast<double>(data_.size()) / static_cast<double>(*expected_)));
}

WebRequest::WebRequest(std::string url, std::string method) : t_(std::make_shared<detail::Transfer>()) {
    t_->url = std::move(url);
    t_->method = std::move(method);
}

WebRequest::~WebRequest() {
    Dispose();
}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::make_unique<WebRequest>(std::move(url), "GET");
}

std::unique_ptr<WebRequest> WebRequest::Head(std::string url) {
    return std::make_unique<WebRequest>(std::move(url), "HEAD");
}

std::unique_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
    auto r = std::make_unique<WebRequest>(std::move(url), "POST");
    r->uploadHandler = std::make_shared<UploadHandlerRaw>(std::move(body), std::move(contentType));
    r->downloadHandler = std::make_shared<DownloadHandlerBuffer>();
    return r;
}

const std::string& WebRequest::url() const {
    return t_->url;
}
const std::string& WebRequest::method() const {
    return t_->method;
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    if (!detail::validHeader(name, value))
        throw std::invalid_argument("Invalid request header \"" + name + "\"");
    auto& h = t_->headers;
    std::erase_if(h, [&](const auto& kv) { return detail::findHeader({kv}, name).has_value(); });
    h.emplace_back(name, value);
}

std::optional<std::string> WebRequest::GetRequestHeader(const std::string& name) const {
    return detail::findHeader(t_->headers, name);
}

void WebRequest::SendWebRequest() {
    auto& t = *t_;
    if (t.sent) throw std::logic_error("a web request is sent once: " + t.url);
    t.sent = true;
    if (!downloadHandler) downloadHandler = std::make_shared<DownloadHandlerBuffer>();
    t.download = downloadHandler;
    t.certificate = certificateHandler;

    auto& ex = t.ex;
    ex.url = t.url;
    ex.method = t.method;
    ex.requestHeaders = t.headers;
    if (uploadHandler) {
        ex.body = uploadHandler->data;
        ex.bodyContentType = uploadHandler->contentType;
    }
    ex.totalTimeoutMs = timeout > 0 ? static_cast<long>(timeout) * 1000 : 0;
    ex.replyTimeoutMs = replyTimeout > 0 ? static_cast<long>(replyTimeout) * 1000 : 0;
    ex.stallTimeoutMs = stallTimeout > 0 ? static_cast<long>(stallTimeout) * 1000 : 0;
    ex.redirectLimit = std::max(0, redirectLimit);
    ex.certificateHandler = t.certificate.get();
    ex.abortFlag = &t.abortFlag;
    Transfer* raw = t_.get();
    ex.onReplyStart = [raw] {
        raw->download->ReceiveResponseCode(raw->ex.status);
        if (raw->ex.contentLength) raw->download->ReceiveContentLengthHeader(*raw->ex.contentLength);
    };
    ex.onBody = [raw](const char* data, size_t n) { return deliver(*raw, data, n); };

    auto& s = sys();
    bool started = !t.abortFlag && ex.prepare();
    if (started) {
        curl_easy_setopt(ex.handle(), CURLOPT_PRIVATE, raw);
        CURLM* multi = s.handle();
        started = multi && curl_multi_add_handle(multi, ex.handle()) == CURLM_OK;
        if (!started) ex.fail(Failure::Connect, "cannot start a transfer");
    }
    if (!started) {
        ex.finish(CURLE_OK);
        settle(t);
        s.finished.push_back(t_);
        return;
    }
    t.inMulti = true;
    s.running.push_back(t_);
}

void WebRequest::Abort() {
    auto& t = *t_;
    t.abortFlag = true;
    if (!t.sent || t.done) return;
    t.ex.fail(Failure::Aborted, "Request aborted");
    settle(t);
    auto& s = sys();
    if (t.inMulti) {
        // libcurl forbids taking a handle out from inside its own callbacks.
        if (s.performing)
            s.leaving.push_back(t_);
        else
            detach(t_);
    }
    s.finished.push_back(t_);
}

void WebRequest::Dispose() {
    auto& t = *t_;
    if (t.disposed) return;
    Abort();
    // An awaiter is not resumed: it may be the very coroutine whose frame is being destroyed.
    t.disposed = true;
    auto handler = t.download ? t.download : downloadHandler;
    if (disposeDownloadHandlerOnDispose && handler) handler->Dispose();
}

bool WebRequest::isDone() const {
    return t_->done;
}
WebRequestResult WebRequest::result() const {
    return t_->result;
}
const std::string& WebRequest::error() const {
    return t_->error;
}
long WebRequest::responseCode() const {
    return t_->ex.status;
}

std::optional<std::string> WebRequest::GetResponseHeader(const std::string& name) const {
    return detail::findHeader(t_->ex.responseHeaders, name);
}

const std::vector<std::pair<std::string, std::string>>& WebRequest::GetResponseHeaders() const {
    return t_->ex.responseHeaders;
}

float WebRequest::downloadProgress() const {
    if (t_->done) return 1;
    auto& ex = t_->ex;
    if (!ex.contentLength || *ex.contentLength == 0) return 0;
    return std::min(
        1.0f, static_cast<float>(static_cast<double>(ex.received) / static_cast<double>(*ex.contentLength)));
}

uint64_t WebRequest::downloadedBytes() const {
    return t_->ex.received;
}

float WebRequest::uploadProgress() const {
    auto& ex = t_->ex;
    if (t_->done) return 1;
    if (ex.uploadTotal == 0) return 0;
    return static_cast<float>(static_cast<double>(ex.uploadSent) / static_cast<double>(ex.uploadTotal));
}

std::string WebRequest::text() const {
    auto* buffer =
        dynamic_cast<DownloadHandlerBuffer*>(t_->download ? t_->download.get() : downloadHandler.get());
    return buffer ? buffer->text() : std::string();
}

Task<> WebRequest::completion() {
    auto& t = *t_;
    if (!t.waiter) {
        t.waiter = std::make_shared<Task<>::State>();
        if (t.done) {
            t.waiter->setValue({});
            t.waiter->finish();
        }
    }
    return Task<>(t.waiter);
}

void WebRequests::update() {
    auto& s = sys();
    if (!s.running.empty()) {
        int still = 0;
        s.performing = true;
        curl_multi_perform(s.multi, &still);
        s.performing = false;
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(s.multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            CURLcode code = m->data.result;
            CURL* easy = m->easy_handle;
            auto it = std::find_if(s.running.begin(), s.running.end(),
                                   [easy](const auto& t) { return t->ex.handle() == easy; });
            if (it == s.running.end()) continue;
            auto t = *it;
            detach(t);
            if (t->done) continue;
            t->ex.finish(code);
            settle(*t);
            s.finished.push_back(t);
        }
        for (auto& t : std::exchange(s.leaving, {})) detach(t);
    }
    // Completions may start, finish or dispose requests: they run on a list of their own.
    for (auto& t : std::exchange(s.finished, {})) runCompletion(*t);
}

void WebRequests::idle(double seconds) {
    using clock = std::chrono::steady_clock;
    const auto until = clock::now() + std::chrono::duration_cast<clock::duration>(
                                          std::chrono::duration<double>(std::max(0.0, seconds)));
    auto& s = sys();
    for (;;) {
        const auto now = clock::now();
        if (now >= until) return;
        if (s.running.empty() || !s.multi) {
            std::this_thread::sleep_until(until);
            return;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        int ready = 0;
        if (curl_multi_poll(s.multi, nullptr, 0, static_cast<int>(std::max<long long>(wait, 1)), &ready) !=
            CURLM_OK) {
            std::this_thread::sleep_until(until);
            return;
        }
        int still = 0;
        s.performing = true;
        curl_multi_perform(s.multi, &still);
        s.performing = false;
        for (auto& t : std::exchange(s.leaving, {})) detach(t);
        // Finished transfers wait in libcurl's messages for update(): nothing left to move then.
        if (still == 0) {
            std::this_thread::sleep_until(until);
            return;
        }
    }
}

std::size_t WebRequests::running() {
    return sys().running.size();
}

void WebRequests::reset() {
    auto& s = sys();
    std::vector<std::shared_ptr<Transfer>> all = std::exchange(s.running, {});
    for (auto& t : std::exchange(s.finished, {})) all.push_back(t);
    for (auto& t : std::exchange(s.leaving, {})) all.push_back(t);
    for (auto& t : all) {
        t->abortFlag = true;
        if (t->inMulti) {
            curl_multi_remove_handle(s.multi, t->ex.handle());
            t->inMulti = false;
        }
        if (!t->done) {
            t->ex.fail(Failure::Aborted, "Request aborted");
            settle(*t);
        }
    }
    // Idle connections go too: the next player starts with none (and with the trust of its time).
    if (s.multi) {
        curl_multi_cleanup(s.multi);
        s.multi = nullptr;
    }
    // Awaiters are alive (their frames are suspended on the request): they end as cancelled.
    for (auto& t : all) {
        if (t->disposed || !t->waiter || t->waiter->done()) continue;
        auto waiter = t->waiter;
        waiter->setError(std::make_exception_ptr(OperationCanceledException()));
        waiter->finish();
    }
}

}  // namespace engine::net
