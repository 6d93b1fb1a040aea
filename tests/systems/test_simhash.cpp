#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "utility/strings/Errors.h"
#include "utility/systems/Describe.h"
#include "utility/systems/SimHash.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using Strings::SimHash;
using Strings::SimTokenizer;
using Strings::Template;

TEST(SimHash, KnownFingerprintsAndDistances) {
    EXPECT_EQ(SimHash("a").StrSimHash().ToString(), "12416037344");
    EXPECT_EQ(SimHash("a").Hash(u"a").ToString(), "12416037344");
    EXPECT_EQ(SimHash("a").Hash(u"").ToString(), "0");
    EXPECT_EQ(SimHash("a").HammingDistance(SimHash("b")), 14);
    EXPECT_EQ(SimHash("hello world").HammingDistance(SimHash("hello world")), 0);
    EXPECT_EQ(SimHash("listen").HammingDistance(SimHash("silent")), 0);
    EXPECT_EQ(SimHash("你好世界").HammingDistance(SimHash("世界你好")), 0);
    // The empty text sets every bit of its width.
    EXPECT_EQ(SimHash("", 64).StrSimHash(), BigInteger::FromUInt64(UINT64_MAX));
    EXPECT_EQ(SimHash("", 128).StrSimHash().BitLength(), 128);
    EXPECT_EQ(SimHash("", 0).StrSimHash(), BigInteger());
    // Widths: a 64-bit fingerprint is the low bits of the 128-bit hash for one character; the
    // distance counts the bits below the width of the one it is called on.
    const SimHash wide("", 128), narrow("", 64);
    EXPECT_EQ(narrow.HammingDistance(wide), 0);
    EXPECT_EQ(wide.HammingDistance(narrow), 64);
    EXPECT_EQ(SimHash("a", 64).StrSimHash().ToString(), "12416037344");
    EXPECT_EQ(SimHash("a", 16).StrSimHash(), BigInteger(12416037344 & 0xFFFF));
    // Past 128 bits the big arithmetic agrees with the 128-bit one on the low bits.
    const BigInteger big = SimHash("some longer text", 256).StrSimHash();
    const BigInteger small = SimHash("some longer text", 128).StrSimHash();
    EXPECT_EQ(big & ((BigInteger(1) << 128) - BigInteger(1)), small);
    EXPECT_LE(big.BitLength(), 256);
    EXPECT_THROW(SimHash("a", -1), ArgumentOutOfRangeException);
    EXPECT_THROW(SimHash("a", SimHash::kMaxHashBits + 1), ArgumentOutOfRangeException);
    // Similar texts lie closer than unrelated ones.
    EXPECT_LT(SimHash("the quick brown fox").HammingDistance(SimHash("the quick brown fix")),
              SimHash("the quick brown fox").HammingDistance(SimHash("0123456789")));
}

TEST(SimHash, TokenizerGivesEveryUtf16Unit) {
    SimTokenizer t(u"a\U0001F600");
    std::u16string seen;
    while (t.HasMoreTokens()) seen += t.NextToken();
    EXPECT_EQ(seen, u"a\U0001F600");
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_FALSE(SimTokenizer(u"").HasMoreTokens());
}

struct Greeting {
    std::string Name;
    int Count = 0;
};
ORBIT_DESCRIBE(Greeting, ORBIT_FIELD(Greeting, Name), ORBIT_FIELD(Greeting, Count))

TEST(Template, FillsPlaceholdersByExactName) {
    struct Case {
        const char* content;
        const char* rendered;
    };
    const Case cases[] = {
        {"Hi {{name}}, {{name}}!", "Hi Bob, Bob!"},
        {"{{ name }} {{Name}}", "{{ name }} {{Name}}"},
        {"{{name}}{{name}}", "BobBob"},
        {"no placeholders", "no placeholders"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Template::Create(c.content).Set("name", "Bob").Render(false), c.rendered);

    // A value holding a placeholder is filled by later calls, not by the same one.
    EXPECT_EQ(Template("{{a}}").Set("a", "{{a}}{{b}}").Set("b", "x").Render(false), "{{a}}x");
    EXPECT_EQ(Template("{{a}}").Set("a", "[{{a}}]").Render(false), "[{{a}}]");

    TextDictionary text{{"a", "1"}, {"b", "{{a}}"}};
    EXPECT_EQ(Template("{{b}}-{{a}}").Set(text).Render(false), "{{a}}-1");  // dictionary order
    ValueDictionary values{{"n", Value(int64_t(5))}, {"s", Value(std::string("x"))}};
    EXPECT_EQ(Template("{{n}}{{s}}").Set(values).Render(), "5x");
    ValueDictionary absent{{"n", Value()}};
    EXPECT_THROW(Template("{{n}}").Set(absent), ArgumentNullException);
    EXPECT_EQ(Template("{{Name}} x{{Count}}").Set(Greeting{"Ann", 3}).Render(), "Ann x3");
}

TEST(Template, RenderCheckNamesTheFirstPlaceholderLeft) {
    struct Case {
        const char* content;
        const char* error;  // nullptr: renders
    };
    const Case cases[] = {
        {"a {{x}} b {{y}}", "模版变量{{x}}未被使用"},
        {"{{}}", nullptr},
        {"{{\n}}", nullptr},
        {"{{a\nb}}", nullptr},
        {"{{}}} ", "模版变量{{}}}未被使用"},
        {"{ {x} }", nullptr},
        {"{{ x }}", "模版变量{{ x }}未被使用"},
        {"{{甲}}", "模版变量{{甲}}未被使用"},
        {"\xFF{{x}}", "模版变量{{x}}未被使用"},
    };
    for (const auto& c : cases) {
        Template t(c.content);
        EXPECT_EQ(t.Render(false), c.content);
        if (!c.error) {
            EXPECT_EQ(t.Render(true), c.content);
            continue;
        }
        try {
            t.Render(true);
            ADD_FAILURE() << c.content;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        EXPECT_EQ(t.Render(false), c.content);  // the content stays
    }
}

TEST(Template, HugeTemplatesRender) {
    const std::string body(1 << 20, 'x');
    EXPECT_THROW(Template("{{" + body + "}}").Render(), ArgumentException);
    EXPECT_EQ(Template("{{k}}" + body).Set("k", "v").Render().size(), body.size() + 1);
    // Many openings and no closing: the search still ends.
    std::string opens;
    for (int i = 0; i < (1 << 19); ++i) opens += "{{";
    EXPECT_EQ(Template(opens).Render().size(), opens.size());
}

}  // namespace
