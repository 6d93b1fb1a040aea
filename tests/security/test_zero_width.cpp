/*
 * Checks how a message is hidden in a cover text as invisible characters and read back. The
 * expected strings are built by hand in UTF-16, where each of these characters is one unit, and
 * converted to or from the UTF-8 that the codec takes and returns. A hidden block is a U+FEFF
 * mark, the message bytes as Bits spells them with U+2060 between them, and a closing mark.
 */
#include <gtest/gtest.h>

#include "utility/security/ZeroWidthCodec.h"
#include "utility/strings/Utf.h"

namespace {

using RAZoro::Orbit::Tools::Security::ZeroWidthCodec;
using RAZoro::Orbit::Tools::Strings::Utf16ToUtf8;
using RAZoro::Orbit::Tools::Strings::Utf8ToUtf16;

// Highest bit first, U+200C for 1 and U+200B for 0, so 0x68 (01101000) gives B C C B C B B B by
// last digit.
std::u16string Bits(uint8_t byte) {
    std::u16string out;
    for (int b = 7; b >= 0; --b) out += (byte >> b) & 1 ? u'\u200C' : u'\u200B';
    return out;
}

TEST(ZeroWidthCodecTest, HidesInTheMiddleUnitByUnit) {
    const std::u16string expected =
        u"ab" + std::u16string(1, u'\uFEFF') + Bits(0x68) + u'\u2060' + Bits(0x69) + u'\uFEFF' + u"cd";
    const std::string hidden = ZeroWidthCodec::Encrypt("abcd", "hi");
    EXPECT_EQ(Utf8ToUtf16(hidden), expected);
    EXPECT_EQ(ZeroWidthCodec::InjectZeroWidthString("abcd", "hi"), hidden);
    EXPECT_EQ(ZeroWidthCodec::Decrypt(hidden), "hi");
    EXPECT_EQ(ZeroWidthCodec::DecodeZeroWidthString(hidden), "hi");

    // The block goes in at half the cover's units, rounded down, but at least one unit in and
    // never inside a surrogate pair: "🐟b" has 3 units, and a cut at 1 would split the fish, so it
    // moves to 2.
    const struct {
        std::string cover;
        std::size_t before;  // UTF-16 units ahead of the block
    } covers[] = {{"x", 1}, {"xy", 1}, {"hello", 2}, {"中文字", 1}, {"🐟🐟", 2}, {"a🐟", 1}, {"🐟b", 2}};
    for (const auto& c : covers) {
        SCOPED_TRACE(c.cover);
        const std::u16string out = Utf8ToUtf16(ZeroWidthCodec::Encrypt(c.cover, "secret ✓"));
        EXPECT_EQ(out.find(u'\uFEFF'), c.before);
        // Cutting from the first mark through the last must give the cover back unchanged.
        EXPECT_EQ(Utf16ToUtf8(out.substr(0, c.before) + out.substr(out.rfind(u'\uFEFF') + 1)), c.cover);
        EXPECT_EQ(ZeroWidthCodec::Decrypt(Utf16ToUtf8(out)), "secret ✓");
    }
    EXPECT_EQ(ZeroWidthCodec::Encrypt("", "lost"), "");
}

TEST(ZeroWidthCodecTest, SizesAndStandAloneForm) {
    for (const std::string hidden : {"", "a", "ab", "中", "hello world"}) {
        // Eight units a byte, a separator between bytes and two marks make 8n + (n - 1) + 2 = 9n +
        // 1. "中" is 3 bytes, so 28 units plus the 5 of the cover.
        EXPECT_EQ(Utf8ToUtf16(ZeroWidthCodec::Encrypt("cover", hidden)).size(),
                  5 + (hidden.empty() ? 2 : 9 * hidden.size() + 1))
            << hidden;
    }
    EXPECT_EQ(ZeroWidthCodec::Encode(""), "");
    // The stand-alone form has no marks and joins bytes with U+200D instead of U+2060.
    EXPECT_EQ(Utf8ToUtf16(ZeroWidthCodec::Encode("hi")), Bits(0x68) + u'\u200D' + Bits(0x69));
    for (const std::string s : {"hi", "中文", "longer text 🐟"}) {
        EXPECT_EQ(ZeroWidthCodec::Decrypt(ZeroWidthCodec::Encode(s)), s);
        EXPECT_EQ(ZeroWidthCodec::EncodeToZeroWidthText(s), ZeroWidthCodec::Encode(s));
    }
}

TEST(ZeroWidthCodecTest, TextsWithoutABlockGiveTheMissText) {
    const std::string miss = ZeroWidthCodec::MissText;
    EXPECT_EQ(miss, "No private message was found in that text.");
    const std::string tooLarge = "a" + Utf16ToUtf8(u"\uFEFF" + Bits(0x68) + u'\u200C' + u"\uFEFF") + "b";
    const std::string gap = Utf16ToUtf8(u"\uFEFF" + Bits(0x68) + u"\u2060\u2060" + Bits(0x69) + u"\uFEFF");
    // A one-byte message has no separator and reads as a miss, with or without marks; so do a
    // group of nine digits and two separators in a row.
    for (const std::string& text :
         {ZeroWidthCodec::Encrypt("abcd", "h"), ZeroWidthCodec::Encrypt("abcd", ""),
          std::string("plain letters"), std::string(""), tooLarge, gap, ZeroWidthCodec::Encode("x")}) {
        EXPECT_EQ(ZeroWidthCodec::Decrypt(text), miss) << text;
    }
    // One mark: the rest of the text is read.
    const std::string open = Utf16ToUtf8(u"\uFEFF" + Bits(0x6F) + u'\u2060' + Bits(0x6B));
    EXPECT_EQ(ZeroWidthCodec::Decrypt(open), "ok");
    // Bytes that are not UTF-8 become replacement characters.
    EXPECT_EQ(
        ZeroWidthCodec::Decrypt(Utf16ToUtf8(u"\uFEFF" + Bits(0xFF) + u'\u2060' + Bits(0x41) + u"\uFEFF")),
        "\xEF\xBF\xBD"
        "A");
}

}  // namespace
