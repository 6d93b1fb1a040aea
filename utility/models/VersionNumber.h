#pragma once
// A four-part release number: parses, compares, prints and adds like one.
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "utility/systems/Decimal.h"

namespace RAZoro::Orbit::Tools::Models {

class VersionNumber final {
public:
    VersionNumber() = default;
    VersionNumber(uint32_t major, uint32_t minor, uint32_t build = 0, uint32_t revision = 0)
        : major_(major), minor_(minor), build_(build), revision_(revision) {}
    // Text that does not parse gives 0.0.0.0.
    explicit VersionNumber(std::string_view version);
    explicit VersionNumber(const char* version) : VersionNumber(std::string_view(version)) {}
    // 1.5 gives 1.5.0.0. ArgumentOutOfRangeException("version") for NaN, a negative value or one
    // past the component range.
    explicit VersionNumber(double version);

    uint32_t Major() const { return major_; }
    uint32_t Minor() const { return minor_; }
    uint32_t Build() const { return build_; }
    uint32_t Revision() const { return revision_; }
    int16_t MajorRevision() const { return static_cast<int16_t>(revision_ >> 16); }
    int16_t MinorRevision() const { return static_cast<int16_t>(revision_ & 0xFFFF); }

    static VersionNumber Parse(std::string_view text) { return VersionNumber(text); }
    static bool TryParse(std::string_view text, std::optional<VersionNumber>& result);

    int CompareTo(const VersionNumber& other) const;
    int CompareTo(const std::optional<VersionNumber>& other) const { return other ? CompareTo(*other) : 1; }
    // An empty value gives 1; anything but a version raises ArgumentException("version").
    int CompareTo(const std::any& other) const;
    bool Equals(const VersionNumber& other) const { return *this == other; }
    bool Equals(const std::any& other) const;
    int32_t GetHashCode() const;
    std::string ToString() const;
    explicit operator std::string() const { return ToString(); }
    bool PrintMembers(std::string& builder) const;

    friend bool operator==(const VersionNumber&, const VersionNumber&) = default;
    friend bool operator<(const VersionNumber& a, const VersionNumber& b) { return a.CompareTo(b) < 0; }
    friend bool operator<=(const VersionNumber& a, const VersionNumber& b) { return a.CompareTo(b) <= 0; }
    friend bool operator>(const VersionNumber& a, const VersionNumber& b) { return b.CompareTo(a) < 0; }
    friend bool operator>=(const VersionNumber& a, const VersionNumber& b) { return b.CompareTo(a) <= 0; }

    // The rules with an absent version on either side.
    static bool Equal(const std::optional<VersionNumber>& a, const std::optional<VersionNumber>& b);
    static bool NotEqual(const std::optional<VersionNumber>& a, const std::optional<VersionNumber>& b) {
        return !Equal(a, b);
    }
    static bool Less(const std::optional<VersionNumber>& a, const std::optional<VersionNumber>& b);
    static bool LessOrEqual(const std::optional<VersionNumber>& a, const std::optional<VersionNumber>& b);
    static bool Greater(const std::optional<VersionNumber>& a, const std::optional<VersionNumber>& b);
    static bool GreaterOrEqual(const std::optional<VersionNumber>& a, const std::optional<VersionNumber>& b);

    // + a number adds to the major and minor parts and clears build and revision; + a whole number
    // clears the minor part too; + a version adds part by part, wrapping at 32 bits.
    friend VersionNumber operator+(const VersionNumber& v, Decimal d);
    friend VersionNumber operator+(const VersionNumber& v, double d);
    friend VersionNumber operator+(const VersionNumber& v, int32_t n);
    friend VersionNumber operator+(const VersionNumber& v, const VersionNumber& w);

private:
    uint32_t major_ = 0, minor_ = 0, build_ = 0, revision_ = 0;
};

}  // namespace RAZoro::Orbit::Tools::Models

template <>
struct std::hash<RAZoro::Orbit::Tools::Models::VersionNumber> {
    std::size_t operator()(const RAZoro::Orbit::Tools::Models::VersionNumber& v) const noexcept {
        return static_cast<uint32_t>(v.GetHashCode());
    }
};
