/*
 * Wraps one OpenSSL digest, fetched by name, behind the hash object calls. The constructor leaves
 * the context started, HashCore feeds it, and HashFinal takes the value and starts it again, so an
 * object is ready for a new message without a call to Initialize. The static Compute needs no
 * object and shares no state with one.
 */
#include "utility/security/Digests.h"

namespace RAZoro::Orbit::Tools::Security {

EvpHashAlgorithm::EvpHashAlgorithm(const char* name)
    : md_(OpenSsl::FetchDigest(name)), ctx_(EVP_MD_CTX_new()) {
    if (!ctx_) OpenSsl::Fail("Could not create a digest context");
    Initialize();
}

int EvpHashAlgorithm::HashSize() const {
    // OpenSSL counts bytes, HashSize bits: 32 * 8 = 256 for SHA-256.
    return EVP_MD_get_size(md_.get()) * 8;
}

void EvpHashAlgorithm::Initialize() {
    if (EVP_DigestInit_ex2(ctx_.get(), md_.get(), nullptr) != 1) OpenSsl::Fail("Could not start the digest");
}

void EvpHashAlgorithm::HashCore(std::span<const uint8_t> array, int64_t ibStart, int64_t cbSize) {
    const auto slice = Slice(array, ibStart, cbSize);
    if (!slice.empty() && EVP_DigestUpdate(ctx_.get(), slice.data(), slice.size()) != 1)
        OpenSsl::Fail("The digest failed");
}

std::vector<uint8_t> EvpHashAlgorithm::HashFinal() {
    std::vector<uint8_t> out(static_cast<std::size_t>(EVP_MD_get_size(md_.get())));
    unsigned int n = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), out.data(), &n) != 1) OpenSsl::Fail("The digest failed");
    out.resize(n);
    // A finished EVP context takes no more data until it is initialised again.
    Initialize();
    return out;
}

std::vector<uint8_t> EvpHashAlgorithm::Compute(const char* name, std::span<const uint8_t> data) {
    const OpenSsl::MdPtr md = OpenSsl::FetchDigest(name);
    std::vector<uint8_t> out(static_cast<std::size_t>(EVP_MD_get_size(md.get())));
    unsigned int n = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &n, md.get(), nullptr) != 1)
        OpenSsl::Fail("The digest failed");
    out.resize(n);
    return out;
}

}  // namespace RAZoro::Orbit::Tools::Security
