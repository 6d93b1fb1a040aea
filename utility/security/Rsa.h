#pragma once
// RSA over an owned OpenSSL key: key texts in PEM or XML, encryption of data longer than one block by
// splitting, decryption that reports failure as an absent result, signatures with a named digest;
// and RsaCrypt, one-call functions over key texts and Base64.
//
// Kept for the peers that speak them, and weak: PKCS#1 v1.5 encryption padding (no OAEP; open to
// padding-oracle attacks where decryption failures are observable), split blocks that nothing binds
// together, 1024-bit default keys, MD5 as the default signature digest; generated pairs stay in
// memory, private key included, for the life of the process.
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "utility/security/RsaPem.h"

namespace RAZoro::Orbit::Tools::Security {

enum class HashAlgo : uint8_t { MD5 = 0, SHA1 = 1, SHA256 = 2, SHA384 = 3, SHA512 = 4 };
// "MD5", "SHA1", ...; a value outside the list as its decimal text (which no key knows).
std::string HashAlgoName(HashAlgo algo);

class RSA {
public:
    using Bytes = std::vector<uint8_t>;
    using ByteSpan = std::span<const uint8_t>;

    // A fresh key of `keySize` bits.
    explicit RSA(int keySize);
    // XML key text when it begins with "<" exactly, else PEM (RsaPem's errors pass on).
    explicit RSA(const std::string& key);
    explicit RSA(const RsaPem& pem);

    const EVP_PKEY* RSAObject() const { return key_.get(); }
    int KeySize() const;
    bool HasPrivate() const;

    std::string ToXML(bool convertToPublic = false) const;
    std::string ToPEM_PKCS1(bool convertToPublic = false) const;
    std::string ToPEM_PKCS8(bool convertToPublic = false) const;
    RsaPem ToPEM(bool convertToPublic = false) const;

    // Pieces of KeySize / 8 − 11 bytes, each enciphered to KeySize / 8 bytes (PKCS#1 v1.5).
    Bytes Encrypt(ByteSpan data) const;
    // Base64 of Encrypt of the UTF-8 bytes.
    std::string Encrypt(const std::string& str) const;
    // Pieces of KeySize / 8 bytes; nullopt when any piece fails.
    std::optional<Bytes> DecryptOrNull(ByteSpan data) const;
    // nullopt for "", text that is not Base64, or a failed decryption.
    std::optional<std::string> DecryptOrNull(const std::string& str) const;

    // PKCS#1 v1.5 signature with the digest named `hash`; CryptographicException for a public-only
    // key or an unknown digest.
    Bytes Sign(const std::string& hash, ByteSpan data) const;
    std::string Sign(const std::string& hash, const std::string& str) const;
    // False when the signature does not match and on any failure.
    bool Verify(const std::string& hash, ByteSpan sgin, ByteSpan data) const;
    // `sgin` is Base64 (false when it is not), `str` hashed as UTF-8.
    bool Verify(const std::string& hash, const std::string& sgin, const std::string& str) const;

private:
    PkeyPtr key_;
};

class RsaCrypt {
public:
    using Bytes = std::vector<uint8_t>;
    using ByteSpan = std::span<const uint8_t>;

    // The key pair of this type and length, made on the first call for them and kept for the
    // process. ArgumentOutOfRangeException ("type") for a type outside the enumeration.
    static RsaKey GenerateRsaKeys(RsaKeyType type = RsaKeyType::PKCS8, int length = 1024);

    static std::string RSAEncrypt(const std::string& value, const std::string& publicKey);
    static std::string RSAEncrypt(ByteSpan data, const std::string& publicKey);
    // The UTF-8 text, or nullopt on failure.
    static std::optional<std::string> RSADecrypt(const std::string& value, const std::string& privateKey);
    // The plain bytes read as UTF-16LE text (unlike the UTF-8 text forms: bytes enciphered from UTF-8
    // text do not come back as that text), or nullopt on failure.
    static std::optional<std::string> RSADecrypt(ByteSpan data, const std::string& privateKey);
    // With the first generated pair; InvalidOperationException when none was generated.
    static std::string RSAEncrypt(const std::string& value);
    static std::string RSAEncrypt(ByteSpan data);
    static std::optional<std::string> RSADecrypt(const std::string& value);
    static std::optional<std::string> RSADecrypt(ByteSpan data);

    // MD5 of the UTF-8 bytes, or of a stream from its position to its end; as bytes or Base64.
    static Bytes GetHashBytes(const std::string& value);
    static std::string GetHashString(const std::string& value);
    static Bytes GetHashBytes(std::istream& file);
    static std::string GetHashString(std::istream& file);

    static Bytes SignatureBytes(ByteSpan data, const std::string& privateKey, HashAlgo halg = HashAlgo::MD5);
    static std::string SignatureString(ByteSpan data, const std::string& privateKey);
    static std::string SignatureString(const std::string& value, const std::string& privateKey,
                                       HashAlgo halg = HashAlgo::MD5);
    // The UTF-32LE bytes of the Base64 text SignatureString(value, ...), not the raw signature: what
    // the peers compare, easy to misuse as a signature.
    static Bytes SignatureBytes(const std::string& value, const std::string& privateKey,
                                HashAlgo halg = HashAlgo::MD5);

    static bool SignatureDeformatter(ByteSpan data, const std::string& publicKey, ByteSpan sign,
                                     HashAlgo halg = HashAlgo::MD5);
    // `sign` is Base64: FormatException when it is not.
    static bool SignatureDeformatter(ByteSpan data, const std::string& publicKey, const std::string& sign,
                                     HashAlgo halg = HashAlgo::MD5);
    // `value` is Base64 data: FormatException when it is not.
    static bool SignatureDeformatter(const std::string& value, const std::string& publicKey, ByteSpan sign,
                                     HashAlgo halg = HashAlgo::MD5);
    // `sign` is Base64 (false when it is not), `value` hashed as UTF-8.
    static bool SignatureDeformatter(const std::string& value, const std::string& publicKey,
                                     const std::string& sign, HashAlgo halg = HashAlgo::MD5);
};

}  // namespace RAZoro::Orbit::Tools::Security
