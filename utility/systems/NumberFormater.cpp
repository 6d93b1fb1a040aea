/*
 * Writes whole numbers with a chosen alphabet, reads them back, and spells numbers as Chinese
 * numerals or money text. The constructors end in init, which fills the alphabet, the offset and
 * the lookup tables; the const methods afterwards only read that state. Writing and reading must
 * agree on shiftOf and on the digit value of a symbol, or text would not read back to its number.
 * The Chinese methods are static and use none of this state: numerals pass through ToInt,
 * ChangeInt and ToNum, while money is laid out on a pattern, shortened by compactAmount and mapped
 * to characters.
 */
#include "utility/systems/NumberFormater.h"

#include <algorithm>
#include <cstring>

#include "utility/strings/Utf.h"

namespace RAZoro::Orbit::Tools::Strings {
namespace {

constexpr std::u16string_view kDecimal = u"0123456789";
// Base N takes the first N symbols, so the order is part of the written format: moving a symbol
// changes what existing text means.
constexpr std::u16string_view k64 = u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+/";
// The first 62 symbols match k64 but the next ones do not: index 62 is '!' here and '+' there. The
// switch at base 64 in the constructor therefore decides how such text reads.
constexpr std::u16string_view k94 =
    u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    u"!-._\"#$%&'()*+,/:;<=>?@[\\]^`{|}~";
static_assert(k94.size() == 94);

const char* const kEmptyAlphabet = "符号集不能为空";

// The shift that a non-zero offset k applies: k - 1.
int shiftOf(uint8_t offset) {
    return offset ? offset - 1 : 0;
}

void replaceAll(std::u16string& s, std::u16string_view from, std::u16string_view to) {
    // The search resumes after the replacement, so text just inserted is not scanned again and the
    // loop ends even when `to` contains `from`.
    for (size_t p = s.find(from); p != std::u16string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
}

// One pass is not enough: it turns 零零零 into 零零, because the inserted 零 is skipped, so passes
// repeat until no pair is left.
void collapseZeros(std::u16string& s) {
    while (s.find(u"零零") != std::u16string::npos) replaceAll(s, u"零零", u"零");
}

void trimTrailingZero(std::u16string& s) {
    // A lone 零 stays, so that zero is still written. One pop is enough because callers collapse
    // runs first.
    if (s.size() > 1 && s.back() == u'零') s.pop_back();
}

}  // namespace

NumberFormater::NumberFormater() {
    init(std::u16string(kDecimal), 0);
}

NumberFormater::NumberFormater(std::string_view characters, uint8_t offset) {
    if (characters.empty()) throw ArgumentException(kEmptyAlphabet, "characters");
    init(Utf8ToUtf16(characters), offset);
}

NumberFormater::NumberFormater(const std::vector<uint8_t>& characters, uint8_t offset) {
    if (characters.empty()) throw ArgumentException(kEmptyAlphabet, "characters");
    init(Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(characters.data()), characters.size())),
         offset);
}

NumberFormater::NumberFormater(const std::vector<char16_t>& characters, uint8_t offset) {
    if (characters.empty()) throw ArgumentException(kEmptyAlphabet, "characters");
    init(std::u16string(characters.begin(), characters.end()), offset);
}

NumberFormater::NumberFormater(uint8_t base, uint8_t offset) {
    // The 94-symbol alphabet has no 95th symbol, so base 95 is refused with the others.
    if (base >= 95) throw ArgumentException("默认进制最大支持95进制", "base");
    std::u16string chars;
    if (base <= 2)
        chars = u"01";
    else if (base <= 64)
        chars = std::u16string(k64.substr(0, base));
    else
        chars = std::u16string(k94.substr(0, base));
    if (offset >= base) throw ArgumentException("偏移量不能超过进制基数" + std::to_string(base), "offset");
    init(std::move(chars), offset);
}

void NumberFormater::init(std::u16string chars, uint8_t offset) {
    chars_ = std::move(chars);
    offset_ = offset;
    // -1 marks a unit outside the alphabet. Position 0 is a valid symbol, so zero could not serve
    // as the mark.
    std::fill(std::begin(ascii_), std::end(ascii_), int16_t(-1));
    asciiOnly_ = std::all_of(chars_.begin(), chars_.end(), [](char16_t c) { return c < 128; });
    for (size_t i = 0; i < chars_.size(); ++i) {
        const char16_t c = chars_[i];
        if (c < 128) {
            // A repeated symbol keeps its first position, as the map below does, so both lookups
            // follow one rule.
            if (ascii_[c] < 0) ascii_[c] = static_cast<int16_t>(i);
        } else {
            others_.emplace(c, static_cast<int>(i));  // keeps the first occurrence
        }
    }
}

int NumberFormater::indexOf(char16_t c) const {
    if (c < 128) return ascii_[c];
    auto it = others_.find(c);
    return it == others_.end() ? -1 : it->second;
}

// Fills the buffer backwards from p, which is one past its end, and returns the first unit
// written; the caller keeps room in front for a sign. With an offset, ten symbols and v = 10, the
// remainder 0 becomes 10 and v drops from 1 to 0, giving the single symbol at index 9. For v = 11
// both places give index 0, the text "00", which reads back as 1 * 10 + 1.
template <class Unit, class Symbol>
Unit* NumberFormater::writeDigits(uint64_t v, unsigned L, Unit* p, Symbol symbol) const {
    if (offset_ == 0) {
        do {
            *--p = symbol(static_cast<unsigned>(v % L));
            v /= L;
        } while (v != 0);
        return p;
    }
    while (v != 0) {
        unsigned r = static_cast<unsigned>(v % L);
        v /= L;
        if (r == 0) {
            r = L;  // bijective digit: the last symbol, borrowing one from the next place
            --v;
        }
        *--p = symbol(r - 1);
    }
    return p;
}

std::string NumberFormater::ToString(int64_t number) const {
    if (number == 0) return "0";
    // The subtraction needs more than 64 bits: INT64_MIN minus a shift does not fit in int64_t.
    const __int128 d = static_cast<__int128>(number) - shiftOf(offset_);
    // The number that equals the shift has no digits. With offset 3 the number 2 is written as
    // empty text, and reading empty text gives the sum 0 plus the shift 2 again.
    if (d == 0) return {};
    const unsigned L = static_cast<unsigned>(chars_.size());
    // With one symbol and no offset, dividing by 1 would never shrink v and the digit loop would
    // not end.
    if (L == 1) throw InvalidOperationException("A single-symbol alphabet cannot write numbers.");
    // |d| is at most 2^63 + 254: it fits in 64 unsigned bits.
    uint64_t v = static_cast<uint64_t>(d < 0 ? -d : d);
    if (asciiOnly_) {
        // Every symbol is ASCII: write the bytes directly.
        char buf[72];
        char* const end = buf + sizeof buf;
        char* p = writeDigits(v, L, end, [this](unsigned r) { return static_cast<char>(chars_[r]); });
        if (d < 0) *--p = '-';
        return std::string(p, end);
    }
    // A symbol can take several bytes in UTF-8, so digits are collected as UTF-16 units and
    // converted once. In base 2 a value needs at most 64 digits plus the sign, which 72 units
    // hold.
    char16_t buf[72];
    char16_t* const end = buf + sizeof buf / sizeof buf[0];
    char16_t* p = writeDigits(v, L, end, [this](unsigned r) { return chars_[r]; });
    if (d < 0) *--p = u'-';
    return Utf16ToUtf8(std::u16string_view(p, end - p));
}

std::string NumberFormater::ToString(const BigInteger& number) const {
    if (number.IsZero()) return "0";
    const BigInteger d = number - BigInteger(shiftOf(offset_));
    if (d.IsZero()) return {};
    const int64_t L = static_cast<int64_t>(chars_.size());
    if (L == 1) throw InvalidOperationException("A single-symbol alphabet cannot write numbers.");
    const BigInteger base(L);
    BigInteger v = BigInteger::Abs(d);
    // Digits arrive lowest first and the sign goes in last, so the final reverse puts both in
    // place.
    std::u16string digits;
    while (!v.IsZero()) {
        int64_t r = (v % base).ToInt64();
        v = v / base;
        if (offset_ != 0) {
            // Same borrowing as in writeDigits; the two must stay in step so that both overloads
            // write a number alike.
            if (r == 0) {
                r = L;
                v -= BigInteger(1);
            }
            --r;
        }
        digits.push_back(chars_[static_cast<size_t>(r)]);
    }
    if (d.Sign() < 0) digits.push_back(u'-');
    std::reverse(digits.begin(), digits.end());
    return Utf16ToUtf8(digits);
}

namespace {

// Reads digit indexes (last to first, -1 for a foreign unit) exactly into 64 bits: a power of the
// base past 64 bits only matters under a non-zero digit.
struct Reader64 {
    uint64_t L;
    unsigned s1;
    uint64_t power = 1, sum = 0;
    bool powerOver = false;

    static void tooLong() {
        throw ArgumentOutOfRangeException("str", "", "The value does not fit in 64 bits.");
    }

    void add(int idx) {
        // A foreign unit returns before the power grows, so it takes no place: "1,234" in the
        // decimal alphabet reads as 1234.
        if (idx < 0) return;
        const uint64_t value = static_cast<unsigned>(idx) + s1;
        if (value != 0) {
            uint64_t c;
            if (powerOver || __builtin_mul_overflow(power, value, &c) || __builtin_add_overflow(sum, c, &sum))
                tooLong();
        }
        // After an overflow power holds a wrapped value, and powerOver keeps it from being used.
        // Leading zero digits of any count are therefore accepted, while a later non-zero digit
        // throws.
        if (!powerOver && __builtin_mul_overflow(power, L, &power)) powerOver = true;
    }
    int64_t result(unsigned shift) const {
        uint64_t total;
        // The sum may use all 64 unsigned bits, so the signed limit is checked only here, after
        // the shift is added.
        if (__builtin_add_overflow(sum, shift, &total) || total > static_cast<uint64_t>(INT64_MAX)) tooLong();
        return static_cast<int64_t>(total);
    }
};

bool isAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 128) return false;
    return true;
}

}  // namespace

int64_t NumberFormater::FromString(std::string_view str) const {
    Reader64 r{chars_.size(), offset_ ? 1u : 0u};
    // In ASCII text each byte is one unit, so it can be looked up directly without decoding.
    if (isAscii(str)) {
        for (auto it = str.rbegin(); it != str.rend(); ++it) r.add(ascii_[static_cast<unsigned char>(*it)]);
    } else {
        const std::u16string s = Utf8ToUtf16(str);
        for (auto it = s.rbegin(); it != s.rend(); ++it) r.add(indexOf(*it));
    }
    return r.result(static_cast<unsigned>(shiftOf(offset_)));
}

BigInteger NumberFormater::FromStringBig(std::string_view str) const {
    const std::u16string s = Utf8ToUtf16(str);
    const BigInteger L(static_cast<int64_t>(chars_.size()));
    const int s1 = offset_ ? 1 : 0;
    BigInteger power(1), sum;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        const int idx = indexOf(*it);
        if (idx < 0) continue;
        if (idx + s1 != 0) sum += power * BigInteger(idx + s1);
        power *= L;
    }
    return sum + BigInteger(shiftOf(offset_));
}

std::string NumberFormater::ToString() const {
    return std::to_string(Length()) + "进制模式，进制符：" + Utf16ToUtf8(chars_);
}

// --- Chinese numerals -----------------------------------------------------------------------------

std::u16string NumberFormater::ToNum(char16_t x) {
    static constexpr std::u16string_view kDigits = u"零一二三四五六七八九";
    if (x < u'0' || x > u'9') throw ArgumentOutOfRangeException("x", "", "Not a decimal digit.");
    return std::u16string(1, kDigits[x - u'0']);
}

std::u16string NumberFormater::ChangeInt(std::u16string_view x) {
    static constexpr std::u16string_view kUnits[] = {u"", u"十", u"百", u"千"};
    if (x.size() > 4) throw ArgumentOutOfRangeException("x", "", "A group has at most four digits.");
    std::u16string out;
    for (size_t pos = 0; pos < x.size(); ++pos) {
        // pos counts from the right, so it also selects the unit: none, 十, 百, 千.
        const char16_t c = x[x.size() - 1 - pos];
        if (c == u'0')
            out.insert(0, u"零");
        else
            out.insert(0, ToNum(c) + std::u16string(kUnits[pos]));
    }
    collapseZeros(out);
    trimTrailingZero(out);
    // "10" becomes 一十零, is trimmed to 一十 and ends as 十. "0012" keeps its 零 in front and stays
    // 零一十二.
    if (out.starts_with(u"一十")) out.erase(0, 1);
    return out;
}

std::u16string NumberFormater::ToInt(std::u16string_view x) {
    const size_t n = x.size();
    if (n > 12) throw ArgumentOutOfRangeException("num", "", "At most 12 integer digits can be written.");
    if (n < 5) return ChangeInt(x);
    // A group without 千 has a gap after the larger unit and gets a 零. For 100005 this gives 十万零零五,
    // which collapses to 十万零五.
    auto group = [](std::u16string_view g) {
        std::u16string s = ChangeInt(g);
        if (s.find(u'千') == std::u16string::npos && !s.empty()) s.insert(0, u"零");
        return s;
    };
    std::u16string out;
    if (n <= 8) {
        out = ChangeInt(x.substr(0, n - 4)) + u"万" + group(x.substr(n - 4));
    } else {
        out = ChangeInt(x.substr(0, n - 8)) + u"亿" + group(x.substr(n - 8, 4)) + u"万" +
              group(x.substr(n - 4));
    }
    // An all-zero middle group must not leave its 万 behind. This has to run before collapsing and
    // trimming: 100000000 goes from 一亿零零万零零 to 一亿零零零零 and ends as 一亿.
    if (size_t p = out.find(u"零万"); p != std::u16string::npos) out.erase(p + 1, 1);
    collapseZeros(out);
    trimTrailingZero(out);
    return out;
}

std::string NumberFormater::ToChineseNumberText(std::string_view text) {
    if (text.empty()) return {};
    std::u16string s = Utf8ToUtf16(text);
    std::u16string sign;
    if (s.front() == u'-') {
        s.erase(0, 1);
        sign = u"负";
    }
    // The zero goes in before the final point is removed, so "." alone reads as 零 and "-.5" as
    // 负零点五.
    if (!s.empty() && s.front() == u'.') s.insert(0, u"0");
    if (!s.empty() && s.back() == u'.') s.pop_back();
    const size_t dot = s.find(u'.');
    if (dot == std::u16string::npos) return Utf16ToUtf8(sign + ToInt(s));
    std::u16string out = sign + ToInt(std::u16string_view(s).substr(0, dot)) + u"点";
    // Fraction digits are read one by one and keep their zeros: 12.05 gives 十二点零五.
    for (size_t i = dot + 1; i < s.size(); ++i) out += ToNum(s[i]);
    return Utf16ToUtf8(out);
}

// --- Chinese money --------------------------------------------------------------------------------

namespace {

bool isNonZeroDigit(char c) {
    return c >= '1' && c <= '9';
}

// The rewrite of the laid-out amount, scanning left to right without overlaps and trying at each
// position: (1) at the start (or after "-") the run of characters other than 1-9 goes; (2) "0" with
// a run of 0 and A-E becomes "0" before a digit 1-9 and goes before F-L, "." or the end; (3) a
// group letter F-L with "0" and a run of 0 and A-L becomes letter + "0" before a digit 1-9 and the
// letter alone before U+3000, "." or the end. The run is maximal: a shorter one never qualifies.
std::string compactAmount(const std::string& t) {
    std::string out;
    const size_t n = t.size();
    size_t i = 0;
    while (i < n) {
        if (i == 0 || t[i - 1] == '-') {
            size_t j = i;
            while (j < n && !isNonZeroDigit(t[j])) ++j;
            if (j > i) {
                i = j;
                continue;
            }
            // An empty match: the character stays and scanning moves past it.
            out.push_back(t[i++]);
            continue;
        }
        if (t[i] == '0') {
            size_t j = i + 1;
            while (j < n && (t[j] == '0' || (t[j] >= 'A' && t[j] <= 'E'))) ++j;
            if (j < n && isNonZeroDigit(t[j])) {
                out.push_back('0');
                i = j;
                continue;
            }
            if (j == n || (t[j] >= 'F' && t[j] <= 'L') || t[j] == '.') {
                i = j;
                continue;
            }
        } else if (t[i] >= 'F' && t[i] <= 'L' && i + 1 < n && t[i + 1] == '0') {
            size_t j = i + 2;
            while (j < n && (t[j] == '0' || (t[j] >= 'A' && t[j] <= 'L'))) ++j;
            if (j < n && isNonZeroDigit(t[j])) {
                out.push_back(t[i]);
                out.push_back('0');
                i = j;
                continue;
            }
            // The amount's text holds no U+3000, so only "." and the end remain.
            if (j == n || t[j] == '.') {
                out.push_back(t[i]);
                i = j;
                continue;
            }
        }
        out.push_back(t[i++]);
    }
    return out;
}

}  // namespace

std::string NumberFormater::ToChineseMoneyDecimal(const Decimal& m) {
    // Indexed by character code minus 45: '-' is 0, '.' is 1, '0' to '9' are 3 to 12, and 'A' to
    // 'L' are 20 to 31. The 空 entries fill the codes between, so no entry can be removed or moved
    // alone.
    static constexpr std::u16string_view kMoney =
        u"负元空零壹贰叁肆伍陆柒捌玖空空空空空空空分角拾佰仟萬億兆京垓秭穰";
    static_assert(kMoney.size() == 32);
    static constexpr std::string_view kPattern =
        "#L#E#D#C#K#E#D#C#J#E#D#C#I#E#D#C#H#E#D#C#G#E#D#C#F#E#D#C#.0B0A";
    // Rounding the absolute value treats both signs alike and leaves only digits in the text; the
    // sign is taken from m later.
    const Decimal r = Decimal::Round(m.IsNegative() ? -m : m, 2);
    // An amount that rounds to nothing is zero yuan too, never an empty text.
    if (m == Decimal(0) || r == Decimal(0)) return "零元整";
    const Decimal whole = Decimal::Truncate(r);
    std::string intDigits = whole.ToString();
    if (intDigits == "0") intDigits.clear();
    const Decimal frac = r - whole;
    const int64_t cents = (frac * Decimal(100)).ToInt64();
    const char tenths = static_cast<char>('0' + cents / 10), hundredths = static_cast<char>('0' + cents % 10);

    std::string laid;
    if (m.IsNegative()) laid.push_back('-');
    // Must equal the number of '#' marks in kPattern, since it aligns the last integer digit with
    // the mark before the point.
    const size_t positions = 29;
    size_t pos = 0;  // integer positions seen
    bool afterPoint = false;
    int fracSeen = 0;
    for (char c : kPattern) {
        if (c == '#') {
            // Right-aligned: position pos holds digit (pos - (29 - len)) when that is in range.
            const size_t lead = positions - intDigits.size();
            // Places in front of the number lay down only their unit letter, which compactAmount
            // drops with the leading run.
            if (pos >= lead) laid.push_back(intDigits[pos - lead]);
            ++pos;
        } else if (c == '.') {
            laid.push_back('.');
            afterPoint = true;
        } else if (afterPoint && c == '0') {
            laid.push_back(fracSeen++ == 0 ? tenths : hundredths);
        } else {
            laid.push_back(c);
        }
    }
    const std::string compact = compactAmount(laid);
    std::u16string out;
    // compactAmount removes the '-' together with the leading letters, so the sign is added here.
    if (m.IsNegative()) out.push_back(u'负');
    for (char c : compact) {
        const int idx = static_cast<unsigned char>(c) - 45;
        if (idx < 0 || idx >= static_cast<int>(kMoney.size())) continue;
        out.push_back(kMoney[static_cast<size_t>(idx)]);
    }
    return Utf16ToUtf8(out);
}

}  // namespace RAZoro::Orbit::Tools::Strings
