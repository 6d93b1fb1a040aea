/*
 * Sends the text requests of the download client in three ways. Plain requests go through
 * plainExchange, on the calling thread or a pool worker, and report turns their outcome into
 * callbacks. The text getters use getText, which throws on failure. Engine requests are routines
 * that the application root drives frame by frame. The constructor also installs the certificate
 * check, and Dispose drops the buffer and stops both kinds of download.
 */
#include "client/update/XZResClient.h"

#include <stdexcept>
#include <utility>

#include "client/core/app/DOZuvora.h"
#include "client/core/log/DIDid.h"
#include "client/update/Callbacks.h"
#include "engine/async/Task.h"
#include "engine/async/Threading.h"

namespace ROZazuvi {

namespace {

using engine::net::HttpRequest;
using engine::net::WebRequest;
using TextCallback = XZResClient::TextCallback;
using StatusCallback = XZResClient::StatusCallback;

// The one check object of the process: standard validation, and the log line when it fails.
bool checkServerCertificate(const engine::net::CertificateCheck& check) {
    // Requests are also sent from pool workers, so the check may run off the main thread; the
    // logger is told whether it does.
    if (check.errors == engine::net::CertificateOk) return true;
    DIDid::Error("HTTP Server Certificate Error : " + engine::net::describeCertificateErrors(check.errors),
                 !engine::isMainThread());
    return false;
}

// Carries the result from the thread that made the exchange to report. When failure is set the
// body is empty, but status is still filled in, so failure has to be tested first.
struct PlainOutcome {
    long status = 0;
    std::string body;
    // Every failure, a reply status of 400 or above included.
    std::optional<std::string> failure;
};

// Blocks the calling thread until the reply is in or a time limit ends it. A broken exchange comes
// back in `failure` and is not thrown from here.
PlainOutcome plainExchange(const std::string& url, const std::optional<std::string>& postData) {
    HttpRequest request(url);
    request.replyTimeoutMs = XZResClient::REQUEST_TIME_OUT;
    // The body's read time-out is ours to choose: a reply that stops arriving must not hold the
    // caller (often the main thread) for ever.
    request.stallTimeoutMs = XZResClient::REQUEST_TIME_OUT;
    // The presence of postData chooses the method, not its length: an empty string is still sent
    // as a POST.
    if (postData) {
        request.method = "POST";
        request.headers = {{"Content-Type", "application/json;charset=utf-8"}};
        request.body = *postData;
    } else {
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    }
    auto reply = request.send();
    PlainOutcome out;
    out.status = reply.status;
    // An incomplete reply is a failure whatever its status, so a 200 whose body broke off does not
    // pass as a success.
    if (!reply.completed())
        out.failure = reply.error;
    else if (reply.status >= 400)
        out.failure = "The server answered " + reply.statusText();
    else
        out.body = std::move(reply.body);
    return out;
}

// Reports a plain request as the scripts expect it: 200 for every failure (with the real cause in
// the log), the status of any other reply that is not 200.
std::string report(const char* operation, const std::string& url, PlainOutcome& r,
                   const TextCallback* onCompleted, const StatusCallback& onFail) {
    // A 404 has failure set and therefore reaches onFail as 200, while a 204 is no failure and
    // reaches it as 204. Callers can rely on the call itself, not on the number, to know that the
    // request failed.
    if (r.failure) {
        DIDid::Exception(std::string(operation) + " url : " + url + "\n" + *r.failure);
        invokeCallback(onFail, 200);
        return {};
    }
    if (r.status != 200) {
        invokeCallback(onFail, static_cast<int>(r.status));
        return {};
    }
    // The callback has to run before the body is moved out below, or it would see an emptied
    // string. Blocking callers pass null here and use the returned body.
    if (onCompleted) invokeCallback(*onCompleted, r.body);
    return std::move(r.body);
}

// The parameters are taken by value so that they live in the coroutine's frame; references to the
// caller's strings could dangle once the task is suspended. `operation` stays a bare pointer
// because the callers pass string literals.
engine::Task<> asyncPlain(const char* operation, std::string url, std::optional<std::string> postData,
                          TextCallback onCompleted, StatusCallback onFail) {
    auto work = [url, postData] { return plainExchange(url, postData); };
    PlainOutcome r = co_await engine::runOnThreadPool(work);
    report(operation, url, r, &onCompleted, onFail);
}

// Unlike report, this accepts every completed reply below 400, so a 204 returns an empty text.
std::string getText(const std::string& url) {
    HttpRequest request(url);
    auto reply = request.send();
    if (!reply.completed()) throw std::runtime_error(reply.error);
    if (reply.status >= 400) throw std::runtime_error("The server answered " + reply.statusText());
    return std::move(reply.body);
}

engine::Task<> asyncText(std::string url, TextCallback onCompleted) {
    auto work = [url] { return getText(url); };
    // When getText throws there is no text to go on with, so onCompleted is called for a success
    // only.
    std::string text = co_await engine::runOnThreadPool(work);
    invokeCallback(onCompleted, text);
}

// The routine owns the request, which keeps it alive over all the frames it waits.
engine::Routine runEngineRequest(std::unique_ptr<WebRequest> request, TextCallback onCompleted,
                                 TextCallback onFail) {
    request->certificateHandler = std::make_shared<WebRequestSkipCertificate>();
    // REQUEST_TIME_OUT is in milliseconds and this field in seconds. The division drops the
    // remainder, so a limit below 1000 would become 0.
    request->timeout = XZResClient::REQUEST_TIME_OUT / 1000;
    // The request proceeds while the loop below looks at it once a frame, so the main thread is
    // not held up.
    request->SendWebRequest();
    while (!request->isDone()) co_await engine::nextFrame();
    // Only a status of exactly 200 without an error is a success here; a 204 goes to onFail.
    if (!request->error().empty())
        invokeCallback(onFail, request->error());
    else if (request->responseCode() == 200)
        invokeCallback(onCompleted, request->text());
    else
        invokeCallback(onFail, request->error());
}

// Hands the routine to the application root. Without a root the routine is dropped, and the caller
// hears of it through this separate onFail, as the routine's own callbacks will not run.
void startOnRoot(engine::Routine routine, const TextCallback& onFail) {
    if (DOZuvora* root = DOZuvora::Instance()) {
        root->StartCoroutine(std::move(routine));
        return;
    }
    const std::string why = "no application root to run the web request on";
    DIDid::Error(why);
    invokeCallback(onFail, why);
}

}  // namespace

bool WebRequestSkipCertificate::ValidateCertificate(const std::vector<uint8_t>&) {
    // Despite the class name nothing is skipped: the certificate is accepted only if the standard
    // validation found no error. The bytes passed in are not used.
    return standardErrors() == engine::net::CertificateOk;
}

XZResClient::XZResClient() : mBuffer(std::make_shared<std::vector<uint8_t>>(kBufferSize)) {
    // The check is set for the whole process, not for this client. Each new client sets the same
    // function again, which changes nothing.
    engine::net::TrustSettings::setServerCertificateCheck(&checkServerCertificate);
    SetQuietPacing({});
}

XZResClient::~XZResClient() {
    // A client that is dropped without Dispose still stops its downloads.
    Dispose();
}

std::string XZResClient::SyncGetText(const std::string& txtUrl) {
    // Blocks the caller and throws std::runtime_error on a failed exchange or a status of 400 or
    // above.
    return getText(txtUrl);
}

void XZResClient::AsyncGetText(const std::string& txtUrl, TextCallback onCompleted) {
    asyncText(txtUrl, std::move(onCompleted)).forget();
}

std::string XZResClient::SendGetRequest(const std::string& url, StatusCallback onFail) {
    PlainOutcome r = plainExchange(url, std::nullopt);
    // An empty result can be an empty 200 reply or a failure; only a call of onFail tells them
    // apart.
    return report("SendGetRequest", url, r, nullptr, onFail);
}

std::string XZResClient::SendPostRequest(const std::string& url, const std::string& postData,
                                         StatusCallback onFail) {
    PlainOutcome r = plainExchange(url, postData);
    return report("SendPostRequest", url, r, nullptr, onFail);
}

void XZResClient::AsyncGetRequest(const std::string& url, TextCallback onCompleted, StatusCallback onFail) {
    asyncPlain("AsyncGetRequest", url, std::nullopt, std::move(onCompleted), std::move(onFail)).forget();
}

void XZResClient::AsyncPostRequest(const std::string& url, const std::string& postData,
                                   TextCallback onCompleted, StatusCallback onFail) {
    asyncPlain("AsyncPostRequest", url, postData, std::move(onCompleted), std::move(onFail)).forget();
}

void XZResClient::AsyncGetRequest(const std::string& reqUrl, TextCallback onCompleted, TextCallback onFail) {
    // The copy is needed because onFail itself is moved into the routine, while startOnRoot must
    // still be able to report a missing root.
    TextCallback fail = onFail;
    startOnRoot(CoHttpGet(reqUrl, std::move(onCompleted), std::move(onFail)), fail);
}

void XZResClient::AsyncPostRequest(const std::string& reqUrl, const std::string& postContent,
                                   TextCallback onCompleted, TextCallback onFail) {
    TextCallback fail = onFail;
    startOnRoot(CoHttpPost(reqUrl, postContent, std::move(onCompleted), std::move(onFail)), fail);
}

engine::Routine XZResClient::CoHttpGet(std::string reqUrl, TextCallback onCompleted, TextCallback onFail) {
    // This is a plain function, not a coroutine: it prepares the request, header included, and
    // returns the routine that sends it.
    auto request = WebRequest::Get(std::move(reqUrl));
    request->SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    return runEngineRequest(std::move(request), std::move(onCompleted), std::move(onFail));
}

engine::Routine XZResClient::CoHttpPost(std::string reqUrl, std::string postContent, TextCallback onCompleted,
                                        TextCallback onFail) {
    auto request =
        WebRequest::Post(std::move(reqUrl), std::move(postContent), "application/json;charset=utf-8");
    return runEngineRequest(std::move(request), std::move(onCompleted), std::move(onFail));
}

void XZResClient::Dispose() {
    // Gives up only this client's share of the buffer; the memory lives on while another holder
    // has one. Resetting an empty pointer does nothing, so a second call is harmless at this step.
    mBuffer.reset();
    // Ordinary and quiet downloads are stopped separately, so both calls are needed.
    StopAsyncXZ(false);
    StopAsyncXZ(true);
}

}  // namespace ROZazuvi
