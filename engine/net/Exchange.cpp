/*
 * Runs one web request on a libcurl easy handle and records how it ended. prepare() checks the
 * request and sets the options; during the transfer libcurl calls the static callbacks with the
 * Exchange as their user pointer, and finish() turns the final code into a failure. The callbacks
 * stop a transfer by recording the reason through fail() and then returning an error to libcurl.
 * For TLS, onSslContext installs verifyServer, which validates the certificate itself and then
 * asks the handlers. The object must stay at its address from prepare() until the transfer is
 * over.
 */
#include "engine/net/Exchange.h"

#include "engine/net/HostMap.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>

namespace engine::net::detail {

namespace {

using Clock = std::chrono::steady_clock;

std::string lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 can be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The result is a view into the caller's text and lives no longer than that text.
std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Rounds down to whole milliseconds: 1999 microseconds count as 1.
long elapsedMs(Clock::time_point since, Clock::time_point now) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count());
}

// The host part of an address as the certificate must name it (IPv6 without its brackets).
std::string hostOf(const char* url) {
    std::string host;
    CURLU* u = curl_url();
    if (!u) return host;
    char* part = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(u);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return host;
}

bool isIpLiteral(const std::string& host) {
    // Sized for an IPv6 address, which also leaves room for the four bytes of an IPv4 one.
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

// What one run of the chain validation found; reached from the verify callback through the store.
struct Findings {
    unsigned errors = CertificateOk;
    // The first failure met; later ones add flags but leave it alone, and its text becomes the
    // check's detail.
    int first = X509_V_OK;
};

int findingsIndex() {
    // Each call to OpenSSL here reserves a new slot, so the static keeps one index for the
    // process, and its initialisation is thread-safe.
    static const int index = X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// OpenSSL calls this for each step of the validation, with ok at 0 for a failure. Name failures
// get their own flag, so a wrong host and an expired certificate together give
// CertificateNameMismatch | CertificateChainErrors.
int collectFinding(int ok, X509_STORE_CTX* store) {
    if (ok) return 1;
    int err = X509_STORE_CTX_get_error(store);
    if (auto* f = static_cast<Findings*>(X509_STORE_CTX_get_ex_data(store, findingsIndex()))) {
        bool name = err == X509_V_ERR_HOSTNAME_MISMATCH || err == X509_V_ERR_IP_ADDRESS_MISMATCH ||
                    err == X509_V_ERR_EMAIL_MISMATCH;
        f->errors |= name ? CertificateNameMismatch : CertificateChainErrors;
        if (f->first == X509_V_OK) f->first = err;
    }
    // Going on lets every finding be seen; the verdict is made once the walk is over.
    return 1;
}

}  // namespace

// Names compare without regard to case. A repeated header gives its last value, since the loop
// runs to the end.
std::optional<std::string> findHeader(const HeaderList& headers, const std::string& name) {
    std::optional<std::string> found;
    std::string key = lower(name);
    for (auto& [n, v] : headers)
        if (lower(n) == key) found = v;
    return found;
}

// The name must be a non-empty token of letters, digits and the listed signs. The value may not
// hold CR, LF or NUL: "a\r\nX: b" would otherwise go out as two headers.
bool validHeader(const std::string& name, const std::string& value) {
    static const std::string_view extra = "!#$%&'*+-.^_`|~";
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!std::isalnum(c) && extra.find(static_cast<char>(c)) == std::string_view::npos) return false;
    // The explicit length 3 keeps the NUL in the set; without it the view would end before that
    // character.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

bool validWebAddress(const std::string& url, std::string& why) {
    // libcurl takes a C string and would read only up to a NUL, so such an address is refused, and
    // the message quotes the part before it.
    if (url.empty() || url.find('\0') != std::string::npos) {
        why = "Invalid URL \"" + url.substr(0, url.find('\0')) + "\"";
        return false;
    }
    CURLU* u = curl_url();
    if (!u) {
        why = "cannot parse an address";
        return false;
    }
    bool ok = false;
    // With flags 0 an address without a scheme, such as "example.com/x", already fails here
    // instead of getting a guessed one.
    CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
    if (rc != CURLUE_OK) {
        why = "Invalid URL \"" + url + "\": " + curl_url_strerror(rc);
    } else {
        char* scheme = nullptr;
        char* host = nullptr;
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(u, CURLUPART_HOST, &host, 0);
        std::string s = scheme ? lower(scheme) : "";
        if (s != "http" && s != "https")
            why = "Unsupported scheme \"" + s + "\" in \"" + url + "\": only http and https";
        else if (!host || !*host)
            why = "No host in \"" + url + "\"";
        else
            ok = true;
        // Both strings belong to the caller of curl_url_get; curl_free accepts null for a part
        // that was not found.
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return ok;
}

Exchange::Exchange() {
    static std::once_flag init;
    // libcurl's global setup has to happen once before any handle is made, also when several
    // threads build their first Exchange together.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Exchange::~Exchange() {
    // The handle goes first because it still refers to both lists, which libcurl does not copy.
    if (easy_) curl_easy_cleanup(easy_);
    if (headerList_) curl_slist_free_all(headerList_);
    if (connectTo_) curl_slist_free_all(connectTo_);
}

// The first failure wins. When onProgress records a timeout and stops the transfer, libcurl then
// reports only an abort by callback, and the earlier, more exact reason stays.
void Exchange::fail(Failure f, std::string text) {
    if (failure != Failure::None) return;
    failure = f;
    error = std::move(text);
}

// Call once per Exchange, before the transfer; on false the reason is in failure and error. The
// handle and lists made so far are left to the destructor.
bool Exchange::prepare() {
    std::string why;
    if (!validWebAddress(url, why)) {
        fail(Failure::InvalidUrl, why);
        return false;
    }
    // A method follows the same token rule as a header name, so it is checked as one with an empty
    // value. "GET /x" fails on its space.
    if (method.empty() || !validHeader(method, "")) {
        fail(Failure::InvalidUrl, "Invalid method \"" + method + "\"");
        return false;
    }
    easy_ = curl_easy_init();
    if (!easy_) {
        fail(Failure::Connect, "cannot start a transfer");
        return false;
    }
    CURL* h = easy_;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeouts, which would not work with transfers on
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Web addresses only, redirects included: never a local file or another scheme.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With a limit of 0 a 3xx reply is not followed and becomes the result itself.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, redirectLimit > 0 ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, redirectLimit);
    // Verification is on for every request of every build; the checks below may only refuse more.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Every connection checks its certificate; a cached session would skip that.
    curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &Exchange::onSslContext);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Exchange::onHeaderLine);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Exchange::onBodyData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Exchange::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    // libcurl calls the progress function only when this is 0; aborts and both time limits of
    // onProgress depend on it.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // Makes the request a HEAD and stops libcurl from waiting for a body that its
        // Content-Length announces.
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        // This replaces only the word in the request line. A PUT with a body is therefore set up
        // as a POST below and sent under the name PUT.
        if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method == "POST" || body) {
            // A POST without a body is sent as one of length 0.
            if (!body) body.emplace();
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            // libcurl keeps this pointer without copying, so body must not change until the
            // transfer ends. The size is set apart from it because the data may contain zero
            // bytes.
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data());
        }
    }

    bool typed = false;
    for (auto& [name, value] : requestHeaders) {
        if (!validHeader(name, value)) {
            fail(Failure::InvalidUrl, "Invalid request header \"" + name + "\"");
            return false;
        }
        // Remembers a content type given by the caller, which then takes precedence over
        // bodyContentType.
        typed = typed || lower(name) == "content-type";
        // "Name;" is how libcurl sends a header with an empty value.
        headerList_ = curl_slist_append(headerList_, (name + (value.empty() ? ";" : ": " + value)).c_str());
    }
    if (body && !typed && !bodyContentType.empty())
        headerList_ = curl_slist_append(headerList_, ("Content-Type: " + bodyContentType).c_str());
    // No 100-continue round trip before a body.
    headerList_ = curl_slist_append(headerList_, "Expect:");
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList_);

    for (const auto& entry : HostMap::connectToEntries())
        connectTo_ = curl_slist_append(connectTo_, entry.c_str());
    // libcurl uses this list in place, so it is kept in connectTo_ until the handle is gone.
    if (connectTo_) curl_easy_setopt(h, CURLOPT_CONNECT_TO, connectTo_);
    if (totalTimeoutMs > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
    // This bounds connecting only; onProgress applies the same limit to the whole wait for the
    // headers.
    if (replyTimeoutMs > 0) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, replyTimeoutMs);
    // Both clocks start here, so time spent between prepare() and the actual start counts towards
    // the reply limit.
    start_ = lastData_ = Clock::now();
    return true;
}

// Announces the reply once, at the first body data or, for a reply without any, from finish(). The
// flag is set before the handler runs, so a handler that throws is not called again.
void Exchange::startReply() {
    if (replyStarted_) return;
    replyStarted_ = true;
    if (!onReplyStart) return;
    try {
        onReplyStart();
    } catch (...) {
        fail(Failure::Refused, "the download handler failed on the reply's headers");
    }
}

// Call after the transfer with libcurl's result. A recorded failure comes first, then an abort,
// and only then the code, because a callback that stopped the transfer leaves just a general code
// behind.
void Exchange::finish(CURLcode code) {
    if (failure != Failure::None) return;
    if (aborted()) {
        fail(Failure::Aborted, "Request aborted");
        return;
    }
    if (code == CURLE_OK) {
        // A reply without a body, such as a 204 or the answer to a HEAD, never reached onBodyData,
        // so its handler runs here and can still turn success into Refused.
        startReply();
        return;
    }
    // The buffer holds the details of this transfer; it can stay empty, and then the general text
    // of the code is used.
    std::string text = errorBuffer_[0] ? std::string(errorBuffer_) : std::string(curl_easy_strerror(code));
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            fail(Failure::Timeout, text);
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            fail(Failure::Certificate, text);
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            fail(Failure::InvalidUrl, text);
            break;
        default:
            // A handshake that verifyServer refused can surface under another code, so the flag it
            // left decides.
            fail(certificateRefused_ ? Failure::Certificate : Failure::Connect, text);
    }
}

// libcurl passes one complete header line per call. Returning anything but its length ends the
// transfer.
size_t Exchange::onHeaderLine(char* data, size_t size, size_t count, void* self) {
    auto* ex = static_cast<Exchange*>(self);
    size_t n = size * count;
    if (ex->aborted()) return 0;
    // Not reset at a new status line, so the limit covers the headers of all interim replies and
    // redirects together.
    ex->headerBytes_ += n;
    if (ex->headerBytes_ > ex->maxHeaderBytes) {
        ex->fail(Failure::TooLarge,
                 "the reply's headers exceed " + std::to_string(ex->maxHeaderBytes) + " bytes");
        return 0;
    }
    std::string_view line = trim(std::string_view(data, n));
    if (line.rfind("HTTP/", 0) == 0) {
        // A new reply (after an interim one or a redirect): its own status and headers.
        ex->responseHeaders.clear();
        ex->contentLength.reset();
        ex->headerBlockDone_ = false;
        ex->status = 0;
        ex->reason.clear();
        // "HTTP/1.1 404 Not Found" gives status 404 and reason "Not Found"; "HTTP/2 200" has no
        // second space, so the whole rest is the code and the reason stays empty.
        auto sp = line.find(' ');
        if (sp != std::string_view::npos) {
            std::string_view rest = line.substr(sp + 1);
            auto end = rest.find(' ');
            std::string_view code = rest.substr(0, end);
            // Text that is not a number leaves status at the 0 set above.
            std::from_chars(code.data(), code.data() + code.size(), ex->status);
            if (end != std::string_view::npos) ex->reason = std::string(trim(rest.substr(end + 1)));
        }
        return n;
    }
    // A blank line ends the headers. The redirect is judged here because Location is known by now
    // and libcurl has not yet followed it.
    if (line.empty()) {
        if (ex->status >= 300 && ex->status < 400 && ex->redirectLimit > 0) {
            std::string why = ex->refusedRedirect();
            if (!why.empty()) {
                ex->fail(Failure::InvalidUrl, why);
                return 0;
            }
        }
        // An interim reply such as 100 does not end the wait for the real one. From here on the
        // stall limit counts, starting at this moment.
        if (ex->status >= 200 && !ex->headerBlockDone_) {
            ex->headerBlockDone_ = true;
            ex->lastData_ = Clock::now();
        }
        return n;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return n;
    std::string name(trim(line.substr(0, colon)));
    std::string value(trim(line.substr(colon + 1)));
    if (lower(name) == "content-length") {
        uint64_t length = 0;
        auto r = std::from_chars(value.data(), value.data() + value.size(), length);
        // Accepted only if the whole value is a number that fits: "12" is stored, while "12, 12",
        // "-1" or an overflowing value is ignored.
        if (r.ec == std::errc() && r.ptr == value.data() + value.size()) ex->contentLength = length;
    }
    ex->responseHeaders.emplace_back(std::move(name), std::move(value));
    return n;
}

// Gives the reason to refuse the redirect of the current reply, or an empty string when there is
// none.
std::string Exchange::refusedRedirect() const {
    auto location = findHeader(responseHeaders, "Location");
    if (!location || location->empty()) return {};
    char* current = nullptr;
    // The address of the current hop, which after an earlier redirect differs from url.
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &current);
    const std::string from = current ? current : url;
    CURLU* u = curl_url();
    if (!u) return {};
    std::string to, scheme;
    if (curl_url_set(u, CURLUPART_URL, from.c_str(), 0) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, location->c_str(), 0) == CURLUE_OK) {
        char* text = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK) to = text;
        curl_free(text);
        if (curl_url_get(u, CURLUPART_SCHEME, &text, 0) == CURLUE_OK) scheme = text;
        curl_free(text);
    }
    curl_url_cleanup(u);
    // A secure exchange stays secure: what came over https never continues in the clear.
    if (lower(from.substr(0, 6)) == "https:" && lower(scheme) == "http")
        return "Refused the redirect from " + from + " to " + (to.empty() ? *location : to) +
               ": https to plain http";
    return {};
}

// Any return other than n makes libcurl end the transfer with a write error, so the reason is
// recorded before each 0 that a handler causes.
size_t Exchange::onBodyData(char* data, size_t size, size_t count, void* self) {
    auto* ex = static_cast<Exchange*>(self);
    size_t n = size * count;
    if (ex->aborted() || ex->failure != Failure::None) return 0;
    // The headers' handler runs before the first bytes are handed on, and may refuse the reply,
    // hence the second look at failure.
    ex->startReply();
    if (ex->failure != Failure::None) return 0;
    ex->received += n;
    ex->lastData_ = Clock::now();
    if (ex->onBody) {
        bool ok = false;
        try {
            ok = ex->onBody(data, n);
        } catch (...) {
            ok = false;
        }
        if (!ok) {
            ex->fail(Failure::Refused, "the download handler refused the data");
            return 0;
        }
    }
    return n;
}

// libcurl also calls this regularly while nothing arrives, which is what lets the limits fire on a
// silent connection. A nonzero return ends the transfer.
int Exchange::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* ex = static_cast<Exchange*>(self);
    if (ex->aborted()) return 1;
    // The clamp comes before the cast, since a negative count would turn into a huge unsigned one.
    ex->uploadTotal = static_cast<uint64_t>(std::max<curl_off_t>(0, ulTotal));
    ex->uploadSent = static_cast<uint64_t>(std::max<curl_off_t>(0, ulNow));
    auto now = Clock::now();
    // Counts from prepare() and so includes name lookup, connecting and the upload: with 5000,
    // headers still incomplete after 5 seconds end the request.
    if (ex->replyTimeoutMs > 0 && !ex->headerBlockDone_ && elapsedMs(ex->start_, now) >= ex->replyTimeoutMs) {
        ex->fail(Failure::Timeout, "No reply within " + std::to_string(ex->replyTimeoutMs) + " ms");
        return 1;
    }
    // Counts from the end of the headers or the latest body data, so a long download may go on as
    // long as no gap reaches the limit.
    if (ex->stallTimeoutMs > 0 && ex->headerBlockDone_ &&
        elapsedMs(ex->lastData_, now) >= ex->stallTimeoutMs) {
        ex->fail(Failure::Timeout, "No data for " + std::to_string(ex->stallTimeoutMs) + " ms");
        return 1;
    }
    return 0;
}

// libcurl calls this for a new TLS connection before its handshake, with the context it has
// already set up. An extra CA file that cannot be loaded ends the connection instead of being
// passed over.
CURLcode Exchange::onSslContext(CURL* curl, void* sslContext, void* self) {
    auto* ex = static_cast<Exchange*>(self);
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    std::string ca = TrustSettings::extraCaFile();
    if (!ca.empty() && X509_STORE_load_file(SSL_CTX_get_cert_store(ctx), ca.c_str()) != 1) {
        ERR_clear_error();
        ex->fail(Failure::Certificate, "cannot read the trusted authorities of " + ca);
        return CURLE_SSL_CACERT_BADFILE;
    }
    // The host of this connection: after a redirect it is the new address's.
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    ex->tlsHost_ = hostOf(effective ? effective : ex->url.c_str());
    // This replaces OpenSSL's own validation entirely, so verifyServer has to call
    // X509_verify_cert itself.
    SSL_CTX_set_cert_verify_callback(ctx, &Exchange::verifyServer, ex);
    return CURLE_OK;
}

// Returns 1 to accept the server and 0 to refuse it. The standard findings are gathered first,
// then the handlers are asked.
int Exchange::verifyServer(X509_STORE_CTX* store, void* self) {
    auto* ex = static_cast<Exchange*>(self);
    CertificateCheck check;
    check.host = ex->tlsHost_;
    Findings found;
    if (X509* leaf = X509_STORE_CTX_get0_cert(store)) {
        // The first call only measures. The second writes and moves its pointer past the data,
        // which is why it gets a copy of the buffer's address.
        int length = i2d_X509(leaf, nullptr);
        if (length > 0) {
            check.certificate.resize(static_cast<size_t>(length));
            unsigned char* out = check.certificate.data();
            i2d_X509(leaf, &out);
        }
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(store);
        if (isIpLiteral(check.host))
            X509_VERIFY_PARAM_set1_ip_asc(param, check.host.c_str());
        else
            X509_VERIFY_PARAM_set1_host(param, check.host.c_str(), check.host.size());
        X509_STORE_CTX_set_ex_data(store, findingsIndex(), &found);
        X509_STORE_CTX_set_verify_cb(store, collectFinding);
        // collectFinding lets the walk go on after a failure, so a positive result does not mean a
        // valid certificate; found.errors decides.
        int ok = X509_verify_cert(store);
        // found lives on this stack frame, so the pointer to it must not stay in the store.
        X509_STORE_CTX_set_ex_data(store, findingsIndex(), nullptr);
        // Validation can also fail without reporting to the callback; that must still count as an
        // error.
        if (ok <= 0 && found.errors == CertificateOk) {
            found.errors = CertificateChainErrors;
            found.first = X509_STORE_CTX_get_error(store);
        }
        // Without a host no name was compared, so this counts as a mismatch.
        if (check.host.empty()) found.errors |= CertificateNameMismatch;
    } else {
        found.errors = CertificateNotAvailable;
        found.first = X509_V_ERR_UNSPECIFIED;
    }
    ERR_clear_error();
    check.errors = found.errors;
    if (found.first != X509_V_OK) check.detail = X509_verify_cert_error_string(found.first);

    bool accept = check.errors == CertificateOk;
    // The handler stands left of && so that it is called even for a certificate that already
    // failed; its answer can turn true into false but not the reverse.
    if (ex->certificateHandler) accept = runCertificateHandler(*ex->certificateHandler, check) && accept;
    if (ex->processCertificateCheck) {
        if (auto processCheck = TrustSettings::serverCertificateCheck()) {
            bool agreed = false;
            try {
                agreed = processCheck(check);
            } catch (...) {
                agreed = false;
            }
            accept = agreed && accept;
        }
    }
    if (accept) {
        // libcurl looks at the stored verify result as well as the return value, so it has to say
        // OK.
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    // Read by finish() to report Certificate when libcurl's code does not show it.
    ex->certificateRefused_ = true;
    // With no standard failure to name, as when only a handler refused, the error says that the
    // application rejected the certificate.
    X509_STORE_CTX_set_error(store,
                             found.first != X509_V_OK ? found.first : X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

}  // namespace engine::net::detail
