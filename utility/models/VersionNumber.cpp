/*
 * Turns text and numbers into four-part versions, orders them, prints them and adds to them. Text
 * goes through ParseVersion, which cuts it at the dots and hands each piece to ParseComponent; the
 * text constructor and TryParse share that path and differ in how they report a refusal. Ordering
 * rests on the part-by-part CompareTo, and the static helpers extend it so that an absent version
 * sorts below a present one.
 */
#include "utility/models/VersionNumber.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "utility/strings/Errors.h"

namespace RAZoro::Orbit::Tools::Models {

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A decimal integer with surrounding white space and a leading sign, fitting int32, not negative.
std::optional<uint32_t> ParseComponent(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit keeps a long run of digits from overflowing int64. One past
        // the int32 maximum still gets through here and is refused once the sign has been applied.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    }
    // "-0" becomes 0 and is accepted, while "-5" stays negative and is refused below.
    if (negative) value = -value;
    if (value < 0 || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<VersionNumber> ParseVersion(std::string_view text) {
    std::vector<uint32_t> parts;
    std::size_t pos = 0;
    while (true) {
        std::size_t dot = text.find('.', pos);
        // Two dots in a row or a dot at either end give an empty piece, which ParseComponent
        // refuses, so "1..2" and "1.2." do not parse.
        auto piece = text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        auto value = ParseComponent(piece);
        if (!value || parts.size() == 4) return std::nullopt;
        parts.push_back(*value);
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    if (parts.size() < 2) return std::nullopt;
    parts.resize(4, 0);
    return VersionNumber(parts[0], parts[1], parts[2], parts[3]);
}

int32_t TruncateToInt32(double d) {
    double t = std::trunc(d);
    // The range test is negated as a whole because NaN fails both comparisons and must end in the
    // exception, not in the cast.
    if (!(t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max()))
        throw OverflowException();
    return static_cast<int32_t>(t);
}

int32_t TruncateToInt32(Decimal d) {
    int64_t t = Decimal::Truncate(d).ToInt64();
    if (t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max())
        throw OverflowException();
    return static_cast<int32_t>(t);
}

}  // namespace

VersionNumber::VersionNumber(std::string_view version) {
    if (auto v = ParseVersion(version)) *this = *v;
}

VersionNumber::VersionNumber(double version) {
    if (!(version >= 0 && version < 4294967296.0))
        throw ArgumentOutOfRangeException("version", std::to_string(version));
    double major = std::trunc(version);
    major_ = static_cast<uint32_t>(major);
    // One decimal digit is used: 1.25 leaves 0.25, which times 10 is 2.5 and truncates to 2,
    // giving 1.2.0.0.
    minor_ = static_cast<uint32_t>(std::trunc((version - major) * 10));
}

bool VersionNumber::TryParse(std::string_view text, std::optional<VersionNumber>& result) {
    result = ParseVersion(text);
    return result.has_value();
}

int VersionNumber::CompareTo(const VersionNumber& o) const {
    if (this == &o) return 0;
    const uint32_t a[] = {major_, minor_, build_, revision_};
    const uint32_t b[] = {o.major_, o.minor_, o.build_, o.revision_};
    // The first differing part decides, compared as numbers, so 1.10 is above 1.9. Subtracting the
    // parts instead would wrap, since they are unsigned.
    for (int i = 0; i < 4; ++i)
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    return 0;
}

int VersionNumber::CompareTo(const std::any& other) const {
    if (!other.has_value()) return 1;
    if (const auto* v = std::any_cast<VersionNumber>(&other)) return CompareTo(*v);
    if (const auto* v = std::any_cast<std::optional<VersionNumber>>(&other)) return CompareTo(*v);
    throw ArgumentException("version");
}

// A foreign type or an empty value is simply unequal here, where CompareTo throws or returns 1.
bool VersionNumber::Equals(const std::any& other) const {
    if (const auto* v = std::any_cast<VersionNumber>(&other)) return *this == *v;
    if (const auto* v = std::any_cast<std::optional<VersionNumber>>(&other)) return *v && *this == **v;
    return false;
}

int32_t VersionNumber::GetHashCode() const {
    uint32_t h = (major_ << 28) | ((minor_ & 0xFF) << 20) | ((build_ & 0xFF) << 12) | (revision_ & 0xFFF);
    return static_cast<int32_t>(h);
}

std::string VersionNumber::ToString() const {
    std::string s = std::to_string(major_) + "." + std::to_string(minor_);
    if (build_ != 0 || revision_ != 0) s += "." + std::to_string(build_);
    if (revision_ != 0) s += "." + std::to_string(revision_);
    return s;
}

bool VersionNumber::PrintMembers(std::string& b) const {
    b += "Major = " + std::to_string(major_) + ", Minor = " + std::to_string(minor_) +
         ", Build = " + std::to_string(build_) + ", Revision = " + std::to_string(revision_) +
         ", MajorRevision = " + std::to_string(MajorRevision()) +
         ", MinorRevision = " + std::to_string(MinorRevision());
    return true;
}

bool VersionNumber::Equal(const std::optional<VersionNumber>& a, const std::optional<VersionNumber>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b;
}
bool VersionNumber::Less(const std::optional<VersionNumber>& a, const std::optional<VersionNumber>& b) {
    // Two absent versions are not less than each other. With only b absent, CompareTo gives 1 and
    // the answer is false.
    return !a ? b.has_value() : a->CompareTo(b) < 0;
}
bool VersionNumber::LessOrEqual(const std::optional<VersionNumber>& a,
                                const std::optional<VersionNumber>& b) {
    return !a ? true : a->CompareTo(b) <= 0;
}
bool VersionNumber::Greater(const std::optional<VersionNumber>& a, const std::optional<VersionNumber>& b) {
    return !b ? a.has_value() : b->CompareTo(a) < 0;
}
bool VersionNumber::GreaterOrEqual(const std::optional<VersionNumber>& a,
                                   const std::optional<VersionNumber>& b) {
    return !b ? true : b->CompareTo(a) <= 0;
}

VersionNumber operator+(const VersionNumber& v, Decimal d) {
    int32_t n = TruncateToInt32(d);
    int32_t m = TruncateToInt32((d - Decimal(n)) * Decimal(10));
    return {v.major_ + static_cast<uint32_t>(n), v.minor_ + static_cast<uint32_t>(m), 0, 0};
}

VersionNumber operator+(const VersionNumber& v, double d) {
    int32_t n = TruncateToInt32(d);
    int32_t m = TruncateToInt32((d - n) * 10);
    return {v.major_ + static_cast<uint32_t>(n), v.minor_ + static_cast<uint32_t>(m), 0, 0};
}

VersionNumber operator+(const VersionNumber& v, int32_t n) {
    return {v.major_ + static_cast<uint32_t>(n), 0, 0, 0};
}

VersionNumber operator+(const VersionNumber& v, const VersionNumber& w) {
    return {v.major_ + w.major_, v.minor_ + w.minor_, v.build_ + w.build_, v.revision_ + w.revision_};
}

}  // namespace RAZoro::Orbit::Tools::Models
