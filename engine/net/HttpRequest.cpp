#include "engine/net/HttpRequest.h"

#include <stdexcept>

#include "engine/net/Exchange.h"

namespace engine::net {

std::string HttpResponse::statusText() const {
    return std::to_string(status) + (reason.empty() ? "" : " " + reason);
}

std::optional<std::string> HttpResponse::header(const std::string& name) const {
    return detail::findHeader(headers, name);
}

static_assert(static_cast<int>(detail::Failure::TooLarge) ==
                  static_cast<int>(HttpResponse::Failure::TooLarge),
              "the two failure lists name the same cases in the same order");

HttpRequest::HttpRequest(std::string url) : url_(std::move(url)) {}

HttpResponse HttpRequest::send() {
    if (sent_) throw std::logic_error("a plain request is sent once: " + url_);
    sent_ = true;
    detail::Exchange ex;
    ex.url = url_;
    ex.method = method;
    ex.requestHeaders = headers;
    ex.body = body;
    ex.replyTimeoutMs = replyTimeoutMs;
    ex.stallTimeoutMs = stallTimeoutMs;
    ex.totalTimeoutMs = totalTimeoutMs;
    ex.processCertificateCheck = true;
    ex.abortFlag = &aborted_;

    HttpResponse reply;
    if (onReply) {
        ex.onReplyStart = [this, &ex] {
            HttpResponse head;
            head.status = ex.status;
            head.reason = ex.reason;
            head.headers = ex.responseHeaders;
            // The exchange takes a throw from here as a refusal.
            if (!onReply(head)) throw std::runtime_error("the reply was refused");
        };
    }
    if (onBody) {
        ex.onBody = onBody;
    } else {
        ex.onBody = [this, &reply](const char* data, size_t n) {
            if (reply.body.size() + n > maxBodyBytes) return false;
            reply.body.append(data, n);
            return true;
        };
    }
    if (!aborted_ && ex.prepare())
        ex.finish(curl_easy_perform(ex.handle()));
    else
        ex.finish(CURLE_OK);
    if (ex.failure == detail::Failure::Refused && !onBody)
        ex.error = "the reply's body exceeds " + std::to_string(maxBodyBytes) + " bytes";

    reply.failure = static_cast<HttpResponse::Failure>(ex.failure);
    reply.error = ex.error;
    reply.status = ex.status;
    reply.reason = ex.reason;
    reply.headers = ex.responseHeaders;
    if (!reply.completed() && !onBody) reply.body.clear();
    return reply;
}

}  // namespace engine::net
