#pragma once
// UnicodeFormater: whole numbers in any base whose symbols are texts (a surrogate pair or a letter
// with combining marks can be one symbol), read back by splitting the input into text elements.
// Zero has no special case: without an offset it is written as the empty text. Under a non-zero
// offset a remainder of 0 is written bijectively, as NumberFormater does.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utility/systems/BigInteger.h"

namespace RAZoro::Orbit::Tools::Strings {

// The text elements (user-perceived characters) of a UTF-8 text, by ICU's character breaks.
std::vector<std::string> SplitTextElements(std::string_view text);

class UnicodeFormater {
public:
    UnicodeFormater();
    // The text split into text elements; empty: ArgumentException "符号集不能为空".
    UnicodeFormater(std::string_view characters, uint8_t offset);
    // The caller's list, shared: later changes to it change the formatter.
    UnicodeFormater(std::shared_ptr<std::vector<std::string>> characters, uint8_t offset);
    // The bytes decoded as UTF-8, one symbol per UTF-16 unit.
    UnicodeFormater(const std::vector<uint8_t>& characters, uint8_t offset);
    // One symbol per UTF-16 unit. A lone surrogate has no UTF-8 form and prints as U+FFFD.
    UnicodeFormater(const std::vector<char16_t>& characters, uint8_t offset);
    // Base 0-2 "0" and "1", 3-64 the 64-symbol alphabet, 65-91 the 91-symbol one; base 92 or more
    // fails with "默认进制最大支持91进制", an offset not below the base with "偏移量不能超过进制基数".
    UnicodeFormater(uint8_t base, uint8_t offset);

    int Length() const { return static_cast<int>(chars_->size()); }
    const std::vector<std::string>& Characters() const { return *chars_; }

    std::string ToString(int64_t number) const;
    std::string ToString(const BigInteger& number) const;
    // Beyond 64 bits: ArgumentOutOfRangeException("str"); FromStringBig is exact.
    int64_t FromString(std::string_view str) const;
    BigInteger FromStringBig(std::string_view str) const;

private:
    void init(std::shared_ptr<std::vector<std::string>> chars, uint8_t offset, bool shared);
    // Index of each text element of str (from last to first) in the alphabet, or -1.
    std::vector<int> digitsOf(std::string_view str) const;
    // The symbols of the current alphabet; checked each call for a shared list.
    const std::vector<std::string>& symbols() const;

    std::shared_ptr<std::vector<std::string>> chars_;
    uint8_t offset_ = 0;
    bool shared_ = false;
    std::unordered_map<std::string, int> index_;  // own alphabets only
};

}  // namespace RAZoro::Orbit::Tools::Strings
