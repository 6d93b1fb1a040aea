#pragma once
// Trust and certificate policy of every web request of the process. The server certificate is always
// verified (chain of trust to a trusted authority and the host name of the request); nothing here
// switches that off. Checks and handlers may only refuse more.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine::net {

// What the standard validation found wrong with a server certificate (bit flags).
enum CertificateErrors : unsigned {
    CertificateOk = 0,
    CertificateNotAvailable = 1,
    CertificateNameMismatch = 2,
    CertificateChainErrors = 4,
};
// The flags by name, joined by ", "; "None" when there are none.
std::string describeCertificateErrors(unsigned errors);

// One server certificate as the standard validation saw it.
struct CertificateCheck {
    std::string host;
    unsigned errors = CertificateOk;
    // The first failure as the TLS library words it; empty when there is none.
    std::string detail;
    // DER bytes of the server's own certificate; empty when it sent none.
    std::vector<uint8_t> certificate;
};

// Per-request check of a web request (WebRequest::certificateHandler). Called during the handshake on
// the main thread; a certificate that failed the standard validation is refused whatever it answers.
class CertificateHandler {
public:
    virtual ~CertificateHandler() = default;
    virtual bool ValidateCertificate(const std::vector<uint8_t>& certificateData) = 0;

    // The standard validation of the certificate being checked: valid inside ValidateCertificate.
    unsigned standardErrors() const { return check_.errors; }
    const CertificateCheck& standardCheck() const { return check_; }

private:
    friend bool runCertificateHandler(CertificateHandler& handler, const CertificateCheck& check);
    CertificateCheck check_;
};
// Runs the handler on one check (the engine's way in; exceptions count as a refusal).
bool runCertificateHandler(CertificateHandler& handler, const CertificateCheck& check);

class TrustSettings {
public:
    // A PEM file of further trusted authorities, added to the system's trust store for every new
    // connection. Empty: the system's store alone.
    static void setExtraCaFile(std::string path);
    static std::string extraCaFile();
    // Whether the file holds at least one certificate in PEM; `why` says what is wrong otherwise.
    static bool checkCaFile(const std::string& path, std::string& why);

    // The process-wide check of the plain requests (HttpRequest): sees every server certificate with
    // the standard validation's findings and may refuse it. It may run on any thread.
    using ServerCertificateCheck = std::function<bool(const CertificateCheck&)>;
    static void setServerCertificateCheck(ServerCertificateCheck check);
    static ServerCertificateCheck serverCertificateCheck();

    // Back to the system's store and no process-wide check.
    static void reset();
};

}  // namespace engine::net
