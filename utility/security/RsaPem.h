#pragma once
// The numbers of one RSA key and their text forms: PEM with DER content (public keys as
// SubjectPublicKeyInfo, private keys as PKCS#1 or PKCS#8) and the XML key-value document; a private
// key given by n, e and d alone gets its factors and CRT values derived. The DER reader and writer
// are our own (their lax reading and error texts are what stored keys were made with), and what
// they write is standard DER that OpenSSL reads.
//
// PEM texts must end with their end line: a text with a line feed after it is refused with
// "PEM内容无效" (trim it first).
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "utility/systems/BigInteger.h"

namespace RAZoro::Orbit::Tools::Security {

enum class RsaKeyType : int32_t { XML = 0, PKCS1 = 1, PKCS8 = 2 };

// A pair of key texts; `auto [publicKey, privateKey] = key;` hands out both.
struct RsaKey {
    std::string PublicKey;
    std::string PrivateKey;
};

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

class RsaPem {
public:
    using Bytes = std::vector<uint8_t>;

    Bytes KeyModulus;
    Bytes KeyExponent;
    std::optional<Bytes> KeyD;  // absent for a public key
    Bytes ValP, ValQ, ValDp, ValDq, ValInverseQ;

    // AlgorithmIdentifier of rsaEncryption with a NULL parameter; INTEGER 0.
    static const Bytes SeqOid;
    static const Bytes Ver;
    static constexpr const char* XmlExp = R"(\s*<RSAKeyValue>([<>\/\+=\w\s]+)</RSAKeyValue>\s*)";
    static constexpr const char* XmlTagExp = R"(<(.+?)>\s*([^<]+?)\s*</)";

    // The numbers of an RSA key object; the private ones only when it has them and
    // `convertToPublic` is false.
    explicit RsaPem(const EVP_PKEY* rsa, bool convertToPublic = false);
    RsaPem(Bytes modulus, Bytes exponent, Bytes d, Bytes p, Bytes q, Bytes dp, Bytes dq, Bytes inverseQ);
    // With d, the factors and CRT values are derived; Exception "推算RSA.P超时" when no factor is
    // found (at once when e × d − 1 is not positive and even, else after a bounded search or 3 s).
    RsaPem(Bytes modulus, Bytes exponent, std::optional<Bytes> dOrNull);

    int KeySize() const { return static_cast<int>(KeyModulus.size() * 8); }
    bool HasPrivate() const { return KeyD.has_value(); }

    // A new key object with these numbers; CryptographicException when OpenSSL refuses them.
    PkeyPtr GetRSA() const;
    std::string ToPEM(bool convertToPublic, bool usePKCS8) const;
    // Exception with one of "PEM内容无效", "PEM未能提取到数据", "PEM未知版本", "PEM版本无效",
    // "pem需要BEGIN END标头"; ArgumentOutOfRangeException for DER that ends early.
    static RsaPem FromPEM(const std::string& pem);
    std::string ToXML(bool convertToPublic) const;
    // Exception "XML内容不符合要求" or "XML公钥丢失"; FormatException for a value that is not Base64.
    static RsaPem FromXML(const std::string& xml);

    static BigInteger BigX(const Bytes& bigb) { return BigInteger::FromBytesBigEndian(bigb); }
    static Bytes BigB(const BigInteger& bigx) { return bigx.ToBytesBigEndian(); }

private:
    RsaPem() = default;
};

}  // namespace RAZoro::Orbit::Tools::Security
