#pragma once
// The engine's web request: one HTTP(S) exchange driven by the frame loop on libcurl's multi
// interface. Everything runs on the main thread: the player advances every sent request once per
// frame, the download handler receives its data there, and completions run there. Disposing a request
// (or destroying it) aborts its transfer.
//
//   auto request = engine::net::WebRequest::Get(url);
//   request->timeout = 16;
//   request->SendWebRequest();
//   while (!request->isDone()) co_await engine::nextFrame();
//   if (request->error().empty() && request->responseCode() == 200) use(request->text());
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/async/Task.h"
#include "engine/net/Certificates.h"

namespace engine::net {

namespace detail {
struct Transfer;
}

enum class WebRequestResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };
const char* toString(WebRequestResult result);

// Receives the body of a web request, on the main thread.
class DownloadHandler {
public:
    virtual ~DownloadHandler() = default;
    // One piece of the body; false refuses it, which ends the request with a data-processing error.
    virtual bool ReceiveData(const uint8_t* data, int length) = 0;
    // The reply's status, once its headers are in and before its first body byte.
    virtual void ReceiveResponseCode(long /*code*/) {}
    // The reply's Content-Length, when it has one, right after ReceiveResponseCode.
    virtual void ReceiveContentLengthHeader(uint64_t /*length*/) {}
    // The transfer has completed (whatever the status).
    virtual void CompleteContent() {}
    virtual float GetProgress() const { return 0; }
    // Releases what the handler holds; called by the request's disposal when it owns the handler.
    virtual void Dispose() {}
};

// Keeps the body in memory, up to a bound (beyond it the request fails instead of growing).
class DownloadHandlerBuffer : public DownloadHandler {
public:
    static constexpr size_t kDefaultLimit = 256u << 20;
    explicit DownloadHandlerBuffer(size_t limit = kDefaultLimit) : limit_(limit) {}
    bool ReceiveData(const uint8_t* data, int length) override;
    void ReceiveContentLengthHeader(uint64_t length) override { expected_ = length; }
    float GetProgress() const override;
    void Dispose() override { data_.clear(); }
    const std::string& data() const { return data_; }
    const std::string& text() const { return data_; }

private:
    size_t limit_;
    std::string data_;
    std::optional<uint64_t> expected_;
};

// A handler of the scripts' kind: the engine copies each piece of the body into the buffer it was
// lent (pieces no larger than the buffer) and passes that. An empty buffer passes pieces as they come.
class DownloadHandlerScript : public DownloadHandler {
public:
    DownloadHandlerScript() = default;
    explicit DownloadHandlerScript(std::span<uint8_t> buffer) : buffer_(buffer) {}
    std::span<uint8_t> buffer() const { return buffer_; }

private:
    std::span<uint8_t> buffer_;
};

// The request body and its content type.
struct UploadHandlerRaw {
    UploadHandlerRaw(std::string d, std::string type) : data(std::move(d)), contentType(std::move(type)) {}
    std::string data;
    std::string contentType;
};

class WebRequest {
public:
    WebRequest(std::string url, std::string method);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    static std::unique_ptr<WebRequest> Get(std::string url);
    static std::unique_ptr<WebRequest> Head(std::string url);
    // POST of the bytes with their content type; the reply is kept in memory.
    static std::unique_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType);

    const std::string& url() const;
    const std::string& method() const;

    // --- Settings, before sending ---
    int timeout = 0;       // seconds for the whole transfer; 0: none
    int replyTimeout = 0;  // seconds until the reply's header block is in; 0: none
    int stallTimeout = 0;  // seconds without body bytes once the reply is in; 0: none
    int redirectLimit = 10;
    std::shared_ptr<CertificateHandler> certificateHandler;
    std::shared_ptr<DownloadHandler> downloadHandler;  // a DownloadHandlerBuffer when none is set
    std::shared_ptr<UploadHandlerRaw> uploadHandler;
    bool disposeDownloadHandlerOnDispose = true;
    // Throws std::invalid_argument for a name or value that would break the request apart.
    void SetRequestHeader(const std::string& name, const std::string& value);
    std::optional<std::string> GetRequestHeader(const std::string& name) const;

    // Starts the transfer (once; throws std::logic_error when sent already). An address that is not
    // http(s) ends the request at once with an error.
    void SendWebRequest();
    // Ends a running transfer with the error "Request aborted"; completions still run.
    void Abort();
    // Aborts, drops the completions (an awaiting task fails as cancelled) and disposes the download
    // handler when the request owns it. The destructor does the same.
    void Dispose();

    // --- Outcome ---
    bool isDone() const;
    WebRequestResult result() const;
    // Empty unless the request failed: network failure, time-out, refused certificate, a reply status
    // of 400 or above ("404 Not Found"), or refused data.
    const std::string& error() const;
    long responseCode() const;
    std::optional<std::string> GetResponseHeader(const std::string& name) const;
    const std::vector<std::pair<std::string, std::string>>& GetResponseHeaders() const;
    // Fraction of the body received; 0 while its length is unknown, 1 once done.
    float downloadProgress() const;
    uint64_t downloadedBytes() const;
    float uploadProgress() const;
    // The body kept by a DownloadHandlerBuffer; empty with another handler.
    std::string text() const;

    // Completes on the main thread once the request is done; fails with OperationCanceledException
    // when the request is disposed first.
    Task<> completion();

private:
    std::shared_ptr<detail::Transfer> t_;
};

// The frame loop's side of the web requests.
class WebRequests {
public:
    // Main thread, once per frame (the player): advances every transfer, then runs completions.
    static void update();
    // Main thread, between frames: waits `seconds`, moving the transfers' data whenever it comes
    // (body handlers run then, in order; completions still wait for update()). A plain sleep when
    // nothing runs.
    static void idle(double seconds);
    // Requests in flight.
    static std::size_t running();
    // Tear-down: aborts what still runs without running completions.
    static void reset();
};

}  // namespace engine::net
