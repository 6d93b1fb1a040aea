#pragma once
// A plain HTTP(S) request: one blocking exchange on the calling thread (any thread), with time-outs
// for obtaining the reply and for a body that stops arriving, and abort from any thread. Its server
// certificates also pass the process-wide check of TrustSettings.
//
//   engine::net::HttpRequest request(url);
//   request.replyTimeoutMs = 16000;
//   auto reply = request.send();
//   if (reply.completed() && reply.status == 200) use(reply.body);
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine::net {

struct HttpResponse {
    enum class Failure { None, InvalidUrl, Connect, Timeout, Certificate, Aborted, Refused, TooLarge };
    // None when the exchange completed, whatever the status.
    Failure failure = Failure::None;
    // What went wrong, as the transport words it; empty when the exchange completed.
    std::string error;
    long status = 0;
    std::string reason;
    std::vector<std::pair<std::string, std::string>> headers;
    // The body, unless a body handler took it.
    std::string body;

    bool completed() const { return failure == Failure::None; }
    // "404 Not Found"
    std::string statusText() const;
    std::optional<std::string> header(const std::string& name) const;
};

class HttpRequest {
public:
    explicit HttpRequest(std::string url);
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    const std::string& url() const { return url_; }

    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    long replyTimeoutMs = 100000;  // connect, send and the reply's header block; 0: none
    long stallTimeoutMs = 100000;  // the body stops arriving for this long; 0: none
    long totalTimeoutMs = 0;       // the whole exchange, body included; 0: none
    size_t maxBodyBytes = 256u << 20;
    // The final reply's status, reason and headers, once its header block is in and before its first
    // body byte (on the sending thread); false ends the exchange (Refused) without its body.
    std::function<bool(const HttpResponse& head)> onReply;
    // Takes the body piece by piece instead of keeping it; false ends the exchange (Refused).
    std::function<bool(const char*, size_t)> onBody;

    // The exchange; blocks until it ends. Once per request.
    HttpResponse send();
    // Ends a running exchange (or the next one) with Failure::Aborted. Any thread.
    void abort() { aborted_ = true; }
    bool aborted() const { return aborted_; }

private:
    std::string url_;
    std::atomic<bool> aborted_{false};
    bool sent_ = false;
};

}  // namespace engine::net
