#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "utility/strings/Errors.h"
#include "utility/systems/BigInteger.h"
#include "utility/systems/Decimal.h"
#include "utility/systems/Guid.h"

namespace {

using namespace RAZoro::Orbit::Tools;

TEST(Decimal, ParsesAndPrintsKeepingScale) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"0", "0"},
        {"1.50", "1.50"},
        {" -12.5 ", "-12.5"},
        {"+.5", "0.5"},
        {"5.", "5"},
        {"-0", "0"},
        {"79228162514264337593543950335", "79228162514264337593543950335"},
        {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
        // Fraction digits past what fits are rounded half away from zero.
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
        {"-0.00000000000000000000000000015", "-0.0000000000000000000000000002"},
        {"1.2345678901234567890123456789", "1.2345678901234567890123456789"},
        {"1.23456789012345678901234567895", "1.2345678901234567890123456790"},
        {"7922816251426433759354395033.55", "7922816251426433759354395034"},
    };
    for (const auto& c : cases) EXPECT_EQ(Decimal::Parse(c.in).ToString(), c.out) << c.in;
}

TEST(Decimal, RefusesBadTextAndOverflow) {
    for (const char* bad : {"", " ", "-", "1.2.3", "1e5", "abc", "1,000", "0x10"})
        EXPECT_THROW(Decimal::Parse(bad), FormatException) << bad;
    EXPECT_THROW(Decimal::Parse("79228162514264337593543950336"), OverflowException);
    EXPECT_THROW(Decimal::Parse("79228162514264337593543950335.5"), OverflowException);
    EXPECT_FALSE(Decimal::TryParse("x").has_value());
    EXPECT_THROW(Decimal::MaxValue() + Decimal(1), OverflowException);
    EXPECT_THROW(Decimal::MaxValue() * Decimal(2), OverflowException);
    EXPECT_THROW(Decimal::FromDouble(1e30), OverflowException);
    EXPECT_THROW(Decimal::FromDouble(std::nan("")), OverflowException);
    EXPECT_THROW(Decimal::MaxValue().ToInt64(), OverflowException);
}

TEST(Decimal, ArithmeticRoundingAndComparison) {
    const auto d = [](const char* s) { return Decimal::Parse(s); };
    EXPECT_EQ((d("1.25") * Decimal(4)).ToString(), "5.00");
    EXPECT_EQ((d("0.1") + d("0.2")).ToString(), "0.3");
    EXPECT_EQ((d("1") - d("1.001")).ToString(), "-0.001");
    EXPECT_EQ((d("0.0000000000001") * d("0.00000000000001")).ToString(), "0.000000000000000000000000001");
    // Past 28 fraction digits the product is rounded, halves away from zero.
    EXPECT_EQ((d("0.00000000000005") * d("-0.000000000000001")).ToString(),
              "-0.0000000000000000000000000001");
    EXPECT_EQ((d("0.00000000000001") * d("0.000000000000001")).ToString(), "0.0000000000000000000000000000");
    EXPECT_EQ((d("1.5") * d("1.5") * d("1.5")).ToString(), "3.375");
    struct R {
        const char* v;
        int places;
        const char* out;
    };
    for (const R& r :
         {R{"2.5", 0, "3"}, R{"-2.5", 0, "-3"}, R{"1.245", 2, "1.25"}, R{"1.244", 2, "1.24"}, R{"7", 2, "7"}})
        EXPECT_EQ(Decimal::Round(d(r.v), r.places).ToString(), r.out) << r.v;
    EXPECT_EQ(Decimal::Truncate(d("-7.9")).ToString(), "-7");
    EXPECT_EQ(d("1.5"), d("1.50"));
    EXPECT_EQ(std::hash<Decimal>{}(d("1.5")), std::hash<Decimal>{}(d("1.50")));
    EXPECT_LT(d("-1"), d("0.5"));
    EXPECT_LT(d("0.0000000000000000000000000001"), d("0.000000000000000000000000001"));
    EXPECT_GT(Decimal::MaxValue(), d("79228162514264337593543950334"));
    EXPECT_EQ(Decimal::MaxValue(), d("79228162514264337593543950334.9"));  // rounded up to fit
    EXPECT_EQ(d("-0"), Decimal(0));
    EXPECT_EQ(d("-12.75").ToInt64(), -12);
    EXPECT_DOUBLE_EQ(d("-12.75").ToDouble(), -12.75);
}

TEST(Decimal, FromDoubleKeepsFifteenDigitsAndFormats) {
    EXPECT_EQ(Decimal::FromDouble(0.1).ToString(), "0.1");
    EXPECT_EQ(Decimal::FromDouble(1.0 / 3).ToString(), "0.333333333333333");
    EXPECT_EQ(Decimal::FromDouble(-1234.5).ToString(), "-1234.5");
    EXPECT_EQ(Decimal::FromDouble(1e20).ToString(), "100000000000000000000");
    EXPECT_EQ(Decimal::FromDouble(1e-30).ToString(), "0");
    EXPECT_EQ(
        Strings::Format("{0:F2}|{0:N1}|{0}|{1:F0}", Decimal::Parse("1234567.875"), Decimal::Parse("-0.4")),
        "1234567.88|1,234,567.9|1234567.875|0");
    EXPECT_THROW(Strings::Format("{0:X}", Decimal(1)), FormatException);
}

TEST(BigInteger, ArithmeticTextAndTwosComplementBits) {
    const auto b = [](const char* s) { return BigInteger::Parse(s); };
    EXPECT_EQ((b("123456789012345678901234567890") * b("-987654321")).ToString(),
              "-121932631124828532112482853211126352690");
    EXPECT_EQ((b("-7") / b("2")).ToString(), "-3");  // towards zero
    EXPECT_EQ((b("-7") % b("2")).ToString(), "-1");  // sign of the dividend
    EXPECT_EQ(BigInteger::ModPow(4, 13, 497).ToString(), "445");
    EXPECT_EQ(BigInteger::GreatestCommonDivisor(48, -18).ToString(), "6");
    EXPECT_EQ(BigInteger::Pow(2, 100).ToString(), "1267650600228229401496703205376");
    struct Bits {
        int64_t a, b;
    };
    for (const Bits c :
         {Bits{12, 10}, Bits{-12, 10}, Bits{12, -10}, Bits{-12, -10}, Bits{0, -1}, Bits{-1, -1}}) {
        EXPECT_EQ((BigInteger(c.a) ^ BigInteger(c.b)).ToInt64(), c.a ^ c.b) << c.a << " ^ " << c.b;
        EXPECT_EQ((BigInteger(c.a) & BigInteger(c.b)).ToInt64(), c.a & c.b) << c.a << " & " << c.b;
        EXPECT_EQ((BigInteger(c.a) | BigInteger(c.b)).ToInt64(), c.a | c.b) << c.a << " | " << c.b;
    }
    EXPECT_EQ((BigInteger(-5) >> 1).ToInt64(), -3);
    EXPECT_EQ((BigInteger(5) << 70).ToString(), "5902958103587056517120");
    EXPECT_EQ(BigInteger::FromBytesBigEndian({0x01, 0x00}).ToInt64(), 256);
    EXPECT_EQ(BigInteger(256).ToBytesBigEndian(), (std::vector<uint8_t>{0x01, 0x00}));
    EXPECT_EQ(BigInteger(INT64_MIN).ToInt64(), INT64_MIN);
    EXPECT_THROW((BigInteger(INT64_MAX) + 1).ToInt64(), OverflowException);
    EXPECT_THROW(b("12a"), FormatException);
    EXPECT_THROW(b(""), FormatException);
    EXPECT_THROW(BigInteger(1) / BigInteger(0), ArgumentException);
    EXPECT_EQ(b("-0").Sign(), 0);
    EXPECT_LT(b("-100000000000000000000"), b("1"));
}

TEST(Guid, TextFormsRoundTripAndNewOnesAreVersionFour) {
    const Guid g = Guid::Parse("00112233-4455-6677-8899-AABBCCDDEEFF");
    EXPECT_EQ(g.ToByteArray()[0], 0x33);
    EXPECT_EQ(g.ToByteArray()[7], 0x66);
    EXPECT_EQ(g.ToString(), "00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_EQ(g.ToString("N"), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(g.ToString("B"), "{00112233-4455-6677-8899-aabbccddeeff}");
    for (const char* form :
         {"00112233445566778899aabbccddeeff", "{00112233-4455-6677-8899-aabbccddeeff}",
          "(00112233-4455-6677-8899-aabbccddeeff)", " 00112233-4455-6677-8899-aabbccddeeff "})
        EXPECT_EQ(Guid::Parse(form), g) << form;
    for (const char* bad :
         {"", "0011223-34455-6677-8899-aabbccddeeff", "00112233-4455-6677-8899-aabbccddeefg",
          "{00112233-4455-6677-8899-aabbccddeeff)", "00112233445566778899aabbccddee"})
        EXPECT_FALSE(Guid::TryParse(bad).has_value()) << bad;
    EXPECT_THROW(g.ToString("X"), FormatException);
    EXPECT_EQ(Guid::Empty().ToString(), "00000000-0000-0000-0000-000000000000");

    std::unordered_set<Guid> seen;
    for (int i = 0; i < 100; ++i) {
        const Guid n = Guid::NewGuid();
        EXPECT_EQ(n.ToString()[14], '4');
        EXPECT_NE(std::string("89ab").find(n.ToString()[19]), std::string::npos);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
