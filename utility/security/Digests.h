#pragma once
// MD5, SHA-256 and SHA-512 as hash objects beside the CRCs, computed by OpenSSL.
#include <cstdint>
#include <span>
#include <vector>

#include "utility/security/HashAlgorithm.h"
#include "utility/security/OpenSsl.h"

namespace RAZoro::Orbit::Tools::Security {

// A hash object over one OpenSSL digest.
class EvpHashAlgorithm : public HashAlgorithm {
public:
    int HashSize() const override;
    void HashCore(std::span<const uint8_t> array, int64_t ibStart, int64_t cbSize) override;
    std::vector<uint8_t> HashFinal() override;
    void Initialize() override;

    // One-call digest of a byte range.
    static std::vector<uint8_t> Compute(const char* name, std::span<const uint8_t> data);

protected:
    explicit EvpHashAlgorithm(const char* name);

private:
    OpenSsl::MdPtr md_;
    OpenSsl::MdCtxPtr ctx_;
};

// MD5 is broken for collision resistance; it stays for the digests stored files and peers compare.
class Md5 final : public EvpHashAlgorithm {
public:
    Md5() : EvpHashAlgorithm("MD5") {}
    static std::vector<uint8_t> Compute(std::span<const uint8_t> data) {
        return EvpHashAlgorithm::Compute("MD5", data);
    }
};

class Sha256 final : public EvpHashAlgorithm {
public:
    Sha256() : EvpHashAlgorithm("SHA256") {}
    static std::vector<uint8_t> Compute(std::span<const uint8_t> data) {
        return EvpHashAlgorithm::Compute("SHA256", data);
    }
};

class Sha512 final : public EvpHashAlgorithm {
public:
    Sha512() : EvpHashAlgorithm("SHA512") {}
    static std::vector<uint8_t> Compute(std::span<const uint8_t> data) {
        return EvpHashAlgorithm::Compute("SHA512", data);
    }
};

}  // namespace RAZoro::Orbit::Tools::Security
