// Equality, hash, presence, text form and merging of the document messages.
#include <functional>
#include <memory>
#include <ostream>

#include "FishAnimTestUtil.h"

namespace fishanim_test {
namespace {

using google::protobuf::Message;
using MessageFactory = std::function<std::unique_ptr<Message>()>;

// Checks the rules that the pb helpers for equality, hashing, presence, text and merging apply to
// document messages. FromText and FromBytes return factories that build a new message on each
// call, which lets one table mix message types behind a Message pointer. They capture a
// string_view and not a copy, so the text must outlive the factory, as the string literals used
// here do. In general, zero numbers and empty plain texts count as unset, while optional texts and
// submessages keep their presence even when empty; equality alone treats an absent and an empty
// optional text as the same.
template <class M>
MessageFactory FromText(std::string_view text) {
    return [text] { return std::make_unique<M>(Text<M>(text)); };
}

// Wire bytes allow cases that the text form cannot express, such as a chosen NaN payload or the
// order in which unknown fields arrive.
template <class M>
MessageFactory FromBytes(std::string_view hex) {
    return [hex] { return std::make_unique<M>(Parse<M>(Bytes(hex))); };
}

// The label becomes part of the test name, so it must be unique within the table and hold only
// letters, digits or underscores.
struct PairCase {
    const char* label;
    MessageFactory a;
    MessageFactory b;
    bool equal;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PairCase; otherwise failures would show the struct as raw bytes.
void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.label;
}

class EqualityAndHash : public ::testing::TestWithParam<PairCase> {};

TEST_P(EqualityAndHash, AgreeOnEveryPair) {
    const auto a = GetParam().a();
    const auto b = GetParam().b();
    // Asked in both directions, because equality must not depend on which message comes first.
    EXPECT_EQ(pb::Equals(*a, *b), GetParam().equal);
    EXPECT_EQ(pb::Equals(*b, *a), GetParam().equal);
    // Holds for the NaN pairs too, where comparing floats with == would say false.
    EXPECT_TRUE(pb::Equals(*a, *a));
    // Only equal pairs are compared, since unequal messages may share a hash. An absent and an
    // empty path count as equal, so the hash must treat them alike as well.
    if (GetParam().equal) {
        EXPECT_EQ(pb::HashCode(*a), pb::HashCode(*b));
    }
}

// Floats behave as if compared by bit pattern: identical NaNs are equal, while 0.0 and -0.0 are
// not. Unknown fields are compared number by number, so the order between different numbers is
// ignored, but the order of values under one number counts. Empty texts are ignored as optional
// fields yet count as list entries.
INSTANTIATE_TEST_SUITE_P(
    Messages, EqualityAndHash,
    ::testing::Values(
        PairCase{"IdenticalNaNs", FromBytes<pb::Vector3>("0D 00 00 C0 7F"),
                 FromBytes<pb::Vector3>("0D 00 00 C0 7F"), true},
        PairCase{"DifferentNaNPayloads", FromBytes<pb::Vector3>("0D 01 00 C0 7F"),
                 FromBytes<pb::Vector3>("0D 00 00 C0 7F"), false},
        PairCase{"PositiveAndNegativeZero", FromText<pb::Vector3>("x: 0.0"), FromText<pb::Vector3>("x: -0.0"),
                 false},
        PairCase{"AbsentAndPresentEmptyPath", FromText<pb::Asset>("name: \"a\""),
                 FromText<pb::Asset>("name: \"a\" path: \"\""), true},
        PairCase{"AbsentAndPresentEmptyTextsDeepInADocument",
                 FromText<pb::Anim>("assets { node_path: \"\" parent_name: \"\" } setting {}"),
                 FromText<pb::Anim>("assets {} setting {}"), true},
        PairCase{"DifferentPaths", FromText<pb::Asset>("path: \"a\""), FromText<pb::Asset>("path: \"b\""),
                 false},
        PairCase{"AbsentAndPresentEmptyMessage", FromText<pb::Asset>(""),
                 FromText<pb::Asset>("init_scale {}"), false},
        PairCase{"OneofMembersOfDifferentKinds", FromText<pb::Data>("value_int {}"),
                 FromText<pb::Data>("value_bool {}"), false},
        PairCase{"SameOneofMemberDeeplyEqual",
                 FromText<pb::Data>("name: \"n\" value_int { value: 1 max: 9 }"),
                 FromText<pb::Data>("name: \"n\" value_int { value: 1 max: 9 }"), true},
        PairCase{"ListOrderMatters", FromText<pb::Event>("params: \"a\" params: \"b\""),
                 FromText<pb::Event>("params: \"b\" params: \"a\""), false},
        PairCase{"EmptyTextStillCountsInAList", FromText<pb::Event>("params: \"\" params: \"x\""),
                 FromText<pb::Event>("params: \"x\""), false},
        PairCase{"DeepNodeTreesEqual", FromText<pb::Node>("nodes { nodes { nodes { nodeType: 4 } } }"),
                 FromText<pb::Node>("nodes { nodes { nodes { nodeType: 4 } } }"), true},
        PairCase{"DeepNodeTreesDiffer", FromText<pb::Node>("nodes { nodes { nodes { nodeType: 4 } } }"),
                 FromText<pb::Node>("nodes { nodes { nodes { nodeType: 1 } } }"), false},
        PairCase{"UnknownFieldAgainstNone", FromBytes<pb::Vector3>("48 07"), FromText<pb::Vector3>(""),
                 false},
        PairCase{"SameUnknownFields", FromBytes<pb::Vector3>("48 07 52 01 61"),
                 FromBytes<pb::Vector3>("48 07 52 01 61"), true},
        PairCase{"UnknownFieldsOfDifferentNumbersInOtherOrder", FromBytes<pb::Vector3>("48 07 52 01 61"),
                 FromBytes<pb::Vector3>("52 01 61 48 07"), true},
        PairCase{"UnknownValuesOfOneNumberInOtherOrder", FromBytes<pb::Vector3>("48 01 48 02"),
                 FromBytes<pb::Vector3>("48 02 48 01"), false},
        PairCase{"DifferentMessageTypes", FromText<pb::DataInt>(""), FromText<pb::DataBool>(""), false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MessageHash, SpreadsValuesOverFields) {
    // Equal values in different fields must not cancel each other out.
    const auto xy = Text<pb::Vector3>("x: 1 y: 1");
    const auto none = Text<pb::Vector3>("");
    const auto x = Text<pb::Vector3>("x: 1");
    const auto y = Text<pb::Vector3>("y: 1");
    // If value hashes were merely XORed together, the two equal values would cancel out and xy
    // would hash like the empty message.
    EXPECT_NE(pb::HashCode(xy), pb::HashCode(none));
    // Fails if the hash ignores which field a value belongs to, since each message holds a single
    // 1.
    EXPECT_NE(pb::HashCode(x), pb::HashCode(y));
}

TEST(MessagePresence, FollowsTheDocumentRules) {
    // Optional texts, submessages and oneof members are present once set, even when empty. Plain
    // values are present only when they differ from the default, and -0.0 counts as zero here
    // although equality tells the two apart. A list is present when it has entries, whatever they
    // hold, and an unknown field name gives false.
    struct Case {
        const char* label;
        MessageFactory make;
        // The name as declared in the message, such as init_position, not the camel-case form used
        // in JSON.
        const char* field;
        bool has;
    } cases[] = {
        {"PresentEmptyOptionalText", FromText<pb::Asset>("path: \"\""), "path", true},
        {"AbsentOptionalText", FromText<pb::Asset>("name: \"a\""), "path", false},
        {"EmptyPlainText", FromText<pb::Asset>("name: \"\""), "name", false},
        {"PresentEmptyMessage", FromText<pb::Asset>("init_position {}"), "init_position", true},
        {"NegativeZeroFloat", FromText<pb::Vector3>("x: -0.0"), "x", false},
        {"NonZeroFloat", FromText<pb::Vector3>("x: 0.5"), "x", true},
        {"FalseBool", FromText<pb::Asset>("init: false"), "init", false},
        {"OneofMemberSet", FromText<pb::Data>("value_vec3 {}"), "value_vec3", true},
        {"OtherOneofMember", FromText<pb::Data>("value_vec3 {}"), "value_int", false},
        {"EmptyList", FromText<pb::Event>(""), "params", false},
        {"ListWithEmptyText", FromText<pb::Event>("params: \"\""), "params", true},
        {"NoSuchField", FromText<pb::Event>("name: \"e\""), "nope", false},
    };
    // The temporary message lives until the end of the full expression, so dereferencing it inside
    // the call is valid.
    for (const auto& c : cases) EXPECT_EQ(pb::Has(*c.make(), c.field), c.has) << c.label;
}

TEST(MessageText, IsTheJsonFormOfSetFields) {
    // The strings are compared exactly, so field order and the lack of spaces are part of the
    // rule. Keys turn to camel case (init_pos gives initPos), enum-like values stay numbers, and
    // zeros are left out: x -0.0, y 0 and z 1 give only z.
    struct Case {
        MessageFactory make;
        const char* json;
    } cases[] = {
        {FromText<pb::Vector3>("x: -0.0 y: 0 z: 1"), R"({"z":1})"},
        {FromText<pb::Asset>("name: \"fish\" path: \"\" init_pos: true init_scale {}"),
         R"({"name":"fish","path":"","initPos":true,"initScale":{}})"},
        {FromText<pb::Data>("type: 1 value_int {}"), R"({"type":1,"valueInt":{}})"},
        {FromText<pb::KeyFrame>("inTangent: 0.5 weightedMode: 3"), R"({"inTangent":0.5,"weightedMode":3})"},
        {FromText<pb::Node>("nodeType: 3 boolleanSelecter {}"), R"({"nodeType":3,"boolleanSelecter":{}})"},
    };
    for (const auto& c : cases) EXPECT_EQ(pb::ToString(*c.make()), c.json);
}

TEST(MessageMerge, FollowsTheDocumentRules) {
    auto into = Text<pb::Asset>(
        "name: \"keep\" path: \"old\" layer: 3 init_position { x: 5 y: 6 } init_scale { z: 2 }");
    const auto from = Text<pb::Asset>("path: \"\" layer: 0 init_position { x: -0.0 y: 7 } init_rotation {}");
    // Submessages merge field by field: position (5, 6) merged with (-0.0, 7) gives (5, 7), where
    // replacing the whole message would lose the 5.
    ASSERT_TRUE(pb::MergeFrom(into, from));
    EXPECT_EQ(into.name(), "keep");  // empty text never overwrites
    EXPECT_TRUE(into.has_path());    // a present optional text does, even when empty
    EXPECT_EQ(into.path(), "");
    EXPECT_EQ(into.layer(), 3);                 // 0 never overwrites
    EXPECT_EQ(into.init_position().x(), 5.0f);  // nor does -0.0
    EXPECT_EQ(into.init_position().y(), 7.0f);
    EXPECT_TRUE(into.has_init_rotation());  // a present message is created, even when empty
    // The source has no init_scale, so the target's own stays as it was.
    EXPECT_EQ(into.init_scale().z(), 2.0f);

    auto event = Text<pb::Event>("params: \"a\"");
    ASSERT_TRUE(pb::MergeFrom(event, event));  // a message merged into itself appends its own list
    // One entry becomes two. The merge must stop at the original length, as a loop following the
    // growing list would never end.
    EXPECT_EQ(event.params_size(), 2);

    pb::DataInt other;
    // Messages of different types are refused through the return value, so callers have to check
    // it.
    EXPECT_FALSE(pb::MergeFrom(other, event));
}

}  // namespace
}  // namespace fishanim_test
