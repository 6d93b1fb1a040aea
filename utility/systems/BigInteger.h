#pragma once
// BigInteger: an arbitrary-precision signed integer over OpenSSL's BIGNUM. Division truncates
// towards zero and the remainder takes the dividend's sign; bitwise operators use two's complement
// (an infinite run of sign bits), so they hold for negative values too.
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utility/strings/Format.h"

struct bignum_st;

namespace RAZoro::Orbit::Tools {

class BigInteger {
public:
    BigInteger();
    BigInteger(int64_t v);
    BigInteger(int v) : BigInteger(static_cast<int64_t>(v)) {}
    static BigInteger FromUInt64(uint64_t v);
    BigInteger(const BigInteger& o);
    BigInteger(BigInteger&& o) noexcept;
    BigInteger& operator=(const BigInteger& o);
    BigInteger& operator=(BigInteger&& o) noexcept;
    ~BigInteger();

    // Decimal text with an optional sign and surrounding white space; FormatException otherwise.
    static BigInteger Parse(std::string_view text);
    static std::optional<BigInteger> TryParse(std::string_view text);
    // Unsigned big-endian magnitude bytes (as key formats store them).
    static BigInteger FromBytesBigEndian(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> ToBytesBigEndian() const;  // magnitude only; empty for zero

    std::string ToString() const;  // decimal
    int Sign() const;              // -1, 0, 1
    bool IsZero() const { return Sign() == 0; }
    bool IsEven() const;
    int BitLength() const;      // of the magnitude
    bool TestBit(int n) const;  // of the magnitude
    // OverflowException when outside int64.
    int64_t ToInt64() const;

    friend BigInteger operator+(const BigInteger& a, const BigInteger& b);
    friend BigInteger operator-(const BigInteger& a, const BigInteger& b);
    friend BigInteger operator*(const BigInteger& a, const BigInteger& b);
    // DivideByZero: ArgumentException("divisor").
    friend BigInteger operator/(const BigInteger& a, const BigInteger& b);
    friend BigInteger operator%(const BigInteger& a, const BigInteger& b);
    BigInteger operator-() const;
    friend BigInteger operator^(const BigInteger& a, const BigInteger& b);
    friend BigInteger operator&(const BigInteger& a, const BigInteger& b);
    friend BigInteger operator|(const BigInteger& a, const BigInteger& b);
    BigInteger operator~() const { return -*this - BigInteger(1); }
    friend BigInteger operator<<(const BigInteger& a, int n);
    friend BigInteger operator>>(const BigInteger& a, int n);  // floor, as two's complement shifts
    BigInteger& operator+=(const BigInteger& b) { return *this = *this + b; }
    BigInteger& operator-=(const BigInteger& b) { return *this = *this - b; }
    BigInteger& operator*=(const BigInteger& b) { return *this = *this * b; }

    static BigInteger Pow(const BigInteger& value, int exponent);
    // (value ^ exponent) mod modulus, for a non-negative exponent and a positive modulus.
    static BigInteger ModPow(const BigInteger& value, const BigInteger& exponent, const BigInteger& modulus);
    static BigInteger GreatestCommonDivisor(const BigInteger& a, const BigInteger& b);
    static BigInteger Abs(const BigInteger& v);

    friend bool operator==(const BigInteger& a, const BigInteger& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const BigInteger& a, const BigInteger& b) {
        return compare(a, b) <=> 0;
    }

    const bignum_st* get() const { return bn_.get(); }

private:
    struct Free {
        void operator()(bignum_st* p) const;
    };
    explicit BigInteger(bignum_st* owned);
    static int compare(const BigInteger& a, const BigInteger& b);
    std::unique_ptr<bignum_st, Free> bn_;
};

namespace Strings {
template <>
struct Formatter<BigInteger> {
    static std::string format(const BigInteger& v, std::string_view) { return v.ToString(); }
};
}  // namespace Strings

}  // namespace RAZoro::Orbit::Tools
