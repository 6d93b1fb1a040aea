#pragma once
// NumberFormater: whole numbers in any base with an alphabet of single UTF-16 units, read back
// from text (unknown characters are skipped, no sign is read), plus Chinese numerals and money.
//
// A non-zero offset k makes symbol i stand for the digit value i + 1 and shifts every number by
// k - 1. A remainder of 0 has no symbol then, so such numbers are written bijectively (the last
// symbol, borrowing one from the next digit): every number reads back to itself.
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/systems/BigInteger.h"
#include "utility/systems/Convertible.h"
#include "utility/systems/Decimal.h"

namespace RAZoro::Orbit::Tools::Strings {

class NumberFormater {
public:
    NumberFormater();
    // The UTF-8 text's UTF-16 units are the symbols; empty: ArgumentException "符号集不能为空".
    NumberFormater(std::string_view characters, uint8_t offset);
    // The bytes decoded as UTF-8.
    NumberFormater(const std::vector<uint8_t>& characters, uint8_t offset);
    // An array of characters: one symbol per unit.
    NumberFormater(const std::vector<char16_t>& characters, uint8_t offset);
    // Built-in alphabets: base 0-2 "01", 3-64 the 64-symbol one, 65-94 the 94-symbol one. Base 95
    // or more fails with "默认进制最大支持95进制"; an offset not below base with
    // "偏移量不能超过进制基数" and the base.
    NumberFormater(uint8_t base, uint8_t offset);

    int Length() const { return static_cast<int>(chars_.size()); }
    const std::u16string& Characters() const { return chars_; }

    std::string ToString(int64_t number) const;
    std::string ToString(const BigInteger& number) const;
    // Beyond 64 bits: ArgumentOutOfRangeException("str"); FromStringBig is exact.
    int64_t FromString(std::string_view str) const;
    BigInteger FromStringBig(std::string_view str) const;
    // The base, "进制模式，进制符：" and the alphabet.
    std::string ToString() const;

    // Chinese numerals of the number's invariant text: integers as plain digits, floating values
    // in their shortest round-trip form without an exponent. An integer part of more than 12
    // digits: ArgumentOutOfRangeException("num"); NaN and infinities likewise.
    template <class T>
    requires std::is_arithmetic_v<T>
    static std::string ToChineseNumber(T num) {
        if constexpr (std::is_same_v<T, bool>) {
            return ToChineseNumberText(num ? "1" : "0");
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(num))
                throw ArgumentOutOfRangeException("num", "", "The number is not finite.");
            char buf[512];
            auto res = std::to_chars(buf, buf + sizeof buf, num, std::chars_format::fixed);
            return ToChineseNumberText(std::string_view(buf, res.ptr - buf));
        } else {
            return ToChineseNumberText(std::to_string(num));
        }
    }
    static std::string ToChineseNumber(const Decimal& num) { return ToChineseNumberText(num.ToString()); }

    // Chinese money characters of the amount, rounded to fen half away from zero.
    template <class T>
    static std::string ToChineseMoney(const T& number) {
        if constexpr (std::is_same_v<std::remove_cvref_t<T>, Decimal>)
            return ToChineseMoneyDecimal(number);
        else
            return ToChineseMoneyDecimal(IConvertibleExtensions::ConvertTo<Decimal>(ToValue(number)));
    }

    // The steps, public for their own tests. ToNum: one ASCII digit to its Chinese digit;
    // ChangeInt: a group of one to four digits; ToInt: a whole integer part of up to 12 digits.
    static std::u16string ToNum(char16_t x);
    static std::u16string ChangeInt(std::u16string_view x);
    static std::u16string ToInt(std::u16string_view x);

private:
    void init(std::u16string chars, uint8_t offset);
    int indexOf(char16_t c) const;
    template <class Unit, class Symbol>
    Unit* writeDigits(uint64_t v, unsigned L, Unit* end, Symbol symbol) const;
    static std::string ToChineseNumberText(std::string_view text);
    static std::string ToChineseMoneyDecimal(const Decimal& m);

    std::u16string chars_;
    uint8_t offset_ = 0;
    bool asciiOnly_ = true;
    int16_t ascii_[128];
    std::unordered_map<char16_t, int> others_;
};

}  // namespace RAZoro::Orbit::Tools::Strings
