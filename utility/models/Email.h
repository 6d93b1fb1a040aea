#pragma once
// One outgoing e-mail: settings, the message built from them, and sending over SMTP (libcurl) at
// once or on a worker with a completion callback. TLS is STARTTLS and required when EnableSsl is
// set; the server's certificate and name are always checked (system trust store, plus ExtraCaFile
// when set). A password is never sent without TLS, and never appears in an error.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "utility/systems/Disposable.h"

namespace RAZoro::Orbit::Tools::Models {

// A file attached to a message: bytes in memory or a file path, with the name the message shows.
class Attachment final : public Systems::Disposable {
public:
    using Systems::Disposable::Dispose;
    static std::shared_ptr<Attachment> FromBytes(std::string name, std::string bytes,
                                                 std::string contentType = "application/octet-stream");
    static std::shared_ptr<Attachment> FromFile(std::string path, std::string name = {},
                                                std::string contentType = "application/octet-stream");
    ~Attachment() override { Finalize(); }

    const std::string& Name() const { return name_; }
    const std::string& ContentType() const { return contentType_; }
    const std::string& FilePath() const { return path_; }
    const std::string& Bytes() const { return bytes_; }

protected:
    void Dispose(bool) override {
        bytes_.clear();
        bytes_.shrink_to_fit();
    }

private:
    Attachment() = default;
    std::string name_, contentType_, path_, bytes_;
};

// The built message: fixed once built.
struct MailMessage {
    std::string From;  // address and display name
    std::vector<std::string> To, CC, BCC;
    std::string Subject, Body;  // UTF-8; the body is HTML
    std::vector<std::shared_ptr<Attachment>> Attachments;
};

class Email final : public Systems::Disposable {
public:
    using Systems::Disposable::Dispose;
    Email() = default;
    ~Email() override;

    std::optional<std::string> Username;
    std::optional<std::string> Password;
    std::optional<std::string> SmtpServer;
    int SmtpPort = 25;
    bool EnableSsl = true;
    std::optional<std::string> Subject;
    std::optional<std::string> Body;
    std::optional<std::string> Tos;  // comma-separated
    std::vector<std::string> CC;
    std::vector<std::string> BCC;
    std::vector<std::shared_ptr<Attachment>> Attachments;
    // A PEM file of certificate authorities trusted besides the system's.
    std::string ExtraCaFile;

    // The built message, building it first; none without To recipients. FormatException for a
    // malformed address (an empty piece of Tos too), or CR/LF in the subject or an attachment name.
    const MailMessage* GetMailMessage();
    // The same: builds (once) and returns the message, despite the name.
    const MailMessage* GetClient() { return GetMailMessage(); }

    // Sends and waits, then disposes. Nothing happens without To recipients. A failure raises
    // Exception with the server's or transport's text, and the object stays undisposed.
    // InvalidOperationException for a password without EnableSsl; ObjectDisposedException after
    // disposal.
    void Send();
    // Sends on a worker; the callback gets "true", "UserState:true,Message:<error>" or "异步操作取消"
    // exactly once, then the object is disposed. Building errors raise here, before any sending.
    void SendAsync(std::function<void(const std::string&)> callback);
    // Asks a background send to stop; its callback then gets "异步操作取消".
    void SendAsyncCancel() { cancel_->store(true); }

protected:
    void Dispose(bool disposing) override;

private:
    void CheckUsable();
    std::shared_ptr<MailMessage> message_;
    std::function<void(const std::string&)> actionSendCompletedCallback_;
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
    std::thread worker_;
};

}  // namespace RAZoro::Orbit::Tools::Models
