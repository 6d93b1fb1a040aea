#pragma once
// A package version: four unsigned 32-bit numbers, ordered number by number. The all-zero version
// means that nothing is installed. A version does not change once made, so records may share one.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "utility/strings/Format.h"

namespace ROZazuvi {

using FormatException = RAZoro::Orbit::Tools::Strings::FormatException;

class Version {
public:
    uint32_t Major = 0;
    uint32_t Minor = 0;
    uint32_t Build = 0;
    uint32_t Res = 0;

    Version() = default;
    Version(uint32_t major, uint32_t minor, uint32_t build, uint32_t res)
        : Major(major), Minor(minor), Build(build), Res(res) {}
    // From "a.b.c" or "a.b.c.d" (pieces after the fourth ignored; blanks around a piece and a leading
    // plus sign allowed). Fewer than three pieces give 0.0.0.0. A piece that is not an unsigned
    // decimal number of 32 bits throws FormatException.
    explicit Version(std::string_view version);

    bool IsValid() const { return Major != 0 || Minor != 0 || Build != 0 || Res != 0; }
    std::string ToString() const;
    // -1, 0 or 1.
    int CompareTo(const Version& version) const;
    // False for no version.
    bool Equals(const Version* obj) const { return obj && CompareTo(*obj) == 0; }

    friend bool operator==(const Version& a, const Version& b) { return a.CompareTo(b) == 0; }
    friend std::strong_ordering operator<=>(const Version& a, const Version& b) {
        return a.CompareTo(b) <=> 0;
    }
};

}  // namespace ROZazuvi
