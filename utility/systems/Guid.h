#pragma once
// Guid: 16 bytes, held in the order ToByteArray gives them (the first three groups of the text form
// are little-endian), so the text form is "00112233-4455-6677-8899-aabbccddeeff" for
// bytes 33 22 11 00 55 44 77 66 88 99 aa bb cc dd ee ff.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utility/strings/Format.h"

namespace RAZoro::Orbit::Tools {

class Guid {
public:
    using Bytes = std::array<uint8_t, 16>;

    constexpr Guid() = default;  // the all-zero Guid
    explicit constexpr Guid(const Bytes& bytes) : b_(bytes) {}

    // A random (version 4) Guid from the system's cryptographic generator.
    static Guid NewGuid();
    static constexpr Guid Empty() { return Guid(); }

    // The forms "D" (32 hex digits in groups 8-4-4-4-12), "N" (32 digits), "B" ({D}) and "P" ((D)),
    // either letter case, with surrounding white space; FormatException otherwise.
    static Guid Parse(std::string_view text);
    static std::optional<Guid> TryParse(std::string_view text);

    const Bytes& ToByteArray() const { return b_; }
    // "D" (the default), "N", "B" or "P", lower-case hex; FormatException for other formats.
    std::string ToString(std::string_view format = "D") const;

    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;

private:
    Bytes b_{};
};

namespace Strings {
template <>
struct Formatter<Guid> {
    static std::string format(const Guid& g, std::string_view pattern) {
        return g.ToString(pattern.empty() ? "D" : pattern);
    }
};
}  // namespace Strings

}  // namespace RAZoro::Orbit::Tools

template <>
struct std::hash<RAZoro::Orbit::Tools::Guid> {
    std::size_t operator()(const RAZoro::Orbit::Tools::Guid& g) const noexcept {
        std::size_t h = 1469598103934665603ull;
        for (uint8_t x : g.ToByteArray()) h = (h ^ x) * 1099511628211ull;
        return h;
    }
};
