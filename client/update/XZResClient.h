#pragma once
// The download client of the hot update: text downloads, GET and POST requests over the plain
// requests (blocking, or on a worker with the callbacks on the main thread) and over the engine's
// web request (routines on the application root), and the certificate handling of all of them.
// Server certificates are always validated in the standard way (chain of trust and host name).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <stop_token>
#include <string>
#include <vector>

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

    // Releases the buffer and stops what this client tracks: the file download's routine, request
    // and handler, the quiet download's cancellation and request. Calls no callback. Requests
    // started by the operations above are not tracked and run to their end.
    void Dispose();

    std::size_t BufferSize() const { return mBuffer.size(); }

protected:
    // The foreground file download and the quiet background download keep their state here.
    std::vector<uint8_t> mBuffer;
    engine::Coroutine mRoutine;
    std::unique_ptr<engine::net::WebRequest> mEngineRequest;
    std::shared_ptr<engine::net::DownloadHandler> mHandler;
    std::optional<std::stop_source> mCancleTokenSource;
    std::shared_ptr<engine::net::HttpRequest> mHttpWebRequest;
    std::binary_semaphore mSemaphore{1};
    bool mIsQuieting = false;
};

}  // namespace ROZazuvi
