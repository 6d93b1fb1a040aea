/*
 * Holds the trust settings of the process in one object behind a mutex and turns certificate
 * findings into text or a verdict. The getters return copies made under the lock, so a transfer
 * loads the CA file or runs the check after the lock is released. A change therefore reaches later
 * handshakes, while one already holding a copy finishes with it.
 */
#include "engine/net/Certificates.h"

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <fstream>
#include <mutex>

namespace engine::net {

namespace {
struct Trust {
    std::mutex mutex;  // read by transfers on any thread
    std::string extraCaFile;
    TrustSettings::ServerCertificateCheck check;
};
// Built on the first call, so the settings can be used even while other statics are still being
// initialised.
Trust& trust() {
    static Trust t;
    return t;
}
}  // namespace

std::string describeCertificateErrors(unsigned errors) {
    static const std::pair<unsigned, const char*> names[] = {
        {CertificateNotAvailable, "CertificateNotAvailable"},
        {CertificateNameMismatch, "CertificateNameMismatch"},
        {CertificateChainErrors, "CertificateChainErrors"},
    };
    std::string out;
    // Flags come out in table order: errors 6 gives "CertificateNameMismatch,
    // CertificateChainErrors".
    for (auto& [flag, name] : names)
        if (errors & flag) out += (out.empty() ? "" : ", ") + std::string(name);
    return out.empty() ? "None" : out;
}

bool runCertificateHandler(CertificateHandler& handler, const CertificateCheck& check) {
    // Stored before the call because standardErrors() and standardCheck() read it from inside
    // ValidateCertificate.
    handler.check_ = check;
    try {
        return handler.ValidateCertificate(check.certificate);
    } catch (...) {
        // The caller sits below OpenSSL's C code, which an exception must not unwind through.
        return false;
    }
}

void TrustSettings::setExtraCaFile(std::string path) {
    std::lock_guard lock(trust().mutex);
    trust().extraCaFile = std::move(path);
}

std::string TrustSettings::extraCaFile() {
    std::lock_guard lock(trust().mutex);
    return trust().extraCaFile;
}

bool TrustSettings::checkCaFile(const std::string& path, std::string& why) {
    if (!std::ifstream(path, std::ios::binary)) {
        why = "cannot read " + path;
        return false;
    }
    X509_STORE* store = X509_STORE_new();
    bool ok = store && X509_STORE_load_file(store, path.c_str()) == 1;
    if (ok) {
        STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
        ok = objects && sk_X509_OBJECT_num(objects) > 0;
    }
    X509_STORE_free(store);
    // A failed load leaves entries in this thread's OpenSSL error queue, where a later TLS call
    // could take them for its own.
    ERR_clear_error();
    if (!ok) why = path + " holds no certificate in PEM";
    return ok;
}

void TrustSettings::setServerCertificateCheck(ServerCertificateCheck check) {
    std::lock_guard lock(trust().mutex);
    trust().check = std::move(check);
}

TrustSettings::ServerCertificateCheck TrustSettings::serverCertificateCheck() {
    std::lock_guard lock(trust().mutex);
    return trust().check;
}

void TrustSettings::reset() {
    std::lock_guard lock(trust().mutex);
    trust().extraCaFile.clear();
    trust().check = {};
}

}  // namespace engine::net
