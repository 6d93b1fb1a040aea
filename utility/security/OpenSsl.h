#pragma once
// Shared OpenSSL plumbing of the security room: owned handles, the library context that carries the
// "legacy" provider next to "default" (DES and RC2 live there), and the error text of a failed call.
#include <openssl/evp.h>

#include <memory>
#include <string>

namespace RAZoro::Orbit::Tools::Security::OpenSsl {

struct CipherFree {
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MdFree {
    void operator()(EVP_MD* m) const { EVP_MD_free(m); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* m) const { EVP_MD_CTX_free(m); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER, CipherFree>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using MdPtr = std::unique_ptr<EVP_MD, MdFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// The context with "legacy" and "default" loaded, made once; CryptographicException when the legacy
// provider cannot be loaded.
OSSL_LIB_CTX* LegacyContext();

// Fetches a cipher by its OpenSSL name; `legacy` selects the legacy context. CryptographicException
// when it is not available.
CipherPtr FetchCipher(const char* name, bool legacy);
MdPtr FetchDigest(const char* name);

// `what` followed by OpenSSL's first queued error, the queue cleared.
std::string ErrorText(const std::string& what);
[[noreturn]] void Fail(const std::string& what);

}  // namespace RAZoro::Orbit::Tools::Security::OpenSsl
