/*
 * Checks hexadecimal conversion, packing of colours into 32-bit integers, interpolation and
 * clamping by comparing results with values worked out by hand. Each test stands alone and shares
 * no state; the vector tests go through one comparison with a small tolerance. Many cases pin down
 * what happens outside the normal range, such as digits that do not exist or limits in the wrong
 * order.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "client/core/helpers/MathUtils.h"

namespace ROZazuvi {
namespace {

void expectVector(const engine::Vector3& actual, const engine::Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(MathUtilsTest, HexDigits) {
    // A character that is no hex digit, such as G, counts as 15 and not as an error.
    const std::pair<char16_t, int> digits[] = {{u'0', 0},  {u'9', 9},  {u'A', 10}, {u'F', 15},
                                               {u'a', 10}, {u'f', 15}, {u'G', 15}, {u'中', 15}};
    for (auto [ch, value] : digits) EXPECT_EQ(MathUtils::HexToDecimal(ch), value) << int(ch);

    // Numbers above 15 give F, but there is no lower limit: -1 lands one character before 0, which
    // is the slash.
    const std::pair<int, char16_t> chars[] = {{0, u'0'},  {9, u'9'},    {10, u'A'}, {15, u'F'},
                                              {16, u'F'}, {1000, u'F'}, {-1, u'/'}, {-48, u'\0'}};
    for (auto [num, ch] : chars) EXPECT_EQ(MathUtils::DecimalToHexChar(num), ch) << num;
}

TEST(MathUtilsTest, HexTextKeepsTheLowBits) {
    // 256 is 0x100, and its low eight bits are zero.
    EXPECT_EQ(MathUtils::DecimalToHex8(256), "00");
    EXPECT_EQ(MathUtils::DecimalToHex8(-1), "FF");
    EXPECT_EQ(MathUtils::DecimalToHex8(0x1AB), "AB");
    EXPECT_EQ(MathUtils::DecimalToHex24(0x12345678), "345678");
    EXPECT_EQ(MathUtils::DecimalToHex24(10), "00000A");
    EXPECT_EQ(MathUtils::DecimalToHex32(-1), "FFFFFFFF");
    EXPECT_EQ(MathUtils::DecimalToHex32(255), "000000FF");
}

TEST(MathUtilsTest, ColoursPackIntoIntegers) {
    const float unit = 0.003921569f;
    // Red is the highest byte and alpha the lowest: 0xFF, 0x80, 0x00, 0x40 become 255, 128, 0 and
    // 64 units.
    const engine::Color c = MathUtils::IntToColor(static_cast<int>(0xFF800040u));
    EXPECT_FLOAT_EQ(c.r, 255 * unit);
    EXPECT_FLOAT_EQ(c.g, 128 * unit);
    EXPECT_FLOAT_EQ(c.b, 0);
    EXPECT_FLOAT_EQ(c.a, 64 * unit);
    EXPECT_EQ(MathUtils::HexToColor(0xFF800040u), c);

    for (std::uint32_t packed : {0u, 0xFFFFFFFFu, 0x80808080u, 0x01FE7F02u, 0x12345678u})
        EXPECT_EQ(static_cast<std::uint32_t>(MathUtils::ColorToInt(MathUtils::HexToColor(packed))), packed)
            << packed;

    EXPECT_EQ(MathUtils::ColorToInt({1, 0.5f, 0, 1}), static_cast<int>(0xFF8000FFu));  // 127.5 to even
    // No clamping: an alpha of -1/255 is -1, which sets every bit.
    EXPECT_EQ(MathUtils::ColorToInt({0, 0, 0, -1.0f / 255}), -1);
}

TEST(MathUtilsTest, Interpolation) {
    const engine::Vector3 a{0, 10, -4}, b{4, 20, 4};
    expectVector(MathUtils::SmoothStep(a, b, 1.5f), b);
    expectVector(MathUtils::SmoothStep(a, b, -1), a);
    expectVector(MathUtils::SmoothStep(a, b, 0.5f), {2, 15, 0});
    // 3 * 0.0625 - 2 * 0.015625 = 0.15625.
    expectVector(MathUtils::SmoothStep(a, b, 0.25f), a + (b - a) * 0.15625f);

    const engine::Vector3 t1{1, 0, 0}, t2{0, 2, 0};
    expectVector(MathUtils::Hermite(a, t1, b, t2, 0), a);
    expectVector(MathUtils::Hermite(a, t1, b, t2, 1), b);
    // Halfway, the end tangent counts negatively, at an eighth like the first.
    expectVector(MathUtils::Hermite(a, t1, b, t2, 0.5f), (a + b) * 0.5f + t1 * 0.125f - t2 * 0.125f);

    const engine::Vector3 p0{0, 0, 0}, p1{1, 2, 3}, p2{2, 4, 6}, p3{3, 6, 9};
    expectVector(MathUtils::CatmullRom(p0, p1, p2, p3, 0), p1);
    expectVector(MathUtils::CatmullRom(p0, p1, p2, p3, 1), p2);
    expectVector(MathUtils::CatmullRom(p0, p1, p2, p3, 0.5f), {1.5f, 3, 4.5f});  // evenly spaced: a line
}

TEST(MathUtilsTest, ClampLetsMinWin) {
    expectVector(MathUtils::Clamp({-5, 5, 50}, {0, 0, 0}, {10, 10, 10}), {0, 5, 10});
    // In x the minimum 8 exceeds the maximum 2, and 8 is the result.
    expectVector(MathUtils::Clamp({5, 5, 5}, {8, 0, 0}, {2, 10, 10}), {8, 5, 5});
}

}  // namespace
}  // namespace ROZazuvi
