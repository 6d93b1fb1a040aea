// Wire form of the document messages: exact bytes, unknown fields, oneofs and the schema itself.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>

#include "FishAnimTestUtil.h"

namespace fishanim_test {
namespace {

using google::protobuf::Message;
using MessageFactory = std::function<std::unique_ptr<Message>()>;

// Gives back a recipe instead of a message: a std::function can be copied, as test parameters
// need, while a unique_ptr can't, and the Message base lets one suite cover many types. The lambda
// holds only a view of the text, so the characters must outlive it. String literals do; a
// temporary std::string would leave the view dangling.
template <class M>
MessageFactory FromText(std::string_view text) {
    return [text] { return std::make_unique<M>(Text<M>(text)); };
}

struct ExactBytesCase {
    const char* label;
    MessageFactory make;
    const char* hex;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of the case type. Without it a failure would show the raw bytes of the struct.
void PrintTo(const ExactBytesCase& c, std::ostream* os) {
    *os << c.label;
}

class ExactBytes : public ::testing::TestWithParam<ExactBytesCase> {};

TEST_P(ExactBytes, SerialisesToTheseBytesAndSizesThem) {
    const auto message = GetParam().make();
    const std::string bytes = pb::Serialize(*message);
    EXPECT_EQ(Hex(bytes), GetParam().hex);
    // The size is worked out by a separate call, so it's checked against the bytes really written;
    // a field skipped by one and counted by the other fails here.
    EXPECT_EQ(pb::CalculateSize(*message), bytes.size());

    // Reading the bytes back and writing them again is stable.
    std::unique_ptr<Message> back(message->New());
    ASSERT_TRUE(back->ParseFromString(bytes));
    EXPECT_EQ(Hex(pb::Serialize(*back)), GetParam().hex);
}

// A tag is the field number times 8 plus the wire type, stored as a varint. In the last row
// animation_curve is field 16, so its tag is 16 * 8 + 2 = 130, which needs two bytes, 82 01. Then
// come length 5, 0D for time and 1.0 as a little-endian float, 00 00 80 3F. Field 17 as a varint
// is 136, or 88 01, followed by the value 2. A negative int32 is sign-extended to 64 bits, and at
// seven bits a byte that takes ten bytes. Labels become test names, so they must be unique and
// hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Messages, ExactBytes,
    ::testing::Values(
        ExactBytesCase{"NegativeZeroIsLeftOut", FromText<pb::Vector3>("x: -0.0 y: 0.0 z: 1.0"),
                       "1D 00 00 80 3F"},
        ExactBytesCase{"NaNIsWritten", FromText<pb::Vector3>("x: nan"), "0D 00 00 C0 7F"},
        ExactBytesCase{"PresentEmptyOptionalText", FromText<pb::Asset>("path: \"\""), "12 00"},
        ExactBytesCase{"PresentEmptyMessageUnderTwoByteTag", FromText<pb::Asset>("init_scale {}"),
                       "82 01 00"},
        ExactBytesCase{"NegativeInt32TakesTenByteVarint", FromText<pb::DataInt>("value: -1"),
                       "08 FF FF FF FF FF FF FF FF FF 01"},
        ExactBytesCase{"EmptyOneofMemberIsWritten", FromText<pb::Data>("value_string {}"), "2A 00"},
        ExactBytesCase{"EmptyTextInListIsWritten", FromText<pb::Event>("params: \"\" params: \"b\""),
                       "1A 00 1A 01 62"},
        ExactBytesCase{"DefaultsAndNegativeZerosWriteNothing",
                       FromText<pb::KeyFrame>("time: -0.0 inWeight: -0.0 weightedMode: 0"), ""},
        ExactBytesCase{"ClipMemberFollowsHeadFields", FromText<pb::Clip>("name: \"a\" type: 5 tween_clip {}"),
                       "0A 01 61 28 05 F2 01 00"},
        ExactBytesCase{"NodeWritesChildrenBeforeMember",
                       FromText<pb::Node>("repeatTimes {} nodeType: 1 nodes {} nodes {} stageNode {}"),
                       "0A 00 10 01 1A 00 1A 00 32 00"},
        ExactBytesCase{"CurveKeysAndEaseUseTwoByteTags",
                       FromText<pb::Clip::TweenTransformClip>("animation_curve { time: 1 } ease: 2"),
                       "82 01 05 0D 00 00 80 3F 88 01 02"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DocumentWire, EmptyBytesAreAnEmptyDocument) {
    pb::Anim anim;
    ASSERT_TRUE(anim.ParseFromString(""));
    // No size can be negative, so a sum of zero proves that each list is empty.
    EXPECT_EQ(
        anim.datas_size() + anim.events_size() + anim.assets_size() + anim.stages_size() + anim.nodes_size(),
        0);
    EXPECT_FALSE(anim.has_setting());
}

TEST(DocumentWire, NegativeZeroReadsBackAsPositiveZeroAndDiffers) {
    const auto original = Text<pb::Vector3>("x: -0.0 z: 1.0");
    // Zero of either sign is left out when writing, so the sign is lost on the way and x comes
    // back as the default +0.0. Equals does tell the two zeros apart, which means a round trip of
    // a message holding -0.0 doesn't compare equal even though both sides serialise to the same
    // bytes.
    const auto back = Parse<pb::Vector3>(pb::Serialize(original));
    EXPECT_FALSE(std::signbit(back.x()));
    EXPECT_FALSE(pb::Equals(original, back));
}

TEST(DocumentWire, PresentEmptyPathStaysPresentAndEqualsAbsent) {
    const auto back = Parse<pb::Asset>(Bytes("12 00"));
    EXPECT_TRUE(back.has_path());
    EXPECT_TRUE(pb::Has(back, "path"));
    // Equality looks past presence here, so equal messages need not have equal bytes: this one
    // writes 12 00, while an Asset without a path writes nothing.
    EXPECT_TRUE(pb::Equals(back, pb::Asset()));
}

TEST(DocumentWire, RecordsOfOneMessageFieldMergeIntoOneValue) {
    // DataVector3.value twice: first x = 1, then y = 2.
    const auto v = Parse<pb::DataVector3>(Bytes("0A 05 0D 00 00 80 3F  0A 05 15 00 00 00 40"));
    EXPECT_EQ(v.value().x(), 1.0f);
    EXPECT_EQ(v.value().y(), 2.0f);
    // A scalar read twice keeps the last value.
    EXPECT_EQ(Parse<pb::DataInt>(Bytes("08 01 08 07")).value(), 7);
}

TEST(DocumentWire, UnknownFieldsSurviveCloneAndGoOutLast) {
    // Field 9 (unknown) between x and y.
    const auto original = Parse<pb::Vector3>(Bytes("0D 00 00 80 3F 48 07 15 00 00 00 40"));
    ASSERT_EQ(original.GetReflection()->GetUnknownFields(original).field_count(), 1);

    pb::Vector3 clone;
    clone.CopyFrom(original);
    // Tag 48 is 9 * 8 + 0, a varint, here with the value 7. It was read between x and y but goes
    // out after both, so writing a parsed message back need not reproduce the order of its input.
    EXPECT_EQ(Hex(pb::Serialize(clone)), "0D 00 00 80 3F 15 00 00 00 40 48 07");
    EXPECT_TRUE(pb::Equals(original, clone));
    // Equality counts unknown fields too: x and y match, and the missing field 9 alone makes the
    // two differ.
    EXPECT_FALSE(pb::Equals(original, Text<pb::Vector3>("x: 1 y: 2")));
}

TEST(DocumentWire, WrongWireTypeForAKnownFieldIsKeptAsUnknown) {
    // x sent as a varint (tag 08) instead of a 32-bit value (tag 0D).
    const auto v = Parse<pb::Vector3>(Bytes("08 05"));
    EXPECT_EQ(v.x(), 0.0f);
    const auto& unknown = v.GetReflection()->GetUnknownFields(v);
    ASSERT_EQ(unknown.field_count(), 1);
    // The number is that of the known field x. What sends it to the unknown set is the wire type:
    // 08 is field 1 as a varint, while x is read only from 0D, field 1 as a 32-bit value.
    EXPECT_EQ(unknown.field(0).number(), 1);
    EXPECT_EQ(unknown.field(0).varint(), 5u);
    EXPECT_EQ(Hex(pb::Serialize(v)), "08 05");
}

struct UnknownNumberCase {
    const char* label;
    MessageFactory make;
    const char* hex;
    // The field number encoded in the tag that opens the hex bytes; the two must be changed
    // together.
    int number;
};

void PrintTo(const UnknownNumberCase& c, std::ostream* os) {
    *os << c.label;
}

class UnusedFieldNumbers : public ::testing::TestWithParam<UnknownNumberCase> {};

TEST_P(UnusedFieldNumbers, EndInTheUnknownFieldSet) {
    const auto message = GetParam().make();
    // Parsing succeeds even though the schema has no place for the field, and the check on the
    // bytes below shows that its content is kept whole.
    ASSERT_TRUE(message->ParseFromString(Bytes(GetParam().hex)));
    const auto& unknown = message->GetReflection()->GetUnknownFields(*message);
    ASSERT_EQ(unknown.field_count(), 1);
    EXPECT_EQ(unknown.field(0).number(), GetParam().number);
    EXPECT_EQ(Hex(pb::Serialize(*message)), GetParam().hex);
}

// The empty text only picks the message type. Tags follow the usual sum: CA 01 is 202 = 25 * 8 +
// 2, so field 25, length-delimited, and the 00 after it is an empty body. Giving one of these
// numbers to a new length-delimited field would turn its row from unknown to known and fail the
// count.
INSTANTIATE_TEST_SUITE_P(Messages, UnusedFieldNumbers,
                         ::testing::Values(
                             // An AudioClip's bytes (audio "a", loop true) under field 6 of Clip.
                             UnknownNumberCase{"ClipField6HoldingAudioClip", FromText<pb::Clip>(""),
                                               "32 05 0A 01 61 10 01", 6},
                             UnknownNumberCase{"ClipField25", FromText<pb::Clip>(""), "CA 01 00", 25},
                             UnknownNumberCase{"ClipField31", FromText<pb::Clip>(""), "FA 01 00", 31},
                             UnknownNumberCase{"NodeField4", FromText<pb::Node>(""), "22 00", 4}),
                         [](const auto& info) { return std::string(info.param.label); });

// The type code and the oneof member are separate fields, and reading, copying and writing keep
// them as they came, even when they disagree or the member is absent. In the first row 10 01 sets
// type 1, and 22 02 08 01 puts a true value_bool in field 4.
TEST(DocumentWire, MemberNotMatchingTheTypeCodeRoundTrips) {
    const std::pair<MessageFactory, const char*> cases[] = {
        {FromText<pb::Data>(""), "10 01 22 02 08 01"},  // type 1 holding value_bool
        {FromText<pb::Clip>(""), "28 07"},              // type 7 (audio), no member
    };
    for (const auto& [make, hex] : cases) {
        const auto message = make();
        ASSERT_TRUE(message->ParseFromString(Bytes(hex)));
        std::unique_ptr<Message> copy(message->New());
        // Copying through the base class brings the unmatched pair along as well, so the bytes of
        // the copy must equal the ones first read.
        copy->CopyFrom(*message);
        EXPECT_TRUE(pb::Equals(*message, *copy));
        EXPECT_EQ(Hex(pb::Serialize(*copy)), hex);
    }
}

// ---- oneofs ----

struct OneofCase {
    const char* label;
    MessageFactory make;
    const char* hex;
    const char* oneof;
    // A field number: the generated case constants have the number of the field they stand for,
    // which lets the test compare them with the descriptor found by reflection.
    int expectedCase;
};

void PrintTo(const OneofCase& c, std::ostream* os) {
    *os << c.label;
}

class OneofReading : public ::testing::TestWithParam<OneofCase> {};

TEST_P(OneofReading, LaterMemberReplacesEarlierOne) {
    const auto message = GetParam().make();
    ASSERT_TRUE(message->ParseFromString(Bytes(GetParam().hex)));
    const auto* oneof = message->GetDescriptor()->FindOneofByName(GetParam().oneof);
    ASSERT_NE(oneof, nullptr);
    const auto* set = message->GetReflection()->GetOneofFieldDescriptor(*message, oneof);
    // Reflection gives null when no member is set, and the next line dereferences the result, so
    // the test has to stop here in that case.
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->number(), GetParam().expectedCase);
    // Only the last member remains; the replaced one reads as absent.
    for (int i = 0; i < oneof->field_count(); ++i) {
        // Each member is compared with the one that is set, so exactly one may report presence.
        // This also catches a replaced member that still reads as present.
        EXPECT_EQ(pb::Has(*message, oneof->field(i)), oneof->field(i) == set) << oneof->field(i)->name();
    }
}

// Each row sends two members of one oneof in a single buffer. In the first, 1A 02 08 05 is
// value_int with 5, and 22 02 08 01 is value_bool with true, so field 4 must win. The other rows
// end in a member of length zero, which shows that an empty member still replaces one with
// content.
INSTANTIATE_TEST_SUITE_P(Messages, OneofReading,
                         ::testing::Values(OneofCase{"DataIntThenBool", FromText<pb::Data>(""),
                                                     "1A 02 08 05 22 02 08 01", "value",
                                                     pb::Data::kValueBool},
                                           OneofCase{"ClipTransformThenEvent", FromText<pb::Clip>(""),
                                                     "D2 01 02 0A 00 EA 01 00", "clip", pb::Clip::kEventClip},
                                           OneofCase{"NodeSelectThenBoolean", FromText<pb::Node>(""),
                                                     "3A 00 4A 00", "node", pb::Node::kBoolleanSelecter}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DocumentOneof, SameMemberMergesAcrossRecords) {
    // value_int {value 1, model 2}, then value_int {value 3}.
    const auto data = Parse<pb::Data>(Bytes("1A 04 08 01 10 02 1A 02 08 03"));
    ASSERT_EQ(data.value_case(), pb::Data::kValueInt);
    EXPECT_EQ(data.value_int().value(), 3);
    // The second record has no model, so a 2 here proves that it was merged into the first record
    // instead of starting a fresh value_int.
    EXPECT_EQ(data.value_int().model(), 2);

    // Merging a message: a member of the same kind merges, another kind replaces, none leaves it.
    auto into = Text<pb::Data>("value_int { value: 1 model: 2 }");
    ASSERT_TRUE(pb::MergeFrom(into, Text<pb::Data>("value_int { value: 3 }")));
    EXPECT_EQ(into.value_int().model(), 2);
    EXPECT_EQ(into.value_int().value(), 3);
    // The source carries a name and no oneof member, so the earlier value_int has to stay as it
    // was.
    ASSERT_TRUE(pb::MergeFrom(into, Text<pb::Data>("name: \"n\"")));
    EXPECT_EQ(into.value_case(), pb::Data::kValueInt);
    ASSERT_TRUE(pb::MergeFrom(into, Text<pb::Data>("value_bool { value: true }")));
    EXPECT_EQ(into.value_case(), pb::Data::kValueBool);
    EXPECT_FALSE(into.has_value_int());
}

TEST(DocumentOneof, SettingAMemberToNothingClearsTheCase) {
    auto data = Text<pb::Data>("value_int { value: 4 }");
    // The setter first clears whatever the oneof holds and then takes ownership of the pointer if
    // there is one. Null therefore drops value_int, though the call names value_string, and leaves
    // no case set.
    data.set_allocated_value_string(nullptr);
    EXPECT_EQ(data.value_case(), pb::Data::VALUE_NOT_SET);
    EXPECT_FALSE(data.has_value_int());
}

// ---- the schema ----

TEST(DocumentSchema, MessagesNestedKindsAndOneofsStandInFileOrder) {
    const auto* file = pb::AnimReflection::Descriptor();
    EXPECT_EQ(file->name(), "anim.proto");
    EXPECT_EQ(file->package(), "RAZoro.FishAnim.Protobuf");
    EXPECT_EQ(file->dependency_count(), 0);
    EXPECT_EQ(file->enum_type_count(), 0);
    EXPECT_EQ(file->service_count(), 0);

    const std::vector<std::string> messages = {"Vector3",
                                               "Asset",
                                               "SourceTransform",
                                               "DataInt",
                                               "DataBool",
                                               "DataString",
                                               "DataVector3",
                                               "RandomSelecterParam",
                                               "SequenceSelecterParam",
                                               "DataIntList",
                                               "DataParam",
                                               "IntDataParam",
                                               "FloatDataParam",
                                               "BoolDataParam",
                                               "StringDataParam",
                                               "Vector3DataParam",
                                               "Vector3ListDataParam",
                                               "Data",
                                               "Event",
                                               "KeyFrame",
                                               "Clip",
                                               "Track",
                                               "Stage",
                                               "Node",
                                               "Setting",
                                               "Anim"};
    // This has to stop the test when the counts differ, because the loop below indexes the
    // expected names with the file's count and would run past their end if the file had more
    // messages.
    ASSERT_EQ(file->message_type_count(), static_cast<int>(messages.size()));
    for (int i = 0; i < file->message_type_count(); ++i)
        EXPECT_EQ(file->message_type(i)->name(), messages[i]);
    // Indexes start at 0, so the last of the 26 messages is 25. Adding or moving a message in the
    // schema means changing both this index and the list above.
    EXPECT_EQ(pb::Anim::descriptor(), file->message_type(25));

    // Names are collected in order of declaration, so comparing the vectors checks the order as
    // well as the set of names.
    auto nested = [](const google::protobuf::Descriptor* d) {
        std::vector<std::string> names;
        for (int i = 0; i < d->nested_type_count(); ++i) names.push_back(d->nested_type(i)->name());
        return names;
    };
    EXPECT_EQ(nested(pb::Clip::descriptor()),
              (std::vector<std::string>{"TransformClip", "AnimationClip", "AnimatorClip", "AudioClip",
                                        "EventClip", "TweenTransformClip"}));
    EXPECT_EQ(
        nested(pb::Node::descriptor()),
        (std::vector<std::string>{"StageNode", "SelectNode", "RandomSelecter", "BooleanSelecter", "Root"}));

    // The count includes synthetic oneofs, the ones made for proto3 optional fields. An optional
    // scalar added to Data, Clip or Node would therefore add a second name, starting with an
    // underscore, and fail the checks below.
    auto oneofs = [](const google::protobuf::Descriptor* d) {
        std::vector<std::string> names;
        for (int i = 0; i < d->oneof_decl_count(); ++i) names.push_back(d->oneof_decl(i)->name());
        return names;
    };
    // The four optional texts of Asset carry their presence in synthetic oneofs.
    EXPECT_EQ(oneofs(pb::Asset::descriptor()),
              (std::vector<std::string>{"_path", "_node_path", "_parent_name", "_parent_path"}));
    EXPECT_EQ(oneofs(pb::Data::descriptor()), std::vector<std::string>{"value"});
    EXPECT_EQ(oneofs(pb::Clip::descriptor()), std::vector<std::string>{"clip"});
    EXPECT_EQ(oneofs(pb::Node::descriptor()), std::vector<std::string>{"node"});
    // With no fields of its own, Root says something only by being the member that is set.
    EXPECT_EQ(pb::Node::Root::descriptor()->field_count(), 0);
}

}  // namespace
}  // namespace fishanim_test
