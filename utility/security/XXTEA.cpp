/*
 * Enciphers and deciphers a block of 32-bit words in place with XXTEA, with the delta constant
 * chosen by the caller. One pair of templates does the work over two views, native words or bytes
 * read as little-endian words. Decryption undoes the encryption steps in exact reverse, so both
 * must use the same key, delta and round count.
 */
#include "utility/security/XXTEA.h"

#include <cstring>

namespace RAZoro::Orbit::Tools::Security {

namespace {

// Word access over either storage, so that byte blocks are ciphered in place without a copy.
struct WordSpan {
    std::span<uint32_t> words;
    uint32_t get(std::size_t i) const { return words[i]; }
    void set(std::size_t i, uint32_t v) const { words[i] = v; }
    std::size_t size() const { return words.size(); }
};

// Builds each word from single bytes, so the result depends neither on the machine's byte order
// nor on the alignment of the block.
struct LeByteSpan {
    std::span<uint8_t> bytes;
    uint32_t get(std::size_t i) const {
        const uint8_t* p = bytes.data() + 4 * i;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    void set(std::size_t i, uint32_t v) const {
        uint8_t* p = bytes.data() + 4 * i;
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        p[3] = uint8_t(v >> 24);
    }
    std::size_t size() const { return bytes.size() / 4; }
};

// (p & 3) ^ e stays within 0 to 3, as e does, so it always indexes one of the four key words.
inline uint32_t mx(uint32_t sum, uint32_t y, uint32_t z, std::size_t p, uint32_t e, const XXTEA::Key& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

template <class V>
void encrypt(const V& v, const XXTEA::Key& k, uint32_t delta) {
    const std::size_t n = v.size();
    if (n < 2) return;
    // Short blocks get more rounds: 2 words give 32, 52 give 7, and 53 or more give 6.
    uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
    uint32_t sum = 0, z = v.get(n - 1), y;
    do {
        sum += delta;
        const uint32_t e = (sum >> 2) & 3;
        std::size_t p = 0;
        for (; p < n - 1; ++p) {
            y = v.get(p + 1);
            z = v.get(p) + mx(sum, y, z, p, e, k);
            v.set(p, z);
        }
        // The last word's right neighbour is word 0, already changed in this round; decrypt
        // therefore restores word 0 last.
        y = v.get(0);
        z = v.get(n - 1) + mx(sum, y, z, p, e, k);
        v.set(n - 1, z);
    } while (--rounds);
}

template <class V>
void decrypt(const V& v, const XXTEA::Key& k, uint32_t delta) {
    const std::size_t n = v.size();
    if (n < 2) return;
    uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
    // The sum encrypt ended on, modulo 2^32; it is then stepped down by delta each round.
    uint32_t sum = rounds * delta, y = v.get(0), z;
    do {
        const uint32_t e = (sum >> 2) & 3;
        std::size_t p = n - 1;
        for (; p > 0; --p) {
            z = v.get(p - 1);
            y = v.get(p) - mx(sum, y, z, p, e, k);
            v.set(p, y);
        }
        z = v.get(n - 1);
        y = v.get(0) - mx(sum, y, z, p, e, k);
        v.set(0, y);
        sum -= delta;
    } while (--rounds);
}

}  // namespace

void XXTEA::EncryptWords(std::span<uint32_t> v, const Key& key, uint32_t delta) {
    encrypt(WordSpan{v}, key, delta);
}

void XXTEA::DecryptWords(std::span<uint32_t> v, const Key& key, uint32_t delta) {
    decrypt(WordSpan{v}, key, delta);
}

bool XXTEA::Encrypt(std::span<uint8_t> block, const Key& key, uint32_t delta) {
    // Refused before anything is changed. A block of 0 or 4 bytes passes but stays as it is, since
    // the cipher needs two words.
    if (block.size() % 4 != 0) return false;
    encrypt(LeByteSpan{block}, key, delta);
    return true;
}

bool XXTEA::Decrypt(std::span<uint8_t> block, const Key& key, uint32_t delta) {
    if (block.size() % 4 != 0) return false;
    decrypt(LeByteSpan{block}, key, delta);
    return true;
}

// Uses the first 16 bytes and fills a shorter text with zeros: "abcd" gives 0x64636261, 0, 0, 0.
XXTEA::Key XXTEA::KeyFromText(std::string_view text) {
    uint8_t bytes[16] = {};
    std::memcpy(bytes, text.data(), text.size() < 16 ? text.size() : 16);
    Key k{};
    for (int i = 0; i < 4; ++i) k[i] = LeByteSpan{std::span<uint8_t>(bytes)}.get(i);
    return k;
}

}  // namespace RAZoro::Orbit::Tools::Security
