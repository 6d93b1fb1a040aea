#pragma once
// XXTEA, the corrected Block TEA cipher, over one block of 32-bit little-endian words, with the round
// constant as a parameter (the game connection does not use the published one). Blocks of fewer
// than two words are left as they are. Not an authenticated cipher: tampering goes unnoticed.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace RAZoro::Orbit::Tools::Security {

class XXTEA {
public:
    using Key = std::array<uint32_t, 4>;
    // The constant of the published algorithm, for reference vectors.
    static constexpr uint32_t StandardDelta = 0x9E3779B9u;

    // In place over the words of v.
    static void EncryptWords(std::span<uint32_t> v, const Key& key, uint32_t delta);
    static void DecryptWords(std::span<uint32_t> v, const Key& key, uint32_t delta);

    // In place over bytes read as little-endian words; false (nothing changed) when the length is not
    // a multiple of 4.
    static bool Encrypt(std::span<uint8_t> block, const Key& key, uint32_t delta);
    static bool Decrypt(std::span<uint8_t> block, const Key& key, uint32_t delta);

    // A key from text: its bytes cut to 16 or padded with zero bytes, read as four little-endian words
    // (bytes 0-3 form word 0).
    static Key KeyFromText(std::string_view text);
};

}  // namespace RAZoro::Orbit::Tools::Security
