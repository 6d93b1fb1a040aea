/*
 * Pins down how runtime-typed values convert and how the general object helpers treat null,
 * default and empty input. The conversion tests run from the untyped ConvertTo through the typed
 * one to ChangeType, and the same input can give a different result in each, so a change to one
 * chain must be checked against the others. The later tests cover type traits, default values,
 * JSON and dictionaries, random numbers and predicate combinators. They share the two described
 * enums but no mutable state.
 */
#include <gtest/gtest.h>

#include <set>

#include "utility/strings/Errors.h"
#include "utility/systems/Convertible.h"
#include "utility/systems/ObjectExtensions.h"

namespace convtest {

// No member is 0, so the smallest is Red with 1, and the default-value test expects Red to count
// as the default.
enum class Color { Red = 1, Green = 2, Blue = 4 };
ORBIT_ENUM(Color, {"Red", Color::Red}, {"Green", Color::Green}, {"Blue", Color::Blue})

// In unsigned order -1 is the largest value, so the smallest member is Low: not listed first, not 0.
enum class Level : int8_t { None = -1, High = 9, Low = 3 };
ORBIT_ENUM(Level, {"None", Level::None}, {"High", Level::High}, {"Low", Level::Low})

enum class Plain { A, B };

}  // namespace convtest

namespace {

using namespace RAZoro::Orbit::Tools;
using convtest::Color;
using convtest::Level;
using C = IConvertibleExtensions;

TEST(Conversions, TheNonGenericChain) {
    // A conversion to the root object type yields text.
    EXPECT_EQ(C::ConvertTo(Value(5), TypeDesc::Object()), Value(std::string("5")));
    // Null and DBNull both come out as null, although the target is a plain Int32. The typed chain
    // treats the two differently.
    EXPECT_TRUE(IsNull(C::ConvertTo(Value(), TypeDesc::Scalar(TypeCode::Int32))));
    EXPECT_TRUE(IsNull(C::ConvertTo(Value(DBNull{}), TypeDesc::Scalar(TypeCode::Int32))));
    EXPECT_EQ(C::ConvertTo(Value(int64_t(7)), TypeDesc::Scalar(TypeCode::Int64)),
              Value(int64_t(7)));  // same type

    struct Case {
        Value in;
        TypeDesc to;
        Value out;
    };
    const Guid g = Guid::Parse("00112233-4455-6677-8899-aabbccddeeff");
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. The float 0.1f
    // becomes the decimal 0.1, not the longer value it has when widened to double. Enum text may
    // be a name or a number, so "4" gives Blue. An optional target yields the bare inner value.
    const Case cases[] = {
        {Value(std::string(" 42 ")), TypeDesc::Scalar(TypeCode::Int32), Value(int32_t(42))},
        {Value(2.5), TypeDesc::Scalar(TypeCode::Int32), Value(int32_t(2))},  // halves to even
        {Value(3.5), TypeDesc::Scalar(TypeCode::Int16), Value(int16_t(4))},
        {Value(Decimal::Parse("-2.5")), TypeDesc::Scalar(TypeCode::Int64), Value(int64_t(-2))},
        {Value(true), TypeDesc::Scalar(TypeCode::Byte), Value(uint8_t(1))},
        {Value(char16_t(u'A')), TypeDesc::Scalar(TypeCode::Int32), Value(int32_t(65))},
        {Value(std::string("1.25")), TypeDesc::Scalar(TypeCode::Decimal), Value(Decimal::Parse("1.25"))},
        {Value(0.1f), TypeDesc::Scalar(TypeCode::Decimal), Value(Decimal::Parse("0.1"))},
        {Value(std::string("Green")), TypeDesc::Of<Color>(), ToValue(Color::Green)},
        {Value(std::string("4")), TypeDesc::Of<Color>(), ToValue(Color::Blue)},
        {Value(std::string("00112233-4455-6677-8899-aabbccddeeff")), TypeDesc::Of<std::optional<Guid>>(),
         Value(g)},
        {Value(std::string("2024-02-10 08:30:00")), TypeDesc::Of<DateTime>(),
         Value(DateTime(2024, 2, 10, 8, 30, 0))},
        {Value(int32_t(9)), TypeDesc::Of<std::optional<int64_t>>(), Value(int64_t(9))},
        {Value(std::string("Red")), TypeDesc::Of<std::optional<Color>>(), ToValue(Color::Red)},
        {Value(int32_t(1)), TypeDesc::Scalar(TypeCode::Boolean), Value(true)},
        {Value(Decimal::Parse("3.0")), TypeDesc::String(), Value(std::string("3.0"))},
        {ToValue(Color::Blue), TypeDesc::Scalar(TypeCode::Int32), Value(int32_t(4))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(C::ConvertTo(c.in, c.to), c.out) << ToText(c.in) << " -> " << c.to.Name();
        Value r;
        // The result in r is not compared here; this line checks that the try form reports success
        // for the same input.
        EXPECT_TRUE(C::TryConvertTo(c.in, c.to, r));
    }
}

TEST(Conversions, FailuresRaiseTheirKindAndTryFormsReport) {
    struct Case {
        Value in;
        TypeDesc to;
        const char* kind;
    };
    // The kind tells where a conversion stopped. Text that cannot be read is a format error, while
    // "300" reads well but exceeds a byte's 255 and is an overflow, as is NaN to an integer. A
    // pair with no conversion at all, such as a date to Int32, is an invalid cast. An unknown enum
    // name is an argument error.
    const Case cases[] = {
        {Value(std::string("abc")), TypeDesc::Scalar(TypeCode::Int32), "FormatException"},
        {Value(std::string("300")), TypeDesc::Scalar(TypeCode::Byte), "OverflowException"},
        {Value(int32_t(-1)), TypeDesc::Scalar(TypeCode::UInt32), "OverflowException"},
        {Value(1e300), TypeDesc::Scalar(TypeCode::Int64), "OverflowException"},
        {Value(std::nan("")), TypeDesc::Scalar(TypeCode::Int32), "OverflowException"},
        {Value(std::string("green")), TypeDesc::Of<Color>(), "ArgumentException"},  // case-sensitive
        {Value(DateTime()), TypeDesc::Scalar(TypeCode::Int32), "InvalidCastException"},
        {Value(char16_t(u'A')), TypeDesc::Scalar(TypeCode::Double), "InvalidCastException"},
        {Value(std::string("x")), TypeDesc::GuidType(), "FormatException"},
        {Value(std::string("2024-13-01")), TypeDesc::Of<DateTime>(), "FormatException"},
        {Value(int32_t(1)), TypeDesc::ArrayOf(TypeDesc::Scalar(TypeCode::Int32)), "InvalidCastException"},
    };
    for (const auto& c : cases) {
        try {
            C::ConvertTo(c.in, c.to);
            // Reached when nothing was thrown. It records a failure without throwing, so the loop
            // goes on to the next case.
            ADD_FAILURE() << ToText(c.in) << " -> " << c.to.Name() << " did not fail";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind_name(), c.kind) << ToText(c.in) << " -> " << c.to.Name();
        }
        // Starts as a non-null value, so the null check after the call proves that a failed try
        // clears its output.
        Value r = Value(1);
        EXPECT_FALSE(C::TryConvertTo(c.in, c.to, r));
        EXPECT_TRUE(IsNull(r));
    }
}

TEST(Conversions, TheTypedChain) {
    // DBNull turns into the type's default, 0, whereas a real null is refused for a plain int and
    // becomes an empty optional when the target can hold one.
    EXPECT_EQ(C::ConvertTo<int>(Value(DBNull{})), 0);
    EXPECT_THROW(C::ConvertTo<int>(Value()), InvalidCastException);
    EXPECT_EQ(C::ConvertTo<std::optional<int>>(Value()), std::nullopt);
    EXPECT_EQ(C::ConvertTo<std::string>(Value(5)), "5");  // reached through the general conversion
    // To the root object type the typed chain keeps the value, where the untyped one gives text.
    EXPECT_EQ(C::ConvertTo<Value>(Value(5)), Value(5));
    EXPECT_EQ(C::ConvertTo<Color>(Value(std::string("Blue"))), Color::Blue);
    EXPECT_EQ(C::ConvertTo<double>(Value(std::string("2.5"))), 2.5);
    EXPECT_EQ(C::ConvertTo<std::optional<int>>(Value(std::string("12"))), 12);
    EXPECT_EQ(C::TryConvertTo<int>(Value(std::string("x")), 7), 7);
    // The start value 3 differs from the default, which shows that a failed try writes 0 instead
    // of leaving the variable alone.
    int out = 3;
    EXPECT_FALSE(C::TryConvertTo<int>(Value(std::string("x")), out));
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(C::TryConvertTo<int>(Value(int64_t(8)), out));
    EXPECT_EQ(out, 8);
    // The typed chain never parses text into a Guid (that step is the non-generic one's).
    EXPECT_THROW(C::ConvertTo<Guid>(Value(std::string("00112233445566778899aabbccddeeff"))),
                 InvalidCastException);
}

TEST(Conversions, ChangeType) {
    // The conversion works element by element, from texts to integers. One bad element fails the
    // whole array, as the "b" at the end of this test shows.
    EXPECT_EQ(C::ChangeTypeTo<std::vector<int32_t>>(ToValue(std::vector<std::string>{"1", "2"})),
              (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(C::ChangeTypeTo<Color>(Value(std::string("green"))), Color::Green);  // case-insensitive
    EXPECT_EQ(C::ChangeTypeTo<std::string>(Value(12.5)), "12.5");
    EXPECT_EQ(
        C::ChangeTypeTo<Guid>(Value(std::string("{00112233-4455-6677-8899-aabbccddeeff}"))).ToString("N"),
        "00112233445566778899aabbccddeeff");
    EXPECT_EQ(C::ChangeTypeTo<std::optional<int>>(Value(std::string("5"))), 5);
    EXPECT_EQ(C::ChangeTypeTo<int>(Value(), 9), 9);  // the default covers null only
    EXPECT_THROW(C::ChangeTypeTo<int>(Value(std::string("x")), 9), FormatException);
    // Without a default to fall back on, null is an error here, while ConvertTo passes it through.
    EXPECT_THROW(C::ChangeType(Value(), TypeDesc::Scalar(TypeCode::Int32)), ArgumentNullException);
    EXPECT_TRUE(IsNull(C::ChangeType(Value(DBNull{}), TypeDesc::String())));
    try {
        C::ChangeType(Value(DBNull{}), TypeDesc::Of<std::optional<int32_t>>());
        ADD_FAILURE();
    } catch (const InvalidCastException& e) {
        // The message names the inner type Int32, not the optional that was asked for. The text is
        // compared exactly, so rewording it breaks this test.
        EXPECT_STREQ(e.what(), "不能将null值转换为Int32类型!");
    }
    EXPECT_THROW(C::ChangeTypeTo<std::vector<int32_t>>(ToValue(std::vector<std::string>{"1", "b"})),
                 FormatException);
}

TEST(Conversions, NumericTypes) {
    EXPECT_TRUE(C::IsNumeric(TypeDesc::Scalar(TypeCode::SByte)));
    EXPECT_TRUE(C::IsNumeric(TypeDesc::Scalar(TypeCode::Decimal)));
    // An enum counts as numeric, but a char does not, and neither does an optional around an int.
    EXPECT_TRUE(C::IsNumeric(TypeDesc::Of<Color>()));
    EXPECT_FALSE(C::IsNumeric(TypeDesc::Scalar(TypeCode::Char)));
    EXPECT_FALSE(C::IsNumeric(TypeDesc::Of<std::optional<int>>()));
    EXPECT_FALSE(C::IsNumeric(TypeDesc::Scalar(TypeCode::DateTime)));
}

TEST(ObjectExtensions, TypeTests) {
    // These checks run at compile time: a broken rule stops the build and the test body does
    // nothing when run.
    static_assert(IsPrimitive<std::string> && IsPrimitive<char16_t> && IsPrimitive<double> &&
                  !IsPrimitive<Decimal>);
    static_assert(IsSimpleType<std::optional<Guid>> && IsSimpleType<Color> && IsSimpleType<TimeSpan> &&
                  IsSimpleType<Decimal>);
    static_assert(!IsSimpleType<DateTime> && !IsSimpleType<std::vector<int>>);
    static_assert(IsSimpleArrayType<std::vector<int>> && IsSimpleArrayType<std::string[3]> &&
                  !IsSimpleArrayType<std::vector<DateTime>>);
    static_assert(!IsSimpleArrayType<int>);
    // Lists are wider than arrays: a set qualifies, and an optional is looked through to the list
    // inside it. The element type must still be simple, which rules out DateTime.
    static_assert(IsSimpleListType<std::set<int>> && IsSimpleListType<std::vector<Guid>> &&
                  IsSimpleListType<std::optional<std::vector<int>>>);
    static_assert(!IsSimpleListType<std::optional<int>> && !IsSimpleListType<std::vector<DateTime>>);
}

TEST(ObjectExtensions, DefaultValues) {
    EXPECT_TRUE(IsDefaultValue(Level::Low));  // smallest in unsigned order
    EXPECT_FALSE(IsDefaultValue(Level::None));
    // The zero value is not a listed member. Seen as unsigned bytes the members are 3, 9 and 255,
    // so the default is Low with 3, and neither 0 nor None matches it.
    EXPECT_FALSE(IsDefaultValue(Level{}));
    EXPECT_TRUE(IsDefaultValue(Color::Red));
    EXPECT_TRUE(IsDefaultValue(convtest::Plain::A));
    EXPECT_TRUE(IsDefaultValue(-0.0));
    EXPECT_TRUE(IsDefaultValue(0.0f));
    EXPECT_FALSE(IsDefaultValue(std::nan("")));
    // An empty text is a value of its own and not the default; for text the default is null, as
    // the empty optional on the next line shows. An optional holding 0 counts as default too.
    EXPECT_FALSE(IsDefaultValue(std::string()));
    EXPECT_TRUE(IsDefaultValue(std::optional<std::string>()));
    EXPECT_TRUE(IsDefaultValue(std::optional<int>(0)));
    EXPECT_TRUE(IsDefaultValue(Decimal::Parse("0.00")));
    EXPECT_TRUE(IsDefaultValue(DateTime::MinValue()));
    EXPECT_FALSE(IsDefaultValue(DateTime(1, 1, 2)));
    EXPECT_TRUE(IsDefaultValue(DateTimeOffset::MinValue()));
    EXPECT_TRUE(IsDefaultValue(Guid()));
    EXPECT_TRUE(IsDefaultValue(char16_t(0)) && IsDefaultValue(false) && IsDefaultValue(uint64_t(0)));
    EXPECT_FALSE(IsDefaultValue(std::vector<int>()));
    EXPECT_TRUE(IsDefaultValue(std::shared_ptr<int>()));
    EXPECT_TRUE(IsDefaultValue(TimeSpan()));
    // The same rules on runtime-typed values.
    EXPECT_TRUE(IsDefaultValue(Value()));
    EXPECT_TRUE(IsDefaultValue(ToValue(Level::Low)));
    EXPECT_FALSE(IsDefaultValue(ToValue(Level::None)));
    EXPECT_TRUE(IsDefaultValue(Value(-0.0)));
    EXPECT_FALSE(IsDefaultValue(Value(std::string())));
    // DBNull is a value that stands for a missing one, so it differs from the null Value, which is
    // default.
    EXPECT_FALSE(IsDefaultValue(Value(DBNull{})));
}

TEST(ObjectExtensions, EmptyNullAndFluentHelpers) {
    // Text made of blanks alone counts as empty, while a number such as 0 never does.
    EXPECT_TRUE(IsNullOrEmpty(std::string("   ")));
    EXPECT_TRUE(IsNullOrEmpty(std::vector<int>()));
    EXPECT_FALSE(IsNullOrEmpty(0));
    EXPECT_TRUE(IsNullOrEmpty(std::optional<std::string>()));
    EXPECT_TRUE(IsNullOrEmpty(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(IsNullOrEmpty(std::vector<int>{0}));
    EXPECT_TRUE(IsNullOrEmpty(Value(std::string("\t"))));
    EXPECT_EQ(IfNull(std::optional<int>(), std::optional<int>(4)), 4);
    EXPECT_EQ(IfNull(0, 4), 0);  // value types are never null
    EXPECT_EQ(Next(3, [](int x) { return x * 2; }), 6);
}

TEST(ObjectExtensions, JsonRoundTripsAndDictionaries) {
    // A null gives empty text, not the JSON word null, and empty text reads back as an empty
    // vector. Broken JSON still raises the parser's own exception.
    EXPECT_EQ(ToJsonString(std::optional<int>()), "");
    EXPECT_EQ(ToJsonString(std::vector<int>{1, 2}), "[1,2]");
    EXPECT_EQ(FromJson<std::vector<int>>(""), std::vector<int>{});
    EXPECT_EQ(FromJson<std::vector<int>>("[3]"), std::vector<int>{3});
    EXPECT_THROW(FromJson<std::vector<int>>("[3"), nlohmann::json::parse_error);

    // The ordered parser keeps b before a, and the entries are compared in that order. Values turn
    // into text: null becomes empty, true becomes "True" and a nested object stays compact JSON.
    const auto json = nlohmann::ordered_json::parse(R"({"b":"x","a":1.5,"n":null,"t":true,"o":{"k":[1]}})");
    const TextDictionary d = ToDictionary(json);
    std::vector<std::pair<std::string, std::string>> entries(d.begin(), d.end());
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{
                           {"b", "x"}, {"a", "1.5"}, {"n", ""}, {"t", "True"}, {"o", R"({"k":[1]})"}}));
    EXPECT_TRUE(ToDictionary(nlohmann::ordered_json()).empty());

    const std::map<int, std::string> m{{2, "two"}, {1, "one"}};
    const ValueDictionary md = ToDictionary(m);
    // The integer keys became text, so the entry for 1 is found under "1".
    EXPECT_EQ(md.at("1"), Value(std::string("one")));
    EXPECT_EQ(md.size(), 2u);
    const std::map<Decimal, int> same{{Decimal::Parse("1.5"), 1}};
    EXPECT_EQ(ToDictionary(same).count("1.5"), 1u);
    EXPECT_TRUE(ToDictionary(std::shared_ptr<std::map<int, int>>()).empty());
}

TEST(RandomExtensions, GaussWithInjectedDrawsAndStrictNextStaysInRange) {
    struct Draws : IRandom {
        std::vector<double> values;
        std::size_t at = 0;
        // The checked access throws if more draws are asked for than the test supplied, and the
        // counter shows how many were used.
        double NextDouble() override { return values.at(at++); }
    };
    Draws d;
    // The first draw makes 1 - u1 equal to e^-2, so the Box-Muller radius sqrt(-2 ln(1 - u1)) is
    // 2. With the second draw the angle factor is sin(2π(1 - 0.75)) = 1, so the result lies two
    // deviations of 3 above the mean 10, at 16.
    d.values = {1 - std::exp(-2.0), 0.75};
    EXPECT_NEAR(RandomExtensions::NextGauss(d, 10, 3), 10 + 2 * 3, 1e-12);
    EXPECT_EQ(d.at, 2u);  // u1 first, then u2
    for (int i = 0; i < 50; ++i) {
        const int v = RandomExtensions::StrictNext(10);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 10);
    }
    // The upper bound is excluded, so a bound of 1 leaves 0 as the sole result.
    EXPECT_EQ(RandomExtensions::StrictNext(1), 0);
    EXPECT_THROW(RandomExtensions::StrictNext(-1), ArgumentOutOfRangeException);
}

TEST(LinqExtension, CombinatorsShortCircuitAndKeepTheLeftSide) {
    // Counts how often the right side runs. The inputs 3 and 7 pass the left test and reach it,
    // while 0 fails on the left, which leaves the count at 2.
    int rightCalls = 0;
    const Predicate<int> gt1 = [](int x) { return x > 1; };
    const Predicate<int> lt5 = [&rightCalls](int x) {
        ++rightCalls;
        return x < 5;
    };
    const auto both = LinqExtension::And(gt1, lt5);
    EXPECT_TRUE(both(3));
    EXPECT_FALSE(both(7));
    EXPECT_FALSE(both(0));
    EXPECT_EQ(rightCalls, 2);  // not asked for 0
    const auto either = LinqExtension::Or(gt1, lt5);
    EXPECT_TRUE(either(9));
    EXPECT_EQ(rightCalls, 2);  // not asked when the left side holds
    // A false condition hands back the left predicate itself, not a new one that wraps it.
    EXPECT_TRUE(LinqExtension::AndIf(gt1, false, lt5).SameAs(gt1));
    int asked = 0;
    const auto cond = [&asked] {
        ++asked;
        return true;
    };
    // The left side accepts 8, so the false result proves that the right side was joined in. The
    // condition ran once over building and calling together.
    EXPECT_FALSE(LinqExtension::AndIf(gt1, cond, lt5)(8));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(LinqExtension::OrIf(gt1, false, lt5).SameAs(gt1));
    EXPECT_TRUE(LinqExtension::OrIf(gt1, true, lt5)(0));
}

}  // namespace
