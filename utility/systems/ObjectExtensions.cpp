/*
 * Implements the runtime-typed and non-template parts: default and emptiness tests on Value, JSON
 * objects flattened to text, and random draws. The Value tests inspect the held alternative, and
 * both JSON overloads share one template.
 */
#include "utility/systems/ObjectExtensions.h"

#include <cmath>
#include <cstring>
#include <random>

namespace RAZoro::Orbit::Tools {

bool IsDefaultValue(const Value& v) {
    return std::visit(
        [](const auto& x) -> bool {
            using X = std::decay_t<decltype(x)>;
            // Alternatives not named here go to the template overload for their own type, so a
            // held int 0 is default just as a plain int 0 is.
            if constexpr (std::is_same_v<X, std::monostate>)
                return true;
            else if constexpr (std::is_same_v<X, DBNull>)
                return false;  // a reference object
            else if constexpr (std::is_same_v<X, EnumValue>)
                return x.value == x.type->FirstValue();
            else if constexpr (std::is_same_v<X, std::shared_ptr<const ValueArray>>)
                return false;
            else
                return IsDefaultValue(x);
        },
        v);
}

bool IsNullOrEmpty(const Value& v) {
    if (IsNull(v)) return true;
    if (auto* s = std::get_if<std::string>(&v)) return Strings::TrimWhiteSpace(*s).empty();
    // A null array pointer counts as empty and must be tested before items is read.
    if (auto* a = std::get_if<std::shared_ptr<const ValueArray>>(&v)) return !*a || (*a)->items.empty();
    return false;
}

namespace {
template <class J>
TextDictionary textDictionary(const J& json) {
    TextDictionary out;
    if (!json.is_object()) return out;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const auto& v = it.value();
        std::string text;
        // Strings are taken out directly because dump would add quotes and escapes.
        if (v.is_string())
            text = v.template get<std::string>();
        else if (v.is_null())
            text = "";
        else if (v.is_boolean())
            text = v.template get<bool>() ? "True" : "False";
        else
            text = v.dump();
        out[it.key()] = std::move(text);
    }
    return out;
}
}  // namespace

TextDictionary ToDictionary(const nlohmann::ordered_json& json) {
    return textDictionary(json);
}
TextDictionary ToDictionary(const nlohmann::json& json) {
    return textDictionary(json);
}

int RandomExtensions::StrictNext(int maxValue) {
    if (maxValue < 0)
        throw ArgumentOutOfRangeException("maxValue", std::to_string(maxValue),
                                          "'maxValue' must be greater than zero.");
    // Covers 0 as well as 1; for 0 the distribution below would get the invalid range 0 to -1.
    if (maxValue <= 1) return 0;
    const auto bytes = Guid::NewGuid().ToByteArray();
    int32_t seed;
    std::memcpy(&seed, bytes.data(), sizeof seed);  // little-endian, as the bytes are laid out
    std::mt19937 gen(static_cast<uint32_t>(seed));
    // Both bounds are inclusive, hence maxValue - 1.
    return std::uniform_int_distribution<int>(0, maxValue - 1)(gen);
}

double RandomExtensions::NextGauss(IRandom& rand, double mean, double stdDev) {
    const double u1 = rand.NextDouble();
    const double u2 = rand.NextDouble();
    constexpr double kTwoPi = 6.283185307179586;
    // A draw can be 0 but not 1, so 1 - u1 stays above 0 and the logarithm is finite.
    return std::sqrt(-2.0 * std::log(1.0 - u1)) * std::sin(kTwoPi * (1.0 - u2)) * stdDev + mean;
}

}  // namespace RAZoro::Orbit::Tools
