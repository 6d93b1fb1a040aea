/*
 * Implements the string helpers that are not templates. Work that depends on character positions
 * converts the UTF-8 input to UTF-16, examines or cuts it there and converts the result back,
 * while plain trimming stays on the bytes. Both rich-text functions walk the tag ranges found by
 * one shared pattern, which is built on first use. Vector parsing reports bad input to the error
 * log and carries on with zeros.
 */
#include "client/core/helpers/StringUtils.h"

// Has to come before the include: it maps the unsuffixed pcre2 names to the 16-bit library, so
// match offsets count UTF-16 code units.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "utility/strings/Text.h"

namespace ROZazuvi {

namespace {

// The first and last character of the range whose matches ContainsChinese logs.
constexpr char16_t kChineseLogFirst = 0x4E00;
constexpr char16_t kChineseLogLast = 0x9FA5;

// Both numbers are UTF-16 code units, with index counted from the start of the searched text.
struct Match {
    std::size_t index;
    std::size_t length;
};

// Matches of "</?(\w+)[^>]*>", with \w taking letters and digits of every script as the rich-text
// code expects. Compiled once; the compiled pattern is shared read-only between threads.
class TagPattern {
public:
    TagPattern() {
        static constexpr char16_t kPattern[] = u"</?(\\w+)[^>]*>";
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        // PCRE2_UCP gives \w its Unicode meaning. PCRE2_UTF is not set, so each code unit is
        // matched by itself and half a surrogate pair does not make the match fail. If compiling
        // fails, code_ stays null.
        code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED, PCRE2_UCP,
                                  &error, &errorOffset, nullptr));
    }

    std::vector<Match> matches(std::u16string_view text) const {
        std::vector<Match> found;
        // Without a pattern the text counts as having no tags, so callers keep it whole.
        if (!code_) return found;
        // Matching writes into this block, so each call makes its own; that is what lets threads
        // share code_.
        std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
            pcre2_match_data_create_from_pattern(code_.get(), nullptr), &pcre2_match_data_free);
        if (!data) return found;
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        for (std::size_t offset = 0; offset < text.size();) {
            // A negative result means either no further match or an error; both end the loop with
            // the tags found so far.
            if (pcre2_match(code_.get(), subject, text.size(), offset, 0, data.get(), nullptr) < 0) break;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
            // The first pair holds the start and end of the whole match: in "a<b>c" it is 1 and 4,
            // stored as index 1, length 3.
            found.push_back({ov[0], ov[1] - ov[0]});
            offset = ov[1];  // a tag is never empty, so this always moves on
        }
        return found;
    }

private:
    std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> code_{nullptr, &pcre2_code_free};
};

const TagPattern& tagPattern() {
    static const TagPattern pattern;
    return pattern;
}

}  // namespace

bool StringUtils::ContainsChinese(std::string_view input, bool showLog) {
    if (input.empty()) return false;
    std::u16string text = RAZoro::Orbit::Tools::Strings::Utf8ToUtf16(input);
    if (showLog) {
        for (char16_t c : text)
            if (c >= kChineseLogFirst && c <= kChineseLogLast)
                engine::Debug::LogError(RAZoro::Orbit::Tools::Strings::Utf16ToUtf8({&c, 1}));
    }
    // The exclusive bounds mean 0x4E00 to 0x9FFF, a little wider than the logged range. Characters
    // beyond U+FFFF arrive as surrogates, which lie above it and do not count.
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 19967 && c < 40960; });
}

std::string StringUtils::TrimSubString(std::string_view fullString, std::string_view subString,
                                       bool fromStart) {
    // Byte comparisons of UTF-8 agree with comparisons of the characters, so no conversion is needed.
    if (fullString.empty() || subString.empty() || subString.size() > fullString.size())
        return std::string(fullString);
    if (fullString == subString) return {};
    if (fromStart && fullString.starts_with(subString))
        return std::string(fullString.substr(subString.size()));
    if (!fromStart && fullString.ends_with(subString))
        return std::string(fullString.substr(0, fullString.size() - subString.size()));
    return std::string(fullString);
}

engine::Vector3 StringUtils::GetVector(std::string_view input) {
    namespace Strings = RAZoro::Orbit::Tools::Strings;
    if (input.empty()) return {0, 0, 0};
    std::string_view text = Strings::TrimWhiteSpace(input);
    // Parentheses come off only as a pair. The size test also protects front() and back() when the
    // input was nothing but white space.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);

    std::vector<std::string> parts = Strings::Split(text, ',');
    if (parts.size() != 2 && parts.size() != 3) {
        engine::Debug::LogError("GetVector Error : format error " + std::string(text));
        return {0, 0, 0};
    }

    static constexpr const char* kAxis[] = {"x", "y", "z"};
    engine::Vector3 out{0, 0, 0};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::optional<float> value = Strings::TryParseFloat(Strings::TrimWhiteSpace(parts[i]));
        // A bad part costs only its own axis: "1,foo,3" logs y and gives (1, 0, 3). With two parts
        // z keeps its initial 0.
        if (!value)
            engine::Debug::LogError(std::string("GetVector Error : ") + kAxis[i] + " Parse error " +
                                    parts[i]);
        out[static_cast<int>(i)] = value.value_or(0.0f);
    }
    return out;
}

std::string StringUtils::TrimRichText(std::string_view text) {
    std::u16string source = RAZoro::Orbit::Tools::Strings::Utf8ToUtf16(text);
    std::u16string kept;
    kept.reserve(source.size());
    std::size_t from = 0;
    // Copies the gaps between tags. For "a<b>c</b>" the matches {1, 3} and {5, 4} let "a" and "c"
    // through, and the tail after the last tag is empty.
    for (const Match& m : tagPattern().matches(source)) {
        kept.append(source, from, m.index - from);
        from = m.index + m.length;
    }
    kept.append(source, from);
    return RAZoro::Orbit::Tools::Strings::Utf16ToUtf8(kept);
}

std::string StringUtils::TruncateRichText(std::string_view text, int end) {
    if (end < 0) throw std::invalid_argument("TruncateRichText: end must not be negative");
    std::u16string source = RAZoro::Orbit::Tools::Strings::Utf8ToUtf16(text);
    std::size_t cut = static_cast<std::size_t>(end);
    // Each tag that starts at or before the cut pushes the cut on by its length, so tags use up
    // none of `end`. For "a<b>cd</b>" and end 2, the tag at 1 moves the cut to 5, the one at 6
    // lies beyond it, and "a<b>c" remains.
    for (const Match& m : tagPattern().matches(source)) {
        if (m.index > cut) break;
        cut += m.length;
    }
    // An `end` beyond the visible text simply keeps everything.
    cut = std::min(cut, source.size());
    // UTF-8 cannot hold half a surrogate pair.
    if (cut > 0 && cut < source.size() && source[cut - 1] >= 0xD800 && source[cut - 1] <= 0xDBFF) --cut;
    return RAZoro::Orbit::Tools::Strings::Utf16ToUtf8(std::u16string_view(source).substr(0, cut));
}

}  // namespace ROZazuvi
