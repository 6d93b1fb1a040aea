#pragma once
// SimHash: a locality-sensitive fingerprint of a text (every UTF-16 unit one token, all tokens of
// equal weight), and the distance of two fingerprints in differing bits. Template: "{{name}}"
// placeholders filled by name, with a check that none is left when rendering.
#include <cstdint>
#include <string>
#include <string_view>

#include "utility/systems/BigInteger.h"
#include "utility/systems/ObjectExtensions.h"

namespace RAZoro::Orbit::Tools::Strings {

class SimTokenizer {
public:
    explicit SimTokenizer(std::u16string source) : source_(std::move(source)), length_(source_.size()) {}
    bool HasMoreTokens() const { return index_ < length_; }
    // The one-unit text at the current position.
    std::u16string NextToken() { return std::u16string(1, source_.at(index_++)); }

private:
    std::u16string source_;
    size_t index_ = 0;
    size_t length_ = 0;
};

class SimHash {
public:
    // Widths are budgets on the counters: 0 to kMaxHashBits, ArgumentOutOfRangeException otherwise.
    static constexpr int kMaxHashBits = 4096;

    explicit SimHash(std::string_view tokens, int hashBits = 128);

    const BigInteger& StrSimHash() const { return strSimHash_; }
    // Set bits of the two fingerprints' xor, below this one's width.
    int HammingDistance(const SimHash& other) const;

    // The hash of one token with B = the width: x = first unit << 7; for each unit c,
    // x = ((x * 1000003) ^ c) mod 2^B; then x ^ the token's length.
    BigInteger Hash(std::u16string_view source) const;

private:
    BigInteger GetSimHash() const;

    std::u16string tokens_;
    int hashBits_;
    BigInteger strSimHash_;
};

class Template {
public:
    explicit Template(std::string content) : content_(std::move(content)) {}
    static Template Create(std::string content) { return Template(std::move(content)); }

    // Every "{{key}}" becomes value (exact, case-sensitive); the value is not searched again.
    Template& Set(std::string_view key, std::string_view value);
    Template& Set(const TextDictionary& dic);
    // Each value's text form; an absent value is ArgumentNullException naming its key.
    Template& Set(const ValueDictionary& dic);
    // Each public member of a described type fills the placeholder of its name.
    template <class T>
    requires Described<std::remove_cvref_t<T>> Template& Set(const T& obj) { return Set(ToDictionary(obj)); }

    // The content; with check, a placeholder left is ArgumentException "模版变量" + it + "未被使用".
    std::string Render(bool check = true) const;

private:
    std::string content_;
};

}  // namespace RAZoro::Orbit::Tools::Strings
