/*
 * Checks the XXTEA class against btea, a second routine working on raw words, and against values
 * written out by hand. The main test sends each block through twice, as 32-bit words and as the
 * same words laid out in bytes by toBytes, so a byte-order mistake shows up apart from a mistake
 * in the rounds. Blocks change in place, so copies of the plaintext are kept and the order of the
 * steps matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "utility/security/XXTEA.h"

namespace {

using RAZoro::Orbit::Tools::Security::XXTEA;

// The corrected Block TEA as its authors published it (n > 0 enciphers, n < 0 deciphers), with the
// round constant made a parameter: an independent check of the in-place implementation.
void btea(uint32_t* v, int n, const uint32_t key[4], uint32_t delta) {
// Reads y, z, sum, p and e from the surrounding function, so they must be current at each use.
// Shifts bind tighter than ^, so it starts with (z >> 5) ^ (y << 2).
#define MX (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)))
    uint32_t y, z, sum;
    unsigned p, rounds, e;
    if (n > 1) {
        // Integer division gives short blocks more rounds: 2 words take 32, 26 take 8, 27 take 7,
        // and 53 or more take 6.
        rounds = 6 + 52 / n;
        sum = 0;
        z = v[n - 1];
        do {
            sum += delta;
            e = (sum >> 2) & 3;
            // Leaves p at n - 1, which MX needs to pick the key word for the last word, whose
            // right-hand neighbour wraps round to v[0].
            for (p = 0; p < unsigned(n - 1); p++) y = v[p + 1], z = v[p] += MX;
            y = v[0];
            z = v[n - 1] += MX;
        } while (--rounds);
    } else if (n < -1) {
        n = -n;
        rounds = 6 + 52 / n;
        // The value enciphering ended on, modulo 2^32; the rounds are undone from there.
        sum = rounds * delta;
        y = v[0];
        do {
            e = (sum >> 2) & 3;
            // Runs backwards so that y is a word already restored and z one still enciphered; p
            // ends at 0 for the v[0] step.
            for (p = n - 1; p > 0; p--) z = v[p - 1], y = v[p] -= MX;
            z = v[n - 1];
            y = v[0] -= MX;
            sum -= delta;
        } while (--rounds);
    }
#undef MX
}

// Lowest byte first: 0x44434241 becomes 41 42 43 44.
std::vector<uint8_t> toBytes(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

TEST(XXTEA, MatchesThePublishedRoutineForEveryBlockSizeAndConstant) {
    const XXTEA::Key key{0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
    for (uint32_t delta : {XXTEA::StandardDelta, 0x6C8E9CF5u, 1u}) {
        for (int n : {2, 3, 4, 5, 7, 8, 13, 26, 27, 53, 64}) {
            std::vector<uint32_t> plain(n);
            for (int i = 0; i < n; ++i) plain[i] = 0x9E000000u + uint32_t(i) * 0x01010101u;
            std::vector<uint32_t> expected = plain;
            btea(expected.data(), n, key.data(), delta);

            std::vector<uint32_t> words = plain;
            XXTEA::EncryptWords(words, key, delta);
            EXPECT_EQ(words, expected) << "n " << n << " delta " << delta;

            std::vector<uint8_t> bytes = toBytes(plain);
            ASSERT_TRUE(XXTEA::Encrypt(bytes, key, delta));
            EXPECT_EQ(bytes, toBytes(expected)) << "little-endian words, n " << n;

            // Turns expected back into plaintext in place, so the ciphertext comparisons have to
            // come before it.
            btea(expected.data(), -n, key.data(), delta);
            EXPECT_EQ(expected, plain);
            ASSERT_TRUE(XXTEA::Decrypt(bytes, key, delta));
            EXPECT_EQ(bytes, toBytes(plain)) << "round trip, n " << n;
            XXTEA::DecryptWords(words, key, delta);
            EXPECT_EQ(words, plain);
        }
    }
}

TEST(XXTEA, TheRoundConstantMatters) {
    const XXTEA::Key key{1, 2, 3, 4};
    std::vector<uint8_t> a = toBytes({10, 20, 30}), b = a;
    XXTEA::Encrypt(a, key, XXTEA::StandardDelta);
    XXTEA::Encrypt(b, key, 0x6C8E9CF5u);
    EXPECT_NE(a, b);
    XXTEA::Decrypt(b, key, XXTEA::StandardDelta);
    EXPECT_NE(b, toBytes({10, 20, 30}));
}

TEST(XXTEA, ShortAndRaggedBlocks) {
    const XXTEA::Key key{1, 2, 3, 4};
    std::vector<uint8_t> one = {1, 2, 3, 4};
    EXPECT_TRUE(XXTEA::Encrypt(one, key, 7));
    EXPECT_EQ(one, (std::vector<uint8_t>{1, 2, 3, 4})) << "one word is left as it is";
    std::vector<uint8_t> empty;
    EXPECT_TRUE(XXTEA::Decrypt(empty, key, 7));
    std::vector<uint8_t> six = {1, 2, 3, 4, 5, 6};
    // Six bytes are not a whole number of words: the call reports failure and leaves the buffer
    // untouched.
    EXPECT_FALSE(XXTEA::Decrypt(six, key, 7));
    EXPECT_EQ(six, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(XXTEA, KeyFromTextTakesSixteenBytesAsLittleEndianWords) {
    EXPECT_EQ(XXTEA::KeyFromText("ABCDefgh12345678"),
              (XXTEA::Key{0x44434241u, 0x68676665u, 0x34333231u, 0x38373635u}));
    EXPECT_EQ(XXTEA::KeyFromText("ABCDefgh12345678tail"), XXTEA::KeyFromText("ABCDefgh12345678"));
    // The fifth character lands in the low byte of the second word, and the bytes not supplied are
    // zero.
    EXPECT_EQ(XXTEA::KeyFromText("ABCDE"), (XXTEA::Key{0x44434241u, 0x45u, 0, 0}));
    EXPECT_EQ(XXTEA::KeyFromText(""), (XXTEA::Key{0, 0, 0, 0}));
}

TEST(XXTEA, PublishedVectorWithTheStandardConstant) {
    std::vector<uint32_t> v = {0, 0};
    XXTEA::EncryptWords(v, XXTEA::Key{0, 0, 0, 0}, XXTEA::StandardDelta);
    EXPECT_EQ(v, (std::vector<uint32_t>{0x053704ABu, 0x575D8C80u}));
}

}  // namespace
