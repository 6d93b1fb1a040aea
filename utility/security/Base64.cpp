/*
 * Converts bytes to Base64 and back with OpenSSL's block functions, working in pieces of whole
 * groups so that each length fits an int. Decode strips white space and checks length, padding and
 * alphabet before OpenSSL sees the text.
 */
#include "utility/security/Base64.h"

#include <openssl/evp.h>

#include <cctype>

namespace RAZoro::Orbit::Tools::Security::Base64 {

namespace {
bool isAlphabet(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/';
}
}  // namespace

std::string Encode(std::span<const uint8_t> bytes) {
    std::string out;
    // EVP_EncodeBlock takes an int length: encode in pieces of whole 3-byte groups.
    constexpr std::size_t kPiece = 3 * (1u << 24);
    out.reserve(4 * ((bytes.size() + 2) / 3));
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, bytes.size() - at);
        const std::size_t start = out.size();
        // EVP_EncodeBlock also writes a NUL after its output; it lands on the string's own
        // terminator.
        out.resize(start + 4 * ((n + 2) / 3));
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + start), bytes.data() + at,
                        static_cast<int>(n));
    }
    return out;
}

std::string Encode(std::string_view bytes) {
    return Encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::string> Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
    if (clean.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    while (pad < 2 && pad < clean.size() && clean[clean.size() - 1 - pad] == '=') ++pad;
    for (std::size_t i = 0; i + pad < clean.size(); ++i)
        if (!isAlphabet(clean[i])) return std::nullopt;
    std::string out;
    out.reserve(clean.size() / 4 * 3);
    constexpr std::size_t kPiece = 4 * (1u << 24);
    for (std::size_t at = 0; at < clean.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, clean.size() - at);
        const std::size_t start = out.size();
        out.resize(start + n / 4 * 3);
        const int got =
            EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data() + start),
                            reinterpret_cast<const unsigned char*>(clean.data() + at), static_cast<int>(n));
        if (got < 0) return std::nullopt;
    }
    // EVP_DecodeBlock counts three bytes for every group, padded or not. "QQ==" therefore yields
    // three bytes, and removing pad, here 2, leaves the single real one.
    out.resize(out.size() - pad);
    return out;
}

}  // namespace RAZoro::Orbit::Tools::Security::Base64
