/*
 * Encrypts, decrypts, signs and verifies with RSA through OpenSSL's EVP calls, with string forms
 * that carry the binary side as Base64. An RSA object owns one key, generated or read from XML or
 * PEM, and the RsaCrypt functions build a short-lived one from key text. Generated pairs stay in a
 * mutex-guarded, process-wide cache; the forms without a key use the first pair stored there, so
 * GenerateRsaKeys must run before them. Once the key is loaded, a failed encryption or signing
 * throws, a failed decryption gives nullopt and a failed verification gives false.
 */
#include "utility/security/Rsa.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/rsa.h>

#include <map>
#include <mutex>
#include <utility>

#include "utility/security/Base64.h"
#include "utility/security/CryptographicException.h"
#include "utility/security/Digests.h"
#include "utility/security/OpenSsl.h"
#include "utility/strings/Errors.h"
#include "utility/strings/Utf.h"

namespace RAZoro::Orbit::Tools::Security {

namespace {

using Bytes = RSA::Bytes;
using CtxPtr = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

std::span<const uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

CtxPtr contextOf(const EVP_PKEY* key) {
    // The const is cast away because OpenSSL takes a plain pointer here. The deleter is a function
    // pointer, so it has to be passed along with the context.
    CtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, const_cast<EVP_PKEY*>(key), nullptr), EVP_PKEY_CTX_free);
    if (!ctx) OpenSsl::Fail("Could not use the RSA key");
    return ctx;
}

// One PKCS#1 v1.5 block; nullopt on failure.
std::optional<Bytes> crypt(const EVP_PKEY* key, std::span<const uint8_t> in, bool encrypt) {
    CtxPtr ctx = contextOf(key);
    if ((encrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return std::nullopt;
    if (!encrypt) {
        // Newer OpenSSL answers a bad padding with random bytes; the callers need the failure.
        unsigned int implicit = 0;
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_uint("implicit-rejection", &implicit),
                                     OSSL_PARAM_construct_end()};
        // The result is not checked, so decryption goes on where OpenSSL does not know this
        // parameter. The array points at `implicit`, which must still be alive here.
        EVP_PKEY_CTX_set_params(ctx.get(), params);
    }
    std::size_t n = 0;
    const auto run = encrypt ? EVP_PKEY_encrypt : EVP_PKEY_decrypt;
    // With a null output the call only reports the space needed. For decryption that is an upper
    // bound; the second call sets the real length, to which the vector is then cut.
    if (run(ctx.get(), nullptr, &n, in.data(), in.size()) != 1) return std::nullopt;
    Bytes out(n);
    if (run(ctx.get(), out.data(), &n, in.data(), in.size()) != 1) return std::nullopt;
    out.resize(n);
    return out;
}

// The holder owns the fetched digest and must outlive every use of the returned pointer.
const EVP_MD* digestNamed(const std::string& hash, OpenSsl::MdPtr& holder) {
    holder.reset(EVP_MD_fetch(nullptr, hash.c_str(), nullptr));
    if (!holder) OpenSsl::Fail("The digest \"" + hash + "\" is not known");
    return holder.get();
}

std::string utf8(const Bytes& b) {
    // The bytes pass through UTF-16 and back instead of being copied, so the converters decide
    // what becomes of bytes that are not valid UTF-8.
    return Strings::Utf16ToUtf8(
        Strings::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
}

Bytes decodeOrThrow(const std::string& text) {
    const auto bytes = Base64::Decode(text);
    if (!bytes) throw FormatException("The input is not a valid Base-64 string.");
    return Bytes(bytes->begin(), bytes->end());
}

// Pairs are keyed by format and length, so XML and PKCS8 at the same length are two unrelated
// keys. `first` is set once and never replaced, whatever is generated later.
struct Cache {
    std::mutex lock;
    std::map<std::pair<RsaKeyType, int>, RsaKey> pairs;
    std::optional<RsaKey> first;
};

Cache& cache() {
    static Cache c;
    return c;
}

// Returns a copy made under the lock. After generating a 1024-bit and then a 2048-bit pair, this
// still gives the 1024-bit one.
RsaKey firstPair() {
    std::lock_guard guard(cache().lock);
    if (!cache().first) throw InvalidOperationException("No RSA key pair was generated yet.");
    return *cache().first;
}

}  // namespace

std::string HashAlgoName(HashAlgo algo) {
    switch (algo) {
        case HashAlgo::MD5:
            return "MD5";
        case HashAlgo::SHA1:
            return "SHA1";
        case HashAlgo::SHA256:
            return "SHA256";
        case HashAlgo::SHA384:
            return "SHA384";
        case HashAlgo::SHA512:
            return "SHA512";
    }
    // A value outside the cases above becomes its number, which digestNamed then looks up as a
    // digest name.
    return std::to_string(static_cast<int>(algo));
}

// --- RSA ------------------------------------------------------------------------------------------------

RSA::RSA(int keySize) : key_(EVP_RSA_gen(static_cast<unsigned int>(keySize < 0 ? 0 : keySize))) {
    // OpenSSL refuses very small sizes, so a negative one, passed on as 0, ends here, and the
    // message shows the size that was asked for.
    if (!key_) OpenSsl::Fail("Could not generate an RSA key of " + std::to_string(keySize) + " bits");
}

// Only a "<" as the very first character selects XML. Other text, including an empty one or XML
// after a space, goes to the PEM reader.
RSA::RSA(const std::string& key)
    : RSA(!key.empty() && key[0] == '<' ? RsaPem::FromXML(key) : RsaPem::FromPEM(key)) {}

RSA::RSA(const RsaPem& pem) : key_(pem.GetRSA()) {}

int RSA::KeySize() const {
    return EVP_PKEY_get_bits(key_.get());
}

bool RSA::HasPrivate() const {
    // Asks for the private exponent, which a public key lacks. OpenSSL allocates the number, so it
    // is freed here, and wiped first because it is the secret part; freeing null does nothing.
    BIGNUM* d = nullptr;
    const bool has = EVP_PKEY_get_bn_param(key_.get(), OSSL_PKEY_PARAM_RSA_D, &d) == 1 && d;
    BN_clear_free(d);
    return has;
}

std::string RSA::ToXML(bool convertToPublic) const {
    return RsaPem(key_.get(), convertToPublic).ToXML(convertToPublic);
}
std::string RSA::ToPEM_PKCS1(bool convertToPublic) const {
    return RsaPem(key_.get(), false).ToPEM(convertToPublic, false);
}
std::string RSA::ToPEM_PKCS8(bool convertToPublic) const {
    return RsaPem(key_.get(), false).ToPEM(convertToPublic, true);
}
RsaPem RSA::ToPEM(bool convertToPublic) const {
    return RsaPem(key_.get(), convertToPublic);
}

Bytes RSA::Encrypt(ByteSpan data) const {
    // PKCS#1 v1.5 padding takes at least 11 bytes of a block. A 2048-bit key carries 256 - 11 =
    // 245 bytes, so 500 bytes are split into 245, 245 and 10 and come out as three blocks of 256.
    const auto limit = static_cast<std::size_t>(KeySize() / 8 - 11);
    Bytes out;
    std::size_t at = 0;
    // The body runs once even for empty data, which gives one block of padding instead of an empty
    // result.
    do {
        const std::size_t n = std::min(limit, data.size() - at);
        const auto block = crypt(key_.get(), data.subspan(at, n), true);
        if (!block) OpenSsl::Fail("RSA encryption failed");
        out.insert(out.end(), block->begin(), block->end());
        at += n;
    } while (at < data.size());
    return out;
}

std::string RSA::Encrypt(const std::string& str) const {
    return Base64::Encode(Encrypt(bytesOf(str)));
}

std::optional<Bytes> RSA::DecryptOrNull(ByteSpan data) const {
    // Cipher blocks are as long as the key, not as the plain pieces: 768 bytes under a 2048-bit
    // key are three blocks of 256.
    const auto block = static_cast<std::size_t>(KeySize() / 8);
    Bytes out;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(block, data.size() - at);
        const auto plain = crypt(key_.get(), data.subspan(at, n), false);
        // One bad block discards what was already decrypted, so a caller never gets part of a
        // message.
        if (!plain) return std::nullopt;
        out.insert(out.end(), plain->begin(), plain->end());
        at += n;
    } while (at < data.size());
    return out;
}

std::optional<std::string> RSA::DecryptOrNull(const std::string& str) const {
    // Empty text, text that is not Base64 and blocks that do not decrypt all give the same
    // nullopt.
    if (str.empty()) return std::nullopt;
    const auto data = Base64::Decode(str);
    if (!data) return std::nullopt;
    const auto plain = DecryptOrNull(bytesOf(*data));
    if (!plain) return std::nullopt;
    return utf8(*plain);
}

Bytes RSA::Sign(const std::string& hash, ByteSpan data) const {
    OpenSsl::MdPtr md;
    const EVP_MD* digest = digestNamed(hash, md);
    OpenSsl::MdCtxPtr ctx(EVP_MD_CTX_new());
    std::size_t n = 0;
    // No padding is set, so OpenSSL's default for an RSA key applies, PKCS#1 v1.5. The null output
    // in the second call only asks for the signature's size.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, digest, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &n, data.data(), data.size()) != 1)
        OpenSsl::Fail("RSA signing failed");
    Bytes out(n);
    if (EVP_DigestSign(ctx.get(), out.data(), &n, data.data(), data.size()) != 1)
        OpenSsl::Fail("RSA signing failed");
    out.resize(n);
    return out;
}

std::string RSA::Sign(const std::string& hash, const std::string& str) const {
    return Base64::Encode(Sign(hash, bytesOf(str)));
}

bool RSA::Verify(const std::string& hash, ByteSpan sgin, ByteSpan data) const {
    try {
        OpenSsl::MdPtr md;
        // An unknown digest name throws here and ends as false in the handler below, whereas Sign
        // lets the same exception out.
        const EVP_MD* digest = digestNamed(hash, md);
        OpenSsl::MdCtxPtr ctx(EVP_MD_CTX_new());
        const bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, digest, nullptr, key_.get()) == 1 &&
                        EVP_DigestVerify(ctx.get(), sgin.data(), sgin.size(), data.data(), data.size()) == 1;
        // A mismatch can leave entries in OpenSSL's error queue, which ErrorText would otherwise
        // report for some later, unrelated failure.
        ERR_clear_error();
        return ok;
    } catch (const std::exception&) {
        return false;
    }
}

bool RSA::Verify(const std::string& hash, const std::string& sgin, const std::string& str) const {
    // A signature that is not Base64 counts as a failed check, not as an error.
    const auto sign = Base64::Decode(sgin);
    return sign && Verify(hash, bytesOf(*sign), bytesOf(str));
}

// --- RsaCrypt -------------------------------------------------------------------------------------------

RsaKey RsaCrypt::GenerateRsaKeys(RsaKeyType type, int length) {
    // Checked before the cache and the key generation, so the switch below meets only the three
    // known types.
    if (type != RsaKeyType::XML && type != RsaKeyType::PKCS1 && type != RsaKeyType::PKCS8)
        throw ArgumentOutOfRangeException("type", std::to_string(static_cast<int>(type)));
    {
        std::lock_guard guard(cache().lock);
        const auto it = cache().pairs.find({type, length});
        if (it != cache().pairs.end()) return it->second;
    }
    // Generated without the lock, because it is slow and would hold up other callers of the cache.
    // Two threads may therefore both generate a pair for the same type and length.
    const RSA rsa(length);
    RsaKey pair;
    switch (type) {
        case RsaKeyType::XML:
            pair = {rsa.ToXML(true), rsa.ToXML(false)};
            break;
        case RsaKeyType::PKCS1:
            pair = {rsa.ToPEM_PKCS1(true), rsa.ToPEM_PKCS1(false)};
            break;
        case RsaKeyType::PKCS8:
            pair = {rsa.ToPEM_PKCS8(true), rsa.ToPEM_PKCS8(false)};
            break;
    }
    std::lock_guard guard(cache().lock);
    // A concurrent first call may have won: keep the pair already handed out.
    const auto [it, added] = cache().pairs.emplace(std::pair{type, length}, pair);
    // emplace leaves an existing entry alone, so the map's pair is used from here on and a losing
    // thread's own pair is dropped.
    if (!cache().first) cache().first = it->second;
    return it->second;
}

std::string RsaCrypt::RSAEncrypt(const std::string& value, const std::string& publicKey) {
    return RSA(publicKey).Encrypt(value);
}
std::string RsaCrypt::RSAEncrypt(ByteSpan data, const std::string& publicKey) {
    return Base64::Encode(RSA(publicKey).Encrypt(data));
}
std::optional<std::string> RsaCrypt::RSADecrypt(const std::string& value, const std::string& privateKey) {
    return RSA(privateKey).DecryptOrNull(value);
}
std::optional<std::string> RsaCrypt::RSADecrypt(ByteSpan data, const std::string& privateKey) {
    const auto plain = RSA(privateKey).DecryptOrNull(data);
    if (!plain) return std::nullopt;
    // The byte form reads the plain bytes as UTF-16, the string form as UTF-8. A text from the
    // string RSAEncrypt must therefore come back through the string RSADecrypt.
    return Strings::DecodeUtf16Bytes(
        std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
}
std::string RsaCrypt::RSAEncrypt(const std::string& value) {
    return RSAEncrypt(value, firstPair().PublicKey);
}
std::string RsaCrypt::RSAEncrypt(ByteSpan data) {
    return RSAEncrypt(data, firstPair().PublicKey);
}
std::optional<std::string> RsaCrypt::RSADecrypt(const std::string& value) {
    return RSADecrypt(value, firstPair().PrivateKey);
}
std::optional<std::string> RsaCrypt::RSADecrypt(ByteSpan data) {
    return RSADecrypt(data, firstPair().PrivateKey);
}

RsaCrypt::Bytes RsaCrypt::GetHashBytes(const std::string& value) {
    return Md5::Compute(bytesOf(value));
}
std::string RsaCrypt::GetHashString(const std::string& value) {
    return Base64::Encode(GetHashBytes(value));
}
RsaCrypt::Bytes RsaCrypt::GetHashBytes(std::istream& file) {
    Md5 md5;
    return md5.ComputeHash(file);
}
std::string RsaCrypt::GetHashString(std::istream& file) {
    return Base64::Encode(GetHashBytes(file));
}

RsaCrypt::Bytes RsaCrypt::SignatureBytes(ByteSpan data, const std::string& privateKey, HashAlgo halg) {
    return RSA(privateKey).Sign(HashAlgoName(halg), data);
}
std::string RsaCrypt::SignatureString(ByteSpan data, const std::string& privateKey) {
    // The digest is fixed to MD5 here, so a check of this signature has to name MD5 too.
    return Base64::Encode(SignatureBytes(data, privateKey, HashAlgo::MD5));
}
std::string RsaCrypt::SignatureString(const std::string& value, const std::string& privateKey,
                                      HashAlgo halg) {
    return RSA(privateKey).Sign(HashAlgoName(halg), value);
}
RsaCrypt::Bytes RsaCrypt::SignatureBytes(const std::string& value, const std::string& privateKey,
                                         HashAlgo halg) {
    // The result is the Base64 text of the signature in UTF-32, not the raw signature: 256 bytes
    // become 344 characters at four bytes each. The overload that takes bytes returns the raw
    // form.
    const std::string utf32 = Strings::EncodeUtf32Bytes(SignatureString(value, privateKey, halg));
    return Bytes(utf32.begin(), utf32.end());
}

bool RsaCrypt::SignatureDeformatter(ByteSpan data, const std::string& publicKey, ByteSpan sign,
                                    HashAlgo halg) {
    // Verify takes the signature before the data, the reverse of this parameter list; both are
    // byte spans, so a swap would still compile.
    return RSA(publicKey).Verify(HashAlgoName(halg), sign, data);
}
bool RsaCrypt::SignatureDeformatter(ByteSpan data, const std::string& publicKey, const std::string& sign,
                                    HashAlgo halg) {
    // Decoded before the key is read; a malformed signature throws FormatException here instead of
    // giving false.
    const Bytes s = decodeOrThrow(sign);
    return RSA(publicKey).Verify(HashAlgoName(halg), s, data);
}
bool RsaCrypt::SignatureDeformatter(const std::string& value, const std::string& publicKey, ByteSpan sign,
                                    HashAlgo halg) {
    // In this overload `value` is the Base64 of the signed bytes, while the next one takes it as
    // the signed text itself.
    const Bytes v = decodeOrThrow(value);
    return RSA(publicKey).Verify(HashAlgoName(halg), sign, v);
}
bool RsaCrypt::SignatureDeformatter(const std::string& value, const std::string& publicKey,
                                    const std::string& sign, HashAlgo halg) {
    // The string Verify decodes the signature, so a malformed one gives false here.
    return RSA(publicKey).Verify(HashAlgoName(halg), sign, value);
}

}  // namespace RAZoro::Orbit::Tools::Security
