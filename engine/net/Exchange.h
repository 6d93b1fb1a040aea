#pragma once
// One HTTP exchange on a libcurl easy handle, shared by the frame-driven web requests and the blocking
// plain requests: web schemes only (redirects included), certificate verification always on with the
// process's extra trust, headers and body captured with bounds, time-outs and abort.
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/Certificates.h"

struct x509_store_ctx_st;

namespace engine::net::detail {

enum class Failure { None, InvalidUrl, Connect, Timeout, Certificate, Aborted, Refused, TooLarge };

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive lookup of a header; the last one of that name wins.
std::optional<std::string> findHeader(const HeaderList& headers, const std::string& name);
// A header name and value that cannot break the request apart (no CR, LF or NUL; a token name).
bool validHeader(const std::string& name, const std::string& value);
// http or https with a host, as libcurl parses it; `why` says what is wrong otherwise.
bool validWebAddress(const std::string& url, std::string& why);

class Exchange {
public:
    Exchange();
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // --- The request (set before prepare) ---
    std::string url;
    std::string method = "GET";
    HeaderList requestHeaders;
    std::optional<std::string> body;
    std::string bodyContentType;  // sent unless a request header names the content type
    long totalTimeoutMs = 0;      // the whole transfer; 0: none
    long replyTimeoutMs = 0;      // until the reply's header block is in; 0: none
    long stallTimeoutMs = 0;      // no body bytes for this long after the header block; 0: none
    long redirectLimit = 10;
    size_t maxHeaderBytes = 256 * 1024;
    // Certificate policy: the request's own handler, and/or the process-wide check.
    CertificateHandler* certificateHandler = nullptr;
    bool processCertificateCheck = false;
    // Checked by every callback; set from any thread to end the transfer.
    const std::atomic<bool>* abortFlag = nullptr;
    // The final reply's header block is in (called once, before its first body byte or at the end).
    std::function<void()> onReplyStart;
    // Each piece of the final reply's body; false refuses it and ends the transfer.
    std::function<bool(const char*, size_t)> onBody;

    // Sets the handle up; false (with failure and error) when no request can be made of it.
    bool prepare();
    CURL* handle() const { return easy_; }
    // Classifies the end of the transfer that libcurl reported.
    void finish(CURLcode code);
    // The reply's header block is known, even with an empty body.
    void startReply();
    // Ends the exchange with this failure unless one was decided already.
    void fail(Failure f, std::string text);

    // --- The reply ---
    long status = 0;
    std::string reason;
    HeaderList responseHeaders;
    uint64_t received = 0;
    std::optional<uint64_t> contentLength;
    uint64_t uploadTotal = 0, uploadSent = 0;
    // Failure::None when the exchange completed (whatever the status).
    Failure failure = Failure::None;
    std::string error;

private:
    static size_t onHeaderLine(char* data, size_t size, size_t count, void* self);
    static size_t onBodyData(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                          curl_off_t ulNow);
    static CURLcode onSslContext(CURL* curl, void* sslContext, void* self);
    static int verifyServer(::x509_store_ctx_st* store, void* self);
    bool aborted() const { return abortFlag && abortFlag->load(); }
    // Why the redirect that the current reply asks for is refused; empty when it may be followed.
    std::string refusedRedirect() const;

    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    curl_slist* connectTo_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    size_t headerBytes_ = 0;
    bool headerBlockDone_ = false;
    bool replyStarted_ = false;
    bool certificateRefused_ = false;
    std::string tlsHost_;
    std::chrono::steady_clock::time_point start_, lastData_;
};

}  // namespace engine::net::detail
