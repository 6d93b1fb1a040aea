#include <gtest/gtest.h>

#include "utility/strings/CamelCase.h"

namespace RAZoro::Orbit::Tools::Strings {
namespace {

TEST(ToCamelCase, LowersTheLeadingCapitalsButKeepsTheOneThatStartsTheNextWord) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Type", "type"},
        {"SessionToken", "sessionToken"},
        {"YAxisLabel", "yAxisLabel"},
        {"URL", "url"},
        {"URLValue", "urlValue"},
        {"ID2", "id2"},
        {"AB1c", "ab1c"},
        {"A", "a"},
        {"", ""},
        // Names that do not start with a capital are left as they are.
        {"fps", "fps"},
        {"abStreamPoolTotalInUseMb", "abStreamPoolTotalInUseMb"},
        {"_Private", "_Private"},
        {"1Up", "1Up"},
        // Only the leading run changes.
        {"MetricKeys", "metricKeys"},
        {"HTTPServerURL", "httpServerURL"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToCamelCase(c.name), c.expected) << c.name;
        // The quick answer agrees with the rule itself.
        EXPECT_EQ(IsCamelCase(c.name), std::string(c.expected) == c.name) << c.name;
    }
}

}  // namespace
}  // namespace RAZoro::Orbit::Tools::Strings
