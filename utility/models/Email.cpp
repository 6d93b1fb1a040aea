#include "utility/models/Email.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <ctime>

#include "utility/strings/Errors.h"

namespace RAZoro::Orbit::Tools::Models {

namespace {

const char* kAddressFormat = "The specified string is not in the form required for an e-mail address.";

bool HasLineBreak(const std::string& s) {
    return s.find_first_of("\r\n") != std::string::npos;
}

std::string Trim(std::string s) {
    auto notSpace = [](unsigned char c) { return c != ' ' && c != '\t'; };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
}

// local@domain, no white space, brackets, quotes or control characters: anything else could change
// what the SMTP commands or headers say.
std::string CheckedAddress(const std::string& raw) {
    std::string a = Trim(raw);
    auto at = a.find('@');
    bool ok = !a.empty() && at != std::string::npos && at > 0 && at + 1 < a.size() &&
              a.find('@', at + 1) == std::string::npos;
    for (unsigned char c : a)
        if (c <= ' ' || c == 0x7F || c == '<' || c == '>' || c == '"' || c == ',' || c == '(' || c == ')' ||
            c == ';' || c == '\\')
            ok = false;
    if (!ok) throw FormatException(kAddressFormat);
    return a;
}

std::string Base64(const std::string& s) {
    std::string out(4 * ((s.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// RFC 2047 encoded words of at most 75 characters, split on UTF-8 character boundaries.
std::string EncodedWords(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = std::min(text.size(), i + 45);
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(text.substr(i, end - i)) + "?=";
        i = end;
    }
    return out.empty() ? std::string("=?UTF-8?B?") + "?=" : out;
}

std::string JoinAddresses(const std::vector<std::string>& list) {
    std::string out;
    for (const auto& a : list) out += (out.empty() ? "" : ", ") + a;
    return out;
}

std::string RfcDate() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buf;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist* s) const { curl_slist_free_all(s); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};

struct Transfer {
    std::string server, username, password, extraCa;
    int port = 25;
    bool tls = true;
    std::shared_ptr<MailMessage> message;
    std::shared_ptr<std::atomic<bool>> cancel;
};

CURLcode AddExtraCa(CURL*, void* sslctx, void* path) {
    auto* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
    return X509_STORE_load_file(store, static_cast<const char*>(path)) == 1 ? CURLE_OK
                                                                            : CURLE_SSL_CACERT_BADFILE;
}

int Progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

void Append(std::unique_ptr<curl_slist, CurlFree>& list, const std::string& line) {
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (next == nullptr) throw Exception("out of memory building the mail headers");
    list.release();
    list.reset(next);
}

enum class Outcome { Sent, Cancelled, Failed };

// Runs one SMTP transaction; on failure `error` holds curl's text (never the password).
Outcome Run(const Transfer& t, std::string& error) {
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) {
        error = "the SMTP client could not be created";
        return Outcome::Failed;
    }
    CURL* c = curl.get();
    char errbuf[CURL_ERROR_SIZE] = {0};
    const MailMessage& m = *t.message;
    const std::string url = "smtp://" + t.server + ":" + std::to_string(t.port);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
    if (t.tls) {
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!t.extraCa.empty()) {
            curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, &AddExtraCa);
            curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, const_cast<char*>(t.extraCa.c_str()));
        }
    }
    if (!t.password.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, t.username.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, t.password.c_str());
    }
    const std::string from = "<" + m.From + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    std::unique_ptr<curl_slist, CurlFree> rcpt;
    for (const auto* list : {&m.To, &m.CC, &m.BCC})
        for (const auto& a : *list) Append(rcpt, "<" + a + ">");
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    std::unique_ptr<curl_slist, CurlFree> headers;
    Append(headers, "Date: " + RfcDate());
    Append(headers, "From: " + EncodedWords(m.From) + " <" + m.From + ">");
    Append(headers, "To: " + JoinAddresses(m.To));
    if (!m.CC.empty()) Append(headers, "Cc: " + JoinAddresses(m.CC));
    Append(headers, "Subject: " + EncodedWords(m.Subject));
    Append(headers, "X-Priority: 1");
    Append(headers, "X-MSMail-Priority: High");
    Append(headers, "Importance: High");
    Append(headers, "MIME-Version: 1.0");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, CurlFree> mime(curl_mime_init(c));
    curl_mimepart* body = curl_mime_addpart(mime.get());
    curl_mime_data(body, m.Body.data(), m.Body.size());
    curl_mime_type(body, "text/html; charset=UTF-8");
    curl_mime_encoder(body, "base64");
    for (const auto& a : m.Attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        if (!a->FilePath().empty()) {
            if (curl_mime_filedata(part, a->FilePath().c_str()) != CURLE_OK) {
                error = "the attachment file could not be read: " + a->FilePath();
                return Outcome::Failed;
            }
        } else {
            curl_mime_data(part, a->Bytes().data(), a->Bytes().size());
        }
        curl_mime_filename(part, a->Name().c_str());
        curl_mime_type(part, a->ContentType().c_str());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, t.cancel.get());

    CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) return Outcome::Sent;
    if (rc == CURLE_ABORTED_BY_CALLBACK) return Outcome::Cancelled;
    error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    if (!t.password.empty()) {
        // The server may echo what it was given; the password never leaves in an error.
        for (std::size_t p; (p = error.find(t.password)) != std::string::npos;)
            error.replace(p, t.password.size(), "***");
    }
    return Outcome::Failed;
}

}  // namespace

std::shared_ptr<Attachment> Attachment::FromBytes(std::string name, std::string bytes,
                                                  std::string contentType) {
    std::shared_ptr<Attachment> a(new Attachment());
    a->name_ = std::move(name);
    a->bytes_ = std::move(bytes);
    a->contentType_ = std::move(contentType);
    return a;
}

std::shared_ptr<Attachment> Attachment::FromFile(std::string path, std::string name,
                                                 std::string contentType) {
    std::shared_ptr<Attachment> a(new Attachment());
    a->name_ = name.empty() ? path.substr(path.find_last_of('/') + 1) : std::move(name);
    a->path_ = std::move(path);
    a->contentType_ = std::move(contentType);
    return a;
}

Email::~Email() {
    if (worker_.joinable()) worker_.join();
    Finalize();
}

void Email::CheckUsable() {
    if (IsDisposed()) throw ObjectDisposedException("Email");
}

const MailMessage* Email::GetMailMessage() {
    if (message_) return message_.get();
    if (!Tos || Tos->empty()) return nullptr;
    auto m = std::make_shared<MailMessage>();
    std::size_t pos = 0;
    for (;;) {
        std::size_t comma = Tos->find(',', pos);
        m->To.push_back(
            CheckedAddress(Tos->substr(pos, comma == std::string::npos ? std::string::npos : comma - pos)));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    for (const auto& a : CC) m->CC.push_back(CheckedAddress(a));
    for (const auto& a : BCC) m->BCC.push_back(CheckedAddress(a));
    m->From = CheckedAddress(Username.value_or(""));
    m->Subject = Subject.value_or("");
    if (HasLineBreak(m->Subject)) throw FormatException("The subject must not contain line breaks.");
    m->Body = Body.value_or("");
    for (const auto& a : Attachments) {
        if (!a) continue;
        if (HasLineBreak(a->Name()) || a->Name().find('"') != std::string::npos)
            throw FormatException("An attachment name must not contain line breaks or quotes.");
        m->Attachments.push_back(a);
    }
    message_ = std::move(m);
    return message_.get();
}

namespace {
Transfer MakeTransfer(const Email& e, std::shared_ptr<MailMessage> message,
                      std::shared_ptr<std::atomic<bool>> cancel) {
    Transfer t;
    t.server = e.SmtpServer.value_or("");
    if (t.server.empty() || t.server.find_first_of("/@?#\\ \r\n") != std::string::npos)
        throw ArgumentException("The SMTP host is not set or not a host name.", "SmtpServer");
    if (e.SmtpPort < 1 || e.SmtpPort > 65535)
        throw ArgumentOutOfRangeException("SmtpPort", std::to_string(e.SmtpPort));
    t.port = e.SmtpPort;
    t.tls = e.EnableSsl;
    t.username = e.Username.value_or("");
    t.password = e.Password.value_or("");
    if (!t.password.empty() && !t.tls)
        throw InvalidOperationException(
            "A password is only sent over TLS: EnableSsl is off, nothing was sent.");
    t.extraCa = e.ExtraCaFile;
    t.message = std::move(message);
    t.cancel = std::move(cancel);
    return t;
}
}  // namespace

void Email::Send() {
    CheckUsable();
    if (!GetMailMessage()) return;
    Transfer t = MakeTransfer(*this, message_, cancel_);
    std::string error;
    if (Run(t, error) != Outcome::Sent) throw Exception(error.empty() ? "the send was cancelled" : error);
    Dispose();
}

void Email::SendAsync(std::function<void(const std::string&)> callback) {
    CheckUsable();
    if (worker_.joinable()) throw InvalidOperationException("A send is already in progress.");
    if (!GetMailMessage()) return;
    Transfer t = MakeTransfer(*this, message_, cancel_);
    actionSendCompletedCallback_ = std::move(callback);
    worker_ = std::thread([this, t = std::move(t)] {
        std::string error;
        Outcome outcome = Run(t, error);
        const std::string userState = "true";
        if (actionSendCompletedCallback_) {
            std::string text;
            switch (outcome) {
                case Outcome::Cancelled:
                    text = "异步操作取消";
                    break;
                case Outcome::Failed:
                    text = "UserState:" + userState + ",Message:" + error;
                    break;
                case Outcome::Sent:
                    text = userState;
                    break;
            }
            try {
                actionSendCompletedCallback_(text);
            } catch (...) {
                // A failing callback cannot reach anyone from the worker; the object is still released.
            }
            Dispose();
        }
    });
}

void Email::Dispose(bool) {
    if (message_) {
        for (const auto& a : message_->Attachments)
            if (a) a->Dispose();
        message_.reset();
    }
    for (const auto& a : Attachments)
        if (a) a->Dispose();
}

}  // namespace RAZoro::Orbit::Tools::Models
