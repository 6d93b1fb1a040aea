/*
 * Builds a text's fingerprint by a bitwise majority vote and fills named placeholders in a
 * template. The SimHash constructor checks the width, then runs GetSimHash once; HammingDistance
 * works on that stored result. Widths up to 128 use native integers, wider ones BigInteger, and
 * both paths follow one formula, so they must change together. Template::Set rewrites the stored
 * content, which Render returns after an optional search for leftovers.
 */
#include "utility/systems/SimHash.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <bit>
#include <map>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/strings/Utf.h"

namespace RAZoro::Orbit::Tools::Strings {
namespace {

using u128 = unsigned __int128;
constexpr uint64_t kPrime = 1000003;

// 8 bits give 255. Shifting a 128-bit value by 128 is undefined, hence the separate case.
u128 maskOf(int bits) {
    return bits >= 128 ? ~u128(0) : (u128(1) << bits) - 1;
}

// Products wrap at 2^128, which leaves the lower bits right, so masking at each step gives the
// result mod 2^bits. For "a" (97) at 8 bits: 97 << 7 = 12416, times 1000003, xor 97, masked is
// 225; xor length 1 gives 224.
u128 hash128(std::u16string_view s, int bits) {
    if (s.empty()) return 0;
    const u128 mask = maskOf(bits);
    u128 x = u128(s[0]) << 7;
    for (char16_t c : s) x = ((x * kPrime) ^ c) & mask;
    return x ^ u128(s.size());
}

BigInteger fromU128(u128 v) {
    return (BigInteger::FromUInt64(static_cast<uint64_t>(v >> 64)) << 64) |
           BigInteger::FromUInt64(static_cast<uint64_t>(v));
}

BigInteger maskBig(int bits) {
    return (BigInteger(1) << bits) - BigInteger(1);
}

}  // namespace

SimHash::SimHash(std::string_view tokens, int hashBits) : tokens_(Utf8ToUtf16(tokens)), hashBits_(hashBits) {
    // Must come before GetSimHash, which sizes its counters by this width.
    if (hashBits < 0 || hashBits > kMaxHashBits)
        throw ArgumentOutOfRangeException("hashBits", std::to_string(hashBits));
    strSimHash_ = GetSimHash();
}

BigInteger SimHash::Hash(std::u16string_view source) const {
    if (source.empty()) return BigInteger();
    if (hashBits_ <= 128) return fromU128(hash128(source, hashBits_));
    const BigInteger mask = maskBig(hashBits_);
    const BigInteger prime(static_cast<int64_t>(kPrime));
    BigInteger x = BigInteger(static_cast<int64_t>(source[0])) << 7;
    for (char16_t c : source) x = ((x * prime) ^ BigInteger(static_cast<int64_t>(c))) & mask;
    return x ^ BigInteger(static_cast<int64_t>(source.size()));
}

BigInteger SimHash::GetSimHash() const {
    // A token's hash depends only on its unit, so equal units are counted once and weighed by number.
    std::map<char16_t, int64_t> counts;
    SimTokenizer tokenizer(tokens_);
    while (tokenizer.HasMoreTokens()) ++counts[tokenizer.NextToken()[0]];
    // One signed tally per bit. For "aab", a bit set in the hash of a but not of b ends at 2 - 1 =
    // 1 and is set in the result. An empty text leaves every tally at 0, so every bit comes out
    // set.
    std::vector<int64_t> v(static_cast<size_t>(hashBits_), 0);
    for (const auto& [unit, count] : counts) {
        const char16_t token[1] = {unit};
        if (hashBits_ <= 128) {
            const u128 h = hash128(std::u16string_view(token, 1), hashBits_);
            for (int i = 0; i < hashBits_; ++i) v[i] += ((h >> i) & 1) ? count : -count;
        } else {
            const BigInteger h = Hash(std::u16string_view(token, 1));
            for (int i = 0; i < hashBits_; ++i) v[i] += h.TestBit(i) ? count : -count;
        }
    }
    // A tie counts as set.
    if (hashBits_ <= 128) {
        u128 f = 0;
        for (int i = 0; i < hashBits_; ++i)
            if (v[i] >= 0) f |= u128(1) << i;
        return fromU128(f);
    }
    BigInteger f;
    for (int i = 0; i < hashBits_; ++i)
        if (v[i] >= 0) f = f | (BigInteger(1) << i);
    return f;
}

int SimHash::HammingDistance(const SimHash& other) const {
    // The mask drops the extra bits of a wider `other`, so with unequal widths swapping the two
    // can change the distance.
    const BigInteger x = (strSimHash_ ^ other.strSimHash_) & maskBig(hashBits_);
    int n = 0;
    for (uint8_t b : x.ToBytesBigEndian()) n += std::popcount(b);
    return n;
}

// --- Template -------------------------------------------------------------------------------------

Template& Template::Set(std::string_view key, std::string_view value) {
    const std::string needle = "{{" + std::string(key) + "}}";
    std::string out;
    size_t from = 0;
    for (size_t p = content_.find(needle); p != std::string::npos; p = content_.find(needle, from)) {
        out.append(content_, from, p - from);
        out.append(value);
        from = p + needle.size();
    }
    // A hit moves `from` past at least four braces, so 0 means nothing was found.
    if (from == 0) return *this;
    out.append(content_, from);
    content_ = std::move(out);
    return *this;
}

Template& Template::Set(const TextDictionary& dic) {
    // One pass per entry: a placeholder brought in by an earlier value can be filled by a later
    // entry.
    for (const auto& [k, v] : dic) Set(k, v);
    return *this;
}

Template& Template::Set(const ValueDictionary& dic) {
    for (const auto& [k, v] : dic) {
        // Entries visited before the absent one stay filled in when this throws.
        if (IsNull(v)) throw ArgumentNullException(k, "The value of '" + k + "' has no text form.");
        Set(k, ToText(v));
    }
    return *this;
}

namespace {

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct DataFree {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

// Two opening braces, at least one character other than a line break, as few as possible, two
// closing braces.
const pcre2_code* placeholderPattern() {
    // Compiled once, on the first call; null if that fails, which Render reports.
    static const std::unique_ptr<pcre2_code, CodeFree> code = [] {
        int err = 0;
        PCRE2_SIZE at = 0;
        // (*LF) makes line feed the only line break, so a carriage return may stand inside a
        // placeholder. PCRE2_MATCH_INVALID_UTF lets content with broken UTF-8 be searched instead
        // of ending in an error.
        const char* pattern = "(*LF)\\{\\{.+?\\}\\}";
        pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                                      PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &err, &at, nullptr);
        return std::unique_ptr<pcre2_code, CodeFree>(c);
    }();
    return code.get();
}

}  // namespace

std::string Template::Render(bool check) const {
    if (!check) return content_;
    const pcre2_code* code = placeholderPattern();
    if (!code) throw InvalidOperationException("The placeholder pattern did not compile.");
    std::unique_ptr<pcre2_match_data, DataFree> md(pcre2_match_data_create_from_pattern(code, nullptr));
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(content_.data()), content_.size(), 0, 0,
                               md.get(), nullptr);
    if (rc >= 1) {
        // Start and end offsets of the first leftover: "Hi {{name}}!" gives 3 and 11, hence
        // "{{name}}".
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.get());
        throw ArgumentException("模版变量" + content_.substr(ov[0], ov[1] - ov[0]) + "未被使用");
    }
    // A failed search, such as one that hits a match limit, must not pass for a clean miss.
    if (rc != PCRE2_ERROR_NOMATCH)
        throw InvalidOperationException("The placeholder search failed (" + std::to_string(rc) + ").");
    return content_;
}

}  // namespace RAZoro::Orbit::Tools::Strings
