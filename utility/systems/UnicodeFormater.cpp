#include "utility/systems/UnicodeFormater.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "utility/strings/Errors.h"
#include "utility/strings/Utf.h"

namespace RAZoro::Orbit::Tools::Strings {
namespace {

constexpr std::string_view k64 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+/";
constexpr std::string_view k91 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    "!#$%&()*+,-.:;<=>?@[]^_`{|}~\"";
static_assert(k91.size() == 91);

const char* const kEmptyAlphabet = "符号集不能为空";
const char* const kTooLong = "The value does not fit in 64 bits.";

std::shared_ptr<std::vector<std::string>> eachByte(std::string_view s) {
    auto out = std::make_shared<std::vector<std::string>>();
    for (char c : s) out->emplace_back(1, c);
    return out;
}

std::shared_ptr<std::vector<std::string>> eachUnit(std::u16string_view units) {
    auto out = std::make_shared<std::vector<std::string>>();
    for (char16_t u : units) out->push_back(Utf16ToUtf8(std::u16string_view(&u, 1)));
    return out;
}

int shiftOf(uint8_t offset) {
    return offset ? offset - 1 : 0;
}

}  // namespace

std::vector<std::string> SplitTextElements(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    const std::u16string units = Utf8ToUtf16(text);
    icu::UnicodeString us(false, reinterpret_cast<const UChar*>(units.data()),
                          static_cast<int32_t>(units.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        // Without break data every code point stands alone.
        for (char32_t c : Utf8ToUtf32(text)) out.push_back(Utf32ToUtf8(std::u32string_view(&c, 1)));
        return out;
    }
    it->setText(us);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.push_back(Utf16ToUtf8(std::u16string_view(units).substr(start, end - start)));
    return out;
}

UnicodeFormater::UnicodeFormater() {
    init(eachByte("0123456789"), 0, false);
}

UnicodeFormater::UnicodeFormater(std::string_view characters, uint8_t offset) {
    if (characters.empty()) throw ArgumentException(kEmptyAlphabet, "characters");
    init(std::make_shared<std::vector<std::string>>(SplitTextElements(characters)), offset, false);
}

UnicodeFormater::UnicodeFormater(std::shared_ptr<std::vector<std::string>> characters, uint8_t offset) {
    if (!characters || characters->empty()) throw ArgumentException(kEmptyAlphabet, "characters");
    init(std::move(characters), offset, true);
}

UnicodeFormater::UnicodeFormater(const std::vector<uint8_t>& characters, uint8_t offset) {
    if (characters.empty()) throw ArgumentException(kEmptyAlphabet, "characters");
    init(eachUnit(Utf8ToUtf16(
             std::string_view(reinterpret_cast<const char*>(characters.data()), characters.size()))),
         offset, false);
}

UnicodeFormater::UnicodeFormater(const std::vector<char16_t>& characters, uint8_t offset) {
    if (characters.empty()) throw ArgumentException(kEmptyAlphabet, "characters");
    init(eachUnit(std::u16string_view(characters.data(), characters.size())), offset, false);
}

UnicodeFormater::UnicodeFormater(uint8_t base, uint8_t offset) {
    if (base >= 92) throw ArgumentException("默认进制最大支持91进制", "base");
    std::shared_ptr<std::vector<std::string>> chars;
    if (base <= 2)
        chars = eachByte("01");
    else if (base <= 64)
        chars = eachByte(k64.substr(0, base));
    else
        chars = eachByte(k91.substr(0, base));
    if (offset >= base) throw ArgumentException("偏移量不能超过进制基数" + std::to_string(base), "offset");
    init(std::move(chars), offset, false);
}

void UnicodeFormater::init(std::shared_ptr<std::vector<std::string>> chars, uint8_t offset, bool shared) {
    chars_ = std::move(chars);
    offset_ = offset;
    shared_ = shared;
    if (!shared_)
        for (size_t i = 0; i < chars_->size(); ++i) index_.emplace((*chars_)[i], static_cast<int>(i));
}

const std::vector<std::string>& UnicodeFormater::symbols() const {
    // The owner of a shared list may have emptied it since.
    if (chars_->empty()) throw InvalidOperationException(kEmptyAlphabet);
    return *chars_;
}

std::vector<int> UnicodeFormater::digitsOf(std::string_view str) const {
    std::vector<std::string> elements = SplitTextElements(str);
    std::reverse(elements.begin(), elements.end());
    std::vector<int> out;
    out.reserve(elements.size());
    if (shared_) {
        std::unordered_map<std::string, int> index;
        const auto& syms = *chars_;
        for (size_t i = 0; i < syms.size(); ++i) index.emplace(syms[i], static_cast<int>(i));
        for (const auto& e : elements) {
            auto it = index.find(e);
            out.push_back(it == index.end() ? -1 : it->second);
        }
    } else {
        for (const auto& e : elements) {
            auto it = index_.find(e);
            out.push_back(it == index_.end() ? -1 : it->second);
        }
    }
    return out;
}

std::string UnicodeFormater::ToString(int64_t number) const {
    return ToString(BigInteger(number));
}

std::string UnicodeFormater::ToString(const BigInteger& number) const {
    const auto& syms = symbols();
    const BigInteger d = number - BigInteger(shiftOf(offset_));
    if (d.IsZero()) return {};
    const int64_t L = static_cast<int64_t>(syms.size());
    if (L == 1) throw InvalidOperationException("A single-symbol alphabet cannot write numbers.");
    std::vector<size_t> digits;
    if (d.BitLength() < 63) {
        // The common case, without big arithmetic.
        int64_t v = d.Sign() < 0 ? -d.ToInt64() : d.ToInt64();
        while (v != 0) {
            int64_t r = v % L;
            v /= L;
            if (offset_ != 0) {
                if (r == 0) {
                    r = L;
                    --v;
                }
                --r;
            }
            digits.push_back(static_cast<size_t>(r));
        }
    } else {
        const BigInteger base(L);
        BigInteger v = BigInteger::Abs(d);
        while (!v.IsZero()) {
            int64_t r = (v % base).ToInt64();
            v = v / base;
            if (offset_ != 0) {
                if (r == 0) {
                    r = L;
                    v -= BigInteger(1);
                }
                --r;
            }
            digits.push_back(static_cast<size_t>(r));
        }
    }
    std::string out = d.Sign() < 0 ? "-" : "";
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) out += syms[*it];
    return out;
}

int64_t UnicodeFormater::FromString(std::string_view str) const {
    const unsigned __int128 L = symbols().size();
    const int s1 = offset_ ? 1 : 0;
    constexpr unsigned __int128 kLimit = static_cast<unsigned __int128>(1) << 64;
    unsigned __int128 power = 1, sum = 0;
    bool powerOver = false;
    for (int idx : digitsOf(str)) {
        if (idx < 0) continue;
        const unsigned value = static_cast<unsigned>(idx + s1);
        if (value != 0) {
            if (powerOver) throw ArgumentOutOfRangeException("str", "", kTooLong);
            sum += power * value;
            if (sum >= kLimit) throw ArgumentOutOfRangeException("str", "", kTooLong);
        }
        if (!powerOver) {
            power *= L;
            if (power >= kLimit) powerOver = true;
        }
    }
    const unsigned __int128 total = sum + static_cast<unsigned>(shiftOf(offset_));
    if (total > static_cast<unsigned __int128>(INT64_MAX))
        throw ArgumentOutOfRangeException("str", "", kTooLong);
    return static_cast<int64_t>(total);
}

BigInteger UnicodeFormater::FromStringBig(std::string_view str) const {
    const BigInteger L(static_cast<int64_t>(symbols().size()));
    const int s1 = offset_ ? 1 : 0;
    BigInteger power(1), sum;
    for (int idx : digitsOf(str)) {
        if (idx < 0) continue;
        if (idx + s1 != 0) sum += power * BigInteger(idx + s1);
        power *= L;
    }
    return sum + BigInteger(shiftOf(offset_));
}

}  // namespace RAZoro::Orbit::Tools::Strings
