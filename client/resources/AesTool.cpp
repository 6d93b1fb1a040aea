/*
 * Encrypts and decrypts texts and byte arrays with AES-256 through OpenSSL. The text forms add
 * Base64 around the byte forms; the byte forms turn a password or a key of any length into exactly
 * 32 bytes, and Transform does the cipher work for both directions. No state is kept between
 * calls, and failures of the cipher surface as CryptographicException.
 */
#include "client/resources/AesTool.h"

#include <openssl/evp.h>
#include <array>
#include <memory>

#include "client/core/app/KeySettings.h"
#include "client/core/helpers/Utility.h"

namespace ROZazuvi {

namespace {

struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    CipherContext() {
        if (!ctx) throw CryptographicException("No cipher context");
    }
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    // A copy would free the same context twice.
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
};

// A 40-byte key loses its last 8 bytes; a 16-byte key is followed by 16 zero bytes.
std::array<uint8_t, 32> fitKey(std::span<const uint8_t> key) {
    std::array<uint8_t, 32> k{};
    std::copy_n(key.begin(), std::min<std::size_t>(key.size(), k.size()), k.begin());
    return k;
}

// Length in code points of UTF-8 text; continuation bytes do not count.
std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// FmtPassword counts characters, but the cipher needs 32 bytes. A password of 32 characters, one
// of them two bytes long in UTF-8, gives 33 bytes and is refused.
std::array<uint8_t, 32> passwordKey(std::string_view password) {
    std::string formatted = AesTool::FmtPassword(password);
    if (formatted.size() != 32)
        throw CryptographicException("The password must be 32 bytes as UTF-8 once formatted");
    std::array<uint8_t, 32> k{};
    std::copy(formatted.begin(), formatted.end(), k.begin());
    return k;
}

std::span<const uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::vector<uint8_t> AesTool::Transform(bool encrypt, std::span<const uint8_t> data,
                                        std::span<const uint8_t, 32> key) {
    CipherContext c;
    if (EVP_CipherInit_ex(c.ctx, EVP_aes_256_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1)
        throw CryptographicException("The cipher could not be set up");
    EVP_CIPHER_CTX_set_padding(c.ctx, 1);
    // Padding adds 1 to 16 bytes, so one extra block is enough: 20 bytes encrypt to 32, and 32
    // bytes to 48.
    std::vector<uint8_t> out(data.size() + 16);
    int n = 0, tail = 0;
    if (EVP_CipherUpdate(c.ctx, out.data(), &n, data.data(), static_cast<int>(data.size())) != 1)
        throw CryptographicException("The cipher step failed");
    // Writes the held-back last block behind the first n bytes. When decrypting, this is the step
    // that checks the padding, so a wrong key normally shows here and not earlier.
    if (EVP_CipherFinal_ex(c.ctx, out.data() + n, &tail) != 1)
        throw CryptographicException(
            encrypt ? "The cipher step failed"
                    : "Padding is invalid and cannot be removed (wrong key or damaged data).");
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

std::string AesTool::DefaultPassword() {
    return KeySettings::Require()->DefaultPassword;
}

// Counts and cuts by character, not by byte: "abc" gets 29 fill characters, and a longer password
// is cut just before the first byte of its 33rd character, so no character is split.
std::string AesTool::FmtPassword(std::string_view password) {
    std::size_t count = characters(password);
    if (count < static_cast<std::size_t>(AESKeyLength))
        return std::string(password) + std::string(AESKeyLength - count, AESFillChar);
    if (count > static_cast<std::size_t>(AESKeyLength)) {
        std::size_t seen = 0, i = 0;
        for (; i < password.size(); ++i) {
            if ((static_cast<unsigned char>(password[i]) & 0xC0) != 0x80 &&
                seen++ == static_cast<std::size_t>(AESKeyLength))
                break;
        }
        return std::string(password.substr(0, i));
    }
    return std::string(password);
}

std::string AesTool::Encrypt(std::string_view text, std::string_view password) {
    auto out = Encrypt(bytesOf(text), password);
    return Utility::Base64Encode(std::string(out.begin(), out.end()));
}

std::string AesTool::Decrypt(std::string_view base64, std::string_view password) {
    // Must stay a named local, since the span passed on points into it.
    std::string raw = Utility::Base64Decode(std::string(base64));
    auto out = Decrypt(bytesOf(raw), password);
    return {out.begin(), out.end()};
}

std::vector<uint8_t> AesTool::Encrypt(std::span<const uint8_t> bytes, std::string_view password) {
    return Transform(true, bytes, passwordKey(password));
}

std::vector<uint8_t> AesTool::Decrypt(std::span<const uint8_t> bytes, std::string_view password) {
    return Transform(false, bytes, passwordKey(password));
}

std::vector<uint8_t> AesTool::Encrypt(std::span<const uint8_t> bytes, std::span<const uint8_t> key) {
    return Transform(true, bytes, fitKey(key));
}

std::vector<uint8_t> AesTool::Decrypt(std::span<const uint8_t> bytes, std::span<const uint8_t> key) {
    return Transform(false, bytes, fitKey(key));
}

}  // namespace ROZazuvi
