/*
 * Implements signed integers of arbitrary size as thin wrappers over OpenSSL BIGNUM calls. Each
 * object owns one BIGNUM through bn_, whose deleter frees it, and an operator builds a new result
 * object instead of changing its operands. Arguments that the type refuses are tested before the
 * OpenSSL call, because check reports any failure after that as std::bad_alloc. Addition,
 * multiplication and division work on sign and magnitude directly, while the bitwise operators and
 * the right shift of negatives go through complements to behave like two's complement.
 */
#include "utility/systems/BigInteger.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <new>

#include "utility/strings/Errors.h"
#include "utility/strings/Text.h"

namespace RAZoro::Orbit::Tools {
namespace {

BIGNUM* fresh() {
    BIGNUM* b = BN_new();
    if (!b) throw std::bad_alloc();
    return b;
}

// Scratch space that the longer BN functions need, freed on scope exit even when check throws. If
// the allocation fails, the constructor throws with c still null, so nothing is left to free.
struct Ctx {
    BN_CTX* c = BN_CTX_new();
    Ctx() {
        if (!c) throw std::bad_alloc();
    }
    ~Ctx() { BN_CTX_free(c); }
};

// OpenSSL returns 0 on failure. The cause is not looked at, so a caller must rule out bad
// arguments such as a zero divisor first, or they would surface as a memory error.
void check(int ok) {
    if (!ok) throw std::bad_alloc();
}

// The bitwise operation on two's-complement values: negatives are written ~m with m = -v-1 >= 0.
template <class Op>
BigInteger bitwise(const BigInteger& a, const BigInteger& b, Op op) {
    const bool an = a.Sign() < 0, bn = b.Sign() < 0;
    // Example for -6 & 3: ma is 5 (101) and mb is 3 (011). Inverting the bits of ma gives 010, the
    // low bits of -6, and the AND with 011 leaves 010, so the result is 2.
    const BigInteger ma = an ? -a - BigInteger(1) : a, mb = bn ? -b - BigInteger(1) : b;
    const int bits = std::max(ma.BitLength(), mb.BitLength());
    // On the complemented magnitudes every bit is inverted, including the infinite sign run.
    const bool sign = op(an, bn);
    // One byte more than the bits need, so the buffer is never empty, even when both magnitudes
    // are 0 (as for -1 and 0).
    std::vector<uint8_t> out((bits + 7) / 8 + 1, 0);
    for (int i = 0; i < bits; ++i) {
        const bool x = ma.TestBit(i) != an, y = mb.TestBit(i) != bn;
        // Only bits that differ from the result's sign are stored, which makes m the complemented
        // magnitude when sign is set. The last byte holds bits 0 to 7, as FromBytesBigEndian
        // expects.
        if (op(x, y) != sign) out[out.size() - 1 - i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
    BigInteger m = BigInteger::FromBytesBigEndian(out);
    return sign ? -m - BigInteger(1) : m;
}

}  // namespace

// Defined here so that the header can do with a forward declaration of bignum_st and need not
// include OpenSSL.
void BigInteger::Free::operator()(bignum_st* p) const {
    BN_free(p);
}

BigInteger::BigInteger() : bn_(fresh()) {}
BigInteger::BigInteger(bignum_st* owned) : bn_(owned) {}
BigInteger::BigInteger(int64_t v) : bn_(fresh()) {
    // Negating in unsigned arithmetic keeps INT64_MIN defined: its magnitude 2^63 does not fit an
    // int64_t.
    const uint64_t mag = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    check(BN_set_word(bn_.get(), mag));
    // Must follow BN_set_word, which makes the number non-negative.
    BN_set_negative(bn_.get(), v < 0);
}
// Needed beside the int64_t constructor, which would take values from 2^63 up as negative.
BigInteger BigInteger::FromUInt64(uint64_t v) {
    BigInteger r;
    check(BN_set_word(r.bn_.get(), v));
    return r;
}
BigInteger::BigInteger(const BigInteger& o) : bn_(BN_dup(o.bn_.get())) {
    if (!bn_) throw std::bad_alloc();
}
// The source is left without a BIGNUM, so afterwards it may only be destroyed or assigned a new
// value.
BigInteger::BigInteger(BigInteger&& o) noexcept : bn_(std::move(o.bn_)) {}
BigInteger& BigInteger::operator=(const BigInteger& o) {
    if (this != &o) bn_.reset(BN_dup(o.bn_.get()));
    if (!bn_) throw std::bad_alloc();
    return *this;
}
// Swapping hands the old number to the source, which frees it when it is destroyed.
BigInteger& BigInteger::operator=(BigInteger&& o) noexcept {
    std::swap(bn_, o.bn_);
    return *this;
}
BigInteger::~BigInteger() = default;

BigInteger BigInteger::Parse(std::string_view text) {
    std::string_view s = Strings::TrimWhiteSpace(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) throw FormatException("The value could not be parsed.");
    // BN_dec2bn stops at the first character that is not a digit and would read "12a" as 12, so
    // the whole text is checked beforehand. This also refuses a second sign, as in "+-5".
    for (char c : s)
        if (c < '0' || c > '9') throw FormatException("The value could not be parsed.");
    BIGNUM* b = nullptr;
    // The view need not end in a zero byte, which the C function requires.
    const std::string digits(s);
    if (!BN_dec2bn(&b, digits.c_str())) throw std::bad_alloc();
    BigInteger r(b);
    // "-0" becomes plain zero.
    BN_set_negative(r.bn_.get(), negative && !BN_is_zero(b));
    return r;
}

std::optional<BigInteger> BigInteger::TryParse(std::string_view text) {
    try {
        return Parse(text);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

// Leading zero bytes do not change the value, and an empty vector gives zero.
BigInteger BigInteger::FromBytesBigEndian(const std::vector<uint8_t>& bytes) {
    BIGNUM* b = BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr);
    if (!b) throw std::bad_alloc();
    return BigInteger(b);
}

std::vector<uint8_t> BigInteger::ToBytesBigEndian() const {
    std::vector<uint8_t> out(static_cast<std::size_t>(BN_num_bytes(bn_.get())));
    BN_bn2bin(bn_.get(), out.data());
    return out;
}

std::string BigInteger::ToString() const {
    char* s = BN_bn2dec(bn_.get());
    if (!s) throw std::bad_alloc();
    std::string out(s);
    // The text was allocated by OpenSSL and has to go back through its own free function.
    OPENSSL_free(s);
    return out;
}

int BigInteger::Sign() const {
    return BN_is_zero(bn_.get()) ? 0 : (BN_is_negative(bn_.get()) ? -1 : 1);
}
bool BigInteger::IsEven() const {
    return !BN_is_odd(bn_.get());
}
int BigInteger::BitLength() const {
    return BN_num_bits(bn_.get());
}
bool BigInteger::TestBit(int n) const {
    return BN_is_bit_set(bn_.get(), n) == 1;
}

int64_t BigInteger::ToInt64() const {
    // Checked first so that the loop below shifts in at most eight bytes and no bits are lost from
    // mag.
    if (BitLength() > 64) throw OverflowException("Value was either too large or too small for an Int64.");
    const auto bytes = ToBytesBigEndian();
    uint64_t mag = 0;
    for (uint8_t b : bytes) mag = (mag << 8) | b;
    // The negative side reaches one further: a magnitude of 2^63 is accepted for INT64_MIN but
    // refused as a positive value.
    if (Sign() < 0 ? mag > (uint64_t(1) << 63) : mag > uint64_t(INT64_MAX))
        throw OverflowException("Value was either too large or too small for an Int64.");
    return Sign() < 0 ? static_cast<int64_t>(uint64_t(0) - mag) : static_cast<int64_t>(mag);
}

BigInteger operator+(const BigInteger& a, const BigInteger& b) {
    BigInteger r;
    check(BN_add(r.bn_.get(), a.bn_.get(), b.bn_.get()));
    return r;
}
BigInteger operator-(const BigInteger& a, const BigInteger& b) {
    BigInteger r;
    check(BN_sub(r.bn_.get(), a.bn_.get(), b.bn_.get()));
    return r;
}
BigInteger operator*(const BigInteger& a, const BigInteger& b) {
    BigInteger r;
    Ctx ctx;
    check(BN_mul(r.bn_.get(), a.bn_.get(), b.bn_.get(), ctx.c));
    return r;
}
// BN_div discards the part passed as nullptr. For -7 and 2 the quotient is -3 and the remainder,
// from the operator below, is -1.
BigInteger operator/(const BigInteger& a, const BigInteger& b) {
    if (b.IsZero()) throw ArgumentException("Attempted to divide by zero.", "divisor");
    BigInteger q;
    Ctx ctx;
    check(BN_div(q.bn_.get(), nullptr, a.bn_.get(), b.bn_.get(), ctx.c));
    return q;
}
BigInteger operator%(const BigInteger& a, const BigInteger& b) {
    if (b.IsZero()) throw ArgumentException("Attempted to divide by zero.", "divisor");
    BigInteger r;
    Ctx ctx;
    check(BN_div(nullptr, r.bn_.get(), a.bn_.get(), b.bn_.get(), ctx.c));
    return r;
}
BigInteger BigInteger::operator-() const {
    BigInteger r(*this);
    if (!r.IsZero()) BN_set_negative(r.bn_.get(), !BN_is_negative(r.bn_.get()));
    return r;
}
BigInteger operator^(const BigInteger& a, const BigInteger& b) {
    return bitwise(a, b, [](bool x, bool y) { return x != y; });
}
BigInteger operator&(const BigInteger& a, const BigInteger& b) {
    return bitwise(a, b, [](bool x, bool y) { return x && y; });
}
BigInteger operator|(const BigInteger& a, const BigInteger& b) {
    return bitwise(a, b, [](bool x, bool y) { return x || y; });
}
BigInteger operator<<(const BigInteger& a, int n) {
    if (n < 0) return a >> -n;
    BigInteger r;
    check(BN_lshift(r.bn_.get(), a.bn_.get(), n));
    return r;
}
BigInteger operator>>(const BigInteger& a, int n) {
    if (n < 0) return a << -n;
    // For a negative a, ~a is non-negative, so the recursion ends after one level. Example: -5 >>
    // 1 complements to 4, shifts to 2 and complements back to -3, while shifting the magnitude
    // alone would give -2.
    if (a.Sign() >= 0) {
        BigInteger r;
        check(BN_rshift(r.bn_.get(), a.bn_.get(), n));
        return r;
    }
    // floor(a / 2^n) for negatives: ~((~a) >> n).
    return ~((~a) >> n);
}

BigInteger BigInteger::Pow(const BigInteger& value, int exponent) {
    if (exponent < 0) throw ArgumentOutOfRangeException("exponent", std::to_string(exponent));
    BigInteger r;
    Ctx ctx;
    // The temporary holding the exponent lives until the call has returned. An exponent of 0 gives
    // 1.
    check(BN_exp(r.bn_.get(), value.bn_.get(), BigInteger(exponent).bn_.get(), ctx.c));
    return r;
}
BigInteger BigInteger::ModPow(const BigInteger& value, const BigInteger& exponent,
                              const BigInteger& modulus) {
    if (exponent.Sign() < 0) throw ArgumentOutOfRangeException("exponent", exponent.ToString());
    if (modulus.Sign() <= 0) throw ArgumentOutOfRangeException("modulus", modulus.ToString());
    BigInteger r;
    Ctx ctx;
    check(BN_mod_exp(r.bn_.get(), value.bn_.get(), exponent.bn_.get(), modulus.bn_.get(), ctx.c));
    return r;
}
BigInteger BigInteger::GreatestCommonDivisor(const BigInteger& a, const BigInteger& b) {
    BigInteger r;
    Ctx ctx;
    check(BN_gcd(r.bn_.get(), a.bn_.get(), b.bn_.get(), ctx.c));
    return r;
}
BigInteger BigInteger::Abs(const BigInteger& v) {
    return v.Sign() < 0 ? -v : v;
}

// Compares with the sign included; the header builds both == and <=> on it.
int BigInteger::compare(const BigInteger& a, const BigInteger& b) {
    return BN_cmp(a.bn_.get(), b.bn_.get());
}

}  // namespace RAZoro::Orbit::Tools
