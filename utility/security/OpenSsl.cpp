/*
 * Fetches ciphers and digests from OpenSSL and turns failures into CryptographicException. Digests
 * come from the default library context, while a cipher can come from a separate one that is built
 * on first use. If that build fails, its error text is kept and thrown again on later requests,
 * with no second try.
 */
#include "utility/security/OpenSsl.h"

#include <openssl/err.h>
#include <openssl/provider.h>

#include <mutex>

#include "utility/security/CryptographicException.h"

namespace RAZoro::Orbit::Tools::Security::OpenSsl {

namespace {

struct Legacy {
    OSSL_LIB_CTX* ctx = nullptr;
    std::string error;
};

const Legacy& legacy() {
    // Lives for the process: ciphers fetched from it may be in use until exit.
    static const Legacy made = [] {
        Legacy l;
        l.ctx = OSSL_LIB_CTX_new();
        if (!l.ctx) {
            l.error = ErrorText("Could not create the OpenSSL library context");
            return l;
        }
        // Once a provider is loaded explicitly, OpenSSL no longer loads "default" into that
        // context by itself, so it is loaded by hand below.
        if (!OSSL_PROVIDER_load(l.ctx, "legacy")) {
            l.error = ErrorText("The OpenSSL \"legacy\" provider is not available; DES and RC2 need it");
            OSSL_LIB_CTX_free(l.ctx);
            l.ctx = nullptr;
            return l;
        }
        if (!OSSL_PROVIDER_load(l.ctx, "default")) {
            l.error = ErrorText("The OpenSSL \"default\" provider is not available");
            OSSL_LIB_CTX_free(l.ctx);
            l.ctx = nullptr;
        }
        return l;
    }();
    return made;
}

}  // namespace

OSSL_LIB_CTX* LegacyContext() {
    const Legacy& l = legacy();
    if (!l.ctx) throw CryptographicException(l.error);
    return l.ctx;
}

CipherPtr FetchCipher(const char* name, bool legacyCtx) {
    // A null context selects OpenSSL's default one.
    CipherPtr c(EVP_CIPHER_fetch(legacyCtx ? LegacyContext() : nullptr, name, nullptr));
    if (!c) Fail(std::string("The cipher ") + name + " is not available");
    return c;
}

MdPtr FetchDigest(const char* name) {
    MdPtr m(EVP_MD_fetch(nullptr, name, nullptr));
    if (!m) Fail(std::string("The digest ") + name + " is not available");
    return m;
}

std::string ErrorText(const std::string& what) {
    const unsigned long code = ERR_get_error();
    // The first error is already taken; dropping the rest keeps a later failure from reporting a
    // stale one.
    ERR_clear_error();
    if (code == 0) return what + ".";
    char buf[256];
    ERR_error_string_n(code, buf, sizeof buf);
    return what + ": " + buf;
}

void Fail(const std::string& what) {
    throw CryptographicException(ErrorText(what));
}

}  // namespace RAZoro::Orbit::Tools::Security::OpenSsl
