// The document schema against the document format: every field's number, type and kind of
// presence, and one document written out byte by byte from those numbers (the order of the
// messages is checked beside the wire rules). A renumbered or
// retyped field fails here, however consistent the code around it stays.
#include <gmock/gmock.h>
#include <google/protobuf/descriptor.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "FishAnimTestUtil.h"

namespace fishanim_test {
namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

// Compares the generated protobuf schema with a hand-written description of the document format.
// The first test takes Format as the expected result and checks it both ways: each row must match
// the descriptors, and the schema may hold no field or message without a row. The second parses a
// document written out as bytes, looks for fields the schema did not know, writes the document
// back and reads values from it. Table and bytes are kept apart from the schema on purpose, so a
// change to the format has to be made in all three.
struct FieldRow {
    int number;
    const char* name;
    // "int32", "float", "bool", "string", or a message of the package ("Vector3", "Clip.TransformClip").
    const char* type;
    // "" none, "optional" (proto3 optional), "explicit" (a message field), "list", or "oneof <name>".
    const char* presence;
};

// The name leaves out the package but keeps the outer message, as in "Clip.EventClip", so that it
// equals the full name with the package cut off.
struct MessageRow {
    const char* name;
    std::vector<FieldRow> fields;
};

// The document format, message by message.
const std::vector<MessageRow>& Format() {
    // The table is built once and handed out by reference. Fields are matched by number, so the
    // order of rows does not matter, but gaps do: Clip jumps from 5 to 26 and Node has no 4, and a
    // field added there fails the test. Clip.AudioClip has a row although no member of the clip
    // oneof uses it, because every message in the schema needs one.
    static const std::vector<MessageRow> rows = {
        {"Vector3", {{1, "x", "float", ""}, {2, "y", "float", ""}, {3, "z", "float", ""}}},
        {"Asset",
         {{1, "name", "string", ""},
          {2, "path", "string", "optional"},
          {3, "layer", "int32", ""},
          {4, "node_asset", "bool", ""},
          {5, "node_path", "string", "optional"},
          {6, "parent_name", "string", "optional"},
          {7, "parent_path", "string", "optional"},
          {8, "init", "bool", ""},
          {9, "init_act", "bool", ""},
          {10, "init_active", "bool", ""},
          {11, "init_pos", "bool", ""},
          {12, "init_position", "Vector3", "explicit"},
          {13, "init_rot", "bool", ""},
          {14, "init_rotation", "Vector3", "explicit"},
          {15, "init_sca", "bool", ""},
          {16, "init_scale", "Vector3", "explicit"}}},
        {"SourceTransform",
         {{1, "type", "int32", ""}, {2, "asset", "string", ""}, {3, "transform_type", "int32", ""}}},
        {"DataInt",
         {{1, "value", "int32", ""},
          {2, "model", "int32", ""},
          {3, "min", "int32", ""},
          {4, "max", "int32", ""}}},
        {"DataBool", {{1, "value", "bool", ""}}},
        {"DataString", {{1, "value", "string", ""}}},
        {"DataVector3",
         {{1, "value", "Vector3", "explicit"},
          {2, "has_source", "bool", ""},
          {3, "source", "SourceTransform", "explicit"}}},
        {"RandomSelecterParam",
         {{1, "model", "int32", ""},
          {2, "min", "int32", ""},
          {3, "max", "int32", ""},
          {4, "repeat", "bool", ""}}},
        {"SequenceSelecterParam", {{1, "reverse", "bool", ""}}},
        {"DataIntList",
         {{1, "selecter_type", "int32", ""},
          {2, "sequence_selecter_param", "SequenceSelecterParam", "explicit"},
          {3, "random_selecter_param", "RandomSelecterParam", "explicit"},
          {4, "list", "DataInt", "list"}}},
        {"DataParam", {{1, "reference", "bool", ""}, {2, "data_name", "string", ""}}},
        {"IntDataParam", {{1, "data_param", "DataParam", "explicit"}, {2, "value", "int32", ""}}},
        {"FloatDataParam", {{1, "data_param", "DataParam", "explicit"}, {2, "value", "float", ""}}},
        {"BoolDataParam", {{1, "data_param", "DataParam", "explicit"}, {2, "value", "bool", ""}}},
        {"StringDataParam", {{1, "data_param", "DataParam", "explicit"}, {2, "value", "string", ""}}},
        {"Vector3DataParam",
         {{1, "data_param", "DataParam", "explicit"}, {2, "value", "Vector3", "explicit"}}},
        {"Vector3ListDataParam",
         {{1, "data_param", "DataParam", "explicit"}, {2, "value", "Vector3", "list"}}},
        {"Data",
         {{1, "name", "string", ""},
          {2, "type", "int32", ""},
          {3, "value_int", "DataInt", "oneof value"},
          {4, "value_bool", "DataBool", "oneof value"},
          {5, "value_string", "DataString", "oneof value"},
          {6, "value_vec3", "DataVector3", "oneof value"},
          {7, "value_int_list", "DataIntList", "oneof value"}}},
        {"Event",
         {{1, "name", "string", ""}, {2, "event_name", "string", ""}, {3, "params", "string", "list"}}},
        {"KeyFrame",
         {{1, "time", "float", ""},
          {2, "value", "float", ""},
          {3, "inTangent", "float", ""},
          {4, "outTangent", "float", ""},
          {5, "inWeight", "float", ""},
          {6, "outWeight", "float", ""},
          {7, "weightedMode", "int32", ""}}},
        {"Clip",
         {{1, "name", "string", ""},
          {2, "index", "int32", ""},
          {3, "start", "float", ""},
          {4, "duration", "float", ""},
          {5, "type", "int32", ""},
          {26, "transform_clip", "Clip.TransformClip", "oneof clip"},
          {27, "animation_clip", "Clip.AnimationClip", "oneof clip"},
          {28, "animator_clip", "Clip.AnimatorClip", "oneof clip"},
          {29, "event_clip", "Clip.EventClip", "oneof clip"},
          {30, "tween_clip", "Clip.TweenTransformClip", "oneof clip"}}},
        {"Clip.TransformClip",
         {{1, "asset", "string", ""},
          {2, "change_pos", "bool", ""},
          {3, "position", "Vector3DataParam", "explicit"},
          {4, "change_rotation", "bool", ""},
          {5, "rotation", "Vector3DataParam", "explicit"},
          {6, "change_scale", "bool", ""},
          {7, "scale", "Vector3DataParam", "explicit"},
          {8, "change_active", "bool", ""},
          {9, "active", "BoolDataParam", "explicit"}}},
        {"Clip.AnimationClip",
         {{1, "asset", "string", ""},
          {2, "clip_name", "StringDataParam", "explicit"},
          {3, "blend_in_duration", "float", ""},
          {4, "blend_out_duration", "float", ""}}},
        {"Clip.AnimatorClip",
         {{1, "asset", "string", ""},
          {2, "state_name", "StringDataParam", "explicit"},
          {3, "blend_in_duration", "float", ""},
          {4, "blend_out_duration", "float", ""}}},
        {"Clip.AudioClip", {{1, "audio", "string", ""}, {2, "loop", "bool", ""}, {3, "volume", "float", ""}}},
        {"Clip.EventClip", {{1, "event_key", "string", ""}}},
        {"Clip.TweenTransformClip",
         {{1, "asset", "string", ""},
          {2, "tween_transform_type", "int32", ""},
          {3, "from", "Vector3DataParam", "explicit"},
          {4, "to", "Vector3DataParam", "explicit"},
          {5, "path_type", "int32", ""},
          {6, "resolution", "int32", ""},
          {7, "close_path", "bool", ""},
          {8, "path_model", "int32", ""},
          {9, "lock_rotation_axis", "int32", ""},
          {10, "orientation", "int32", ""},
          {11, "look_asset_id", "string", ""},
          {12, "look_position", "Vector3DataParam", "explicit"},
          {13, "path", "Vector3ListDataParam", "explicit"},
          {14, "rotate_mode", "int32", ""},
          {15, "use_animation_curve", "bool", ""},
          {16, "animation_curve", "KeyFrame", "list"},
          {17, "ease", "int32", ""}}},
        {"Track",
         {{1, "name", "string", ""},
          {2, "stage_name", "string", ""},
          {3, "index", "int32", ""},
          {4, "clips", "Clip", "list"}}},
        {"Stage",
         {{1, "name", "string", ""}, {2, "assets", "string", "list"}, {3, "tracks", "Track", "list"}}},
        {"Node",
         {{1, "repeatTimes", "IntDataParam", "explicit"},
          {2, "nodeType", "int32", ""},
          {3, "nodes", "Node", "list"},
          {5, "root", "Node.Root", "oneof node"},
          {6, "stageNode", "Node.StageNode", "oneof node"},
          {7, "selectNode", "Node.SelectNode", "oneof node"},
          {8, "randomSelecter", "Node.RandomSelecter", "oneof node"},
          {9, "boolleanSelecter", "Node.BooleanSelecter", "oneof node"}}},
        {"Node.StageNode",
         {{1, "selecterType", "int32", ""},
          {2, "randomSelecterParam", "RandomSelecterParam", "explicit"},
          {3, "sequenceSelecterParam", "SequenceSelecterParam", "explicit"},
          {4, "stages", "string", "list"}}},
        {"Node.SelectNode", {{1, "value", "IntDataParam", "explicit"}}},
        {"Node.RandomSelecter", {{1, "randomSelecterParam", "RandomSelecterParam", "explicit"}}},
        {"Node.BooleanSelecter", {{1, "repeatTimes", "IntDataParam", "explicit"}}},
        {"Node.Root", {}},
        {"Setting",
         {{1, "fishId", "string", ""}, {2, "projectName", "string", ""}, {3, "version", "int32", ""}}},
        {"Anim",
         {{1, "datas", "Data", "list"},
          {2, "events", "Event", "list"},
          {3, "assets", "Asset", "list"},
          {4, "stages", "Stage", "list"},
          {5, "nodes", "Node", "list"},
          {6, "setting", "Setting", "explicit"}}},
    };
    return rows;
}

// The schema spells one field differently: a bool "has_source" beside the message "source" would
// clash in the generated C++ with the presence test of "source".
std::string SchemaName(const std::string& message, const std::string& field) {
    // Only this one pair is renamed; any other name must be spelled in the schema exactly as in
    // the table.
    return message == "DataVector3" && field == "has_source" ? "has_source_" : field;
}

// The final dot belongs to the prefix. Putting it before a row's name gives a full protobuf name,
// and cutting its length off a full name gives the row's name back.
constexpr const char* kPackage = "RAZoro.FishAnim.Protobuf.";

std::string TypeOf(const FieldDescriptor* f) {
    switch (f->type()) {
        case FieldDescriptor::TYPE_INT32:
            return "int32";
        case FieldDescriptor::TYPE_FLOAT:
            return "float";
        case FieldDescriptor::TYPE_BOOL:
            return "bool";
        case FieldDescriptor::TYPE_STRING:
            return "string";
        case FieldDescriptor::TYPE_MESSAGE:
            // The prefix is cut off by length alone, so the message type has to live in this
            // package. For "RAZoro.FishAnim.Protobuf.Clip.EventClip" the result is
            // "Clip.EventClip".
            return f->message_type()->full_name().substr(std::string(kPackage).size());
        default:
            // This text equals no type in the table, so a field changed to int64 or an enum fails,
            // and the message shows what it is now.
            return std::string("other type ") + f->type_name();
    }
}

// The order of the tests matters, because one field can meet several of them. A repeated message
// and a message inside a oneof are both of message type, so each must be caught before the
// "explicit" line.
std::string PresenceOf(const FieldDescriptor* f) {
    if (f->is_repeated()) return "list";
    // Protobuf wraps each proto3 optional field in a oneof of its own. The "real" accessor leaves
    // those out, so such a field goes on to the next line and is reported as "optional".
    if (f->real_containing_oneof()) return "oneof " + f->real_containing_oneof()->name();
    if (f->has_optional_keyword()) return "optional";
    if (f->type() == FieldDescriptor::TYPE_MESSAGE) return "explicit";
    // A plain proto3 scalar has no presence and gives the empty text. A scalar with presence of
    // some other origin gets a text that no row uses, so it fails.
    return f->has_presence() ? "presence of another kind" : "";
}

// A file lists only its top-level messages. The recursion adds the nested ones, such as the clip
// kinds inside Clip, each after its outer message.
void CollectMessages(const Descriptor* d, std::vector<const Descriptor*>& out) {
    out.push_back(d);
    for (int i = 0; i < d->nested_type_count(); ++i) CollectMessages(d->nested_type(i), out);
}

TEST(DocumentSchema, EveryFieldHasTheNumberTypeAndPresenceOfTheFormat) {
    const auto* file = pb::AnimReflection::Descriptor();
    std::set<std::string> described;
    for (const auto& row : Format()) {
        SCOPED_TRACE(row.name);
        described.insert(row.name);
        const Descriptor* d = file->pool()->FindMessageTypeByName(kPackage + std::string(row.name));
        // The pointer is used right below, so a missing message ends the test here instead of
        // being counted and passed over.
        ASSERT_NE(d, nullptr);
        // The number is what a stored document carries, so it is the key for the match. Name, type
        // and presence are then compared on the field found under it.
        std::map<int, const FieldDescriptor*> byNumber;
        for (int i = 0; i < d->field_count(); ++i) byNumber[d->field(i)->number()] = d->field(i);
        for (const auto& f : row.fields) {
            const auto it = byNumber.find(f.number);
            ASSERT_NE(it, byNumber.end()) << "no field number " << f.number << " (" << f.name << ")";
            const FieldDescriptor* field = it->second;
            EXPECT_EQ(field->name(), SchemaName(row.name, f.name)) << "field number " << f.number;
            EXPECT_EQ(TypeOf(field), f.type) << f.name;
            EXPECT_EQ(PresenceOf(field), f.presence) << f.name;
            // The table has no column for a JSON name or a default value because the format uses
            // neither; a field that sets one fails here.
            EXPECT_FALSE(field->has_json_name()) << f.name;
            EXPECT_FALSE(field->has_default_value()) << f.name;
            // Matched fields are taken out, so whatever is left after the loop is in the schema
            // but not in the table.
            byNumber.erase(it);
        }
        for (const auto& [number, field] : byNumber)
            ADD_FAILURE() << "field " << field->name() << " = " << number << " is not in the format";
    }
    // The loop above starts from the table and cannot notice a message that has no row. This pass
    // starts from the schema, nested messages included, and closes that gap.
    std::vector<const Descriptor*> all;
    for (int i = 0; i < file->message_type_count(); ++i) CollectMessages(file->message_type(i), all);
    for (const auto* d : all)
        EXPECT_TRUE(described.count(d->full_name().substr(std::string(kPackage).size()))) << d->full_name();
}

// Built by hand from the field numbers above: every message that a document can carry, every
// field set, fields in number order.
const std::string kGolden = Bytes(
    // datas: "n" type 1, value_int 5
    "0A 09 0A 01 6E 10 01 1A 02 08 05 "
    // "b" type 3, value_bool true
    "0A 09 0A 01 62 10 03 22 02 08 01 "
    // "s" type 4, value_string "x"
    "0A 0A 0A 01 73 10 04 2A 03 0A 01 78 "
    // "v" type 7, value_vec3 (1, 0, 0), has_source, source (2, "a", 1)
    "0A 19 0A 01 76 10 07 32 12 0A 05 0D 00 00 80 3F 10 01 1A 07 08 02 12 01 61 18 01 "
    // "l" type 8, value_int_list: selecter 1, sequence (reverse), random (1, 2, 3, repeat), items 4, -1
    "0A 28 0A 01 6C 10 08 3A 21 08 01 12 02 08 01 1A 08 08 01 10 02 18 03 20 01 22 02 08 04 22 "
    "0B 08 FF FF FF FF FF FF FF FF FF 01 "
    // events: "e" -> "E", params "p", "q"
    "12 0C 0A 01 65 12 01 45 1A 01 70 1A 01 71 "
    // assets: "fish", path present and empty, layer 5, part "n" of "p" ("q"), the init flags,
    // init_position (0, 2, 0), init_rotation empty, init_scale (0, 0, 0.5)
    "1A 32 0A 04 66 69 73 68 12 00 18 05 20 01 2A 01 6E 32 01 70 3A 01 71 40 01 48 01 50 01 58 "
    "01 62 05 15 00 00 00 40 68 01 72 00 78 01 82 01 05 1D 00 00 00 3F "
    // stages: "s" needing "fish", one track "t" (stage "s", index 1) of five clips:
    "22 83 02 0A 01 73 12 04 66 69 73 68 1A F7 01 0A 01 74 12 01 73 18 01 "
    // "c", index 2, start 0.25, duration 1.5, type 3, tween of "fish": rotation, from [ref "d"]
    // (0, 0, 0), to (1, 0, 0), path fields 1 to 5 and "l", look_position empty, a path of two
    // points, rotate mode 2, a curve of one key (1, 2, 0.5, -1, 0.25, 0.75, mode 3), ease 6
    "22 76 0A 01 63 10 02 1D 00 00 80 3E 25 00 00 C0 3F 28 03 F2 01 62 0A 04 66 69 73 68 10 01 "
    "1A 09 0A 05 08 01 12 01 64 12 00 22 07 12 05 0D 00 00 80 3F 28 01 30 02 38 01 40 03 48 04 "
    "50 05 5A 01 6C 62 00 6A 09 12 00 12 05 0D 00 00 80 3F 70 02 78 01 82 01 20 0D 00 00 80 3F "
    "15 00 00 00 40 1D 00 00 00 3F 25 00 00 80 BF 2D 00 00 80 3E 35 00 00 40 3F 38 03 88 01 06 "
    // "tc", type 1, transform of "fish": position (1, 0, 0), rotation and scale empty,
    // active [name "a"] true
    "22 2D 0A 02 74 63 28 01 D2 01 24 0A 04 66 69 73 68 10 01 1A 07 12 05 0D 00 00 80 3F 20 01 "
    "2A 00 30 01 3A 00 40 01 4A 07 0A 03 12 01 61 10 01 "
    // type 2, animation of "fish": clip "swim", blends 0.5 and 0.25
    "22 1D 28 02 DA 01 18 0A 04 66 69 73 68 12 06 12 04 73 77 69 6D 1D 00 00 00 3F 25 00 00 80 3E "
    // type 4, animator of "fish": state "idle", blends 0.5 and 0.25
    "22 1D 28 04 E2 01 18 0A 04 66 69 73 68 12 06 12 04 69 64 6C 65 1D 00 00 00 3F 25 00 00 80 3E "
    // type 5, event "e"
    "22 08 28 05 EA 01 03 0A 01 65 "
    // nodes: a root whose children are a stage node (repeat 2 with an empty head; random
    // (repeat), sequence (reverse), stages "s"), a select node (child 1), a random selecter
    // (min 1) and a boolean selecter (repeat 3); then its root member
    "2A 39 1A 17 0A 04 0A 00 10 02 10 01 32 0D 08 01 12 02 20 01 1A 02 08 01 22 01 73 1A 08 10 "
    "04 3A 04 0A 02 10 01 1A 08 10 02 42 04 0A 02 10 01 1A 08 10 03 4A 04 0A 02 10 03 2A 00 "
    // setting: fishId "7", projectName "Reef", version 4
    "32 0B 0A 01 37 12 04 52 65 65 66 18 04");

// Every field of every message in the tree was known to the schema.
void ExpectNoUnknownFields(const google::protobuf::Message& m, const std::string& path) {
    // Protobuf keeps fields it does not know and writes them out again, so the byte comparison
    // could succeed even if the schema lacked a field. A known number with the wrong wire type
    // lands among the unknown fields too. The path tells which message holds it.
    EXPECT_EQ(m.GetReflection()->GetUnknownFields(m).field_count(), 0) << path;
    std::vector<const FieldDescriptor*> set;
    // ListFields returns only the fields that are set, so the recursion follows the data. It ends
    // even though Node can contain nodes.
    m.GetReflection()->ListFields(m, &set);
    for (const auto* f : set) {
        // Only messages can hold unknown fields of their own, so scalars and strings need no
        // visit.
        if (f->type() != FieldDescriptor::TYPE_MESSAGE) continue;
        if (f->is_repeated()) {
            for (int i = 0; i < m.GetReflection()->FieldSize(m, f); ++i)
                ExpectNoUnknownFields(m.GetReflection()->GetRepeatedMessage(m, f, i),
                                      path + "." + f->name() + "[" + std::to_string(i) + "]");
        } else {
            ExpectNoUnknownFields(m.GetReflection()->GetMessage(m, f), path + "." + f->name());
        }
    }
}

// The steps build on each other: parsing must succeed, then nothing may be unknown, then the
// written bytes must match. The single values are read last because a round trip cannot see two
// fields of the same type with their numbers swapped: it would write back the same bytes while
// each value sat under the wrong name.
TEST(DocumentSchema, GoldenDocumentReadsAndWritesBackByteForByte) {
    pb::Anim anim;
    ASSERT_TRUE(anim.ParseFromString(kGolden));
    ExpectNoUnknownFields(anim, "Anim");
    // Both sides are turned into hex so that a failure prints readable text. Equality also needs
    // members that are present but empty to be written again; dropping one would shorten the
    // output.
    EXPECT_EQ(Hex(pb::Serialize(anim)), Hex(kGolden));

    // The indexed reads below need these entries, so a wrong count stops the test first. The same
    // holds for the other size checks that assert.
    ASSERT_EQ(anim.datas_size(), 5);
    EXPECT_EQ(anim.datas(0).value_int().value(), 5);
    EXPECT_TRUE(anim.datas(1).value_bool().value());
    EXPECT_EQ(anim.datas(2).value_string().value(), "x");
    const auto& vec = anim.datas(3).value_vec3();
    EXPECT_EQ(vec.value().x(), 1.0f);
    // This reads the bool field itself. The name without the trailing underscore, has_source,
    // would ask whether the message "source" is present.
    EXPECT_TRUE(vec.has_source_());
    EXPECT_EQ(vec.source().asset(), "a");
    EXPECT_EQ(vec.source().transform_type(), 1);
    const auto& list = anim.datas(4).value_int_list();
    EXPECT_TRUE(list.sequence_selecter_param().reverse());
    EXPECT_EQ(list.random_selecter_param().max(), 3);
    ASSERT_EQ(list.list_size(), 2);
    // A negative number tells int32 from sint32. Both are sent as varints, but sint32 uses another
    // encoding, so the same bytes would give a different value.
    EXPECT_EQ(list.list(1).value(), -1);
    EXPECT_EQ(anim.events(0).params(1), "q");

    const auto& asset = anim.assets(0);
    // The path is present but empty, and its text would read the same if it were absent. Only the
    // presence test shows that the "optional" survived.
    EXPECT_TRUE(asset.has_path());
    EXPECT_EQ(asset.layer(), 5);
    // The neighbouring strings for the node path and the parent's name and path are "n", "p" and
    // "q". They all differ, so two swapped numbers would show.
    EXPECT_EQ(asset.parent_path(), "q");
    // The vectors check one component each: y here, z in init_scale, and x in the vector entry
    // above. Together they pin down all three numbers of Vector3.
    EXPECT_EQ(asset.init_position().y(), 2.0f);
    // This vector is sent as an empty message, so being present is all it can tell.
    EXPECT_TRUE(asset.has_init_rotation());
    EXPECT_EQ(asset.init_scale().z(), 0.5f);

    const auto& track = anim.stages(0).tracks(0);
    EXPECT_EQ(track.index(), 1);
    ASSERT_EQ(track.clips_size(), 5);
    const auto& clip = track.clips(0);
    EXPECT_EQ(clip.index(), 2);
    EXPECT_EQ(clip.start(), 0.25f);
    EXPECT_EQ(clip.duration(), 1.5f);
    // The type value and the oneof member are separate fields and do not run in parallel: type 3
    // goes with tween_clip, number 30, while type 4 goes with animator_clip, number 28. The schema
    // does not tie them together, so both are checked.
    EXPECT_EQ(clip.type(), 3);
    const auto& tween = clip.tween_clip();
    // The tween's start holds an entry name and a vector, while its end holds only a vector.
    // Reading one part from each shows that the two halves of the parameter land in their places.
    EXPECT_EQ(tween.from().data_param().data_name(), "d");
    EXPECT_EQ(tween.to().value().x(), 1.0f);
    // The integer path fields carry 1 to 5 in the order of their numbers. Reading the number
    // before this one, lock_rotation_axis, would give 4.
    EXPECT_EQ(tween.orientation(), 5);
    EXPECT_EQ(tween.look_asset_id(), "l");
    EXPECT_EQ(tween.path().value_size(), 2);
    EXPECT_EQ(tween.rotate_mode(), 2);
    EXPECT_TRUE(tween.use_animation_curve());
    // The C++ accessors are all lower case, whatever the schema's spelling, so outTangent is read
    // as outtangent.
    EXPECT_EQ(tween.animation_curve(0).outtangent(), -1.0f);
    EXPECT_EQ(tween.animation_curve(0).weightedmode(), 3);
    EXPECT_EQ(tween.ease(), 6);
    // This parameter has a name but no reference flag, and an inline value as well; the schema
    // stores all of that without judging it.
    EXPECT_EQ(track.clips(1).transform_clip().active().data_param().data_name(), "a");
    EXPECT_EQ(track.clips(2).animation_clip().clip_name().value(), "swim");
    EXPECT_EQ(track.clips(3).animator_clip().blend_out_duration(), 0.25f);
    EXPECT_EQ(track.clips(4).event_clip().event_key(), "e");

    const auto& root = anim.nodes(0);
    // Node.Root has no fields, so the only thing it carries is that this member of the oneof was
    // chosen.
    EXPECT_EQ(root.node_case(), pb::Node::kRoot);
    ASSERT_EQ(root.nodes_size(), 4);
    // This count is the node's own repeatTimes. It is separate from the one inside the boolean
    // selecter, read below.
    EXPECT_EQ(root.nodes(0).repeattimes().value(), 2);
    EXPECT_EQ(root.nodes(0).stagenode().stages(0), "s");
    // The first value is the parameter message of the select node, the second the integer inside
    // it.
    EXPECT_EQ(root.nodes(1).selectnode().value().value(), 1);
    EXPECT_EQ(root.nodes(2).randomselecter().randomselecterparam().min(), 1);
    // The accessor keeps the schema's double l, which the table demands too. The 3 comes from the
    // selecter's own repeatTimes, so mixing it up with the field of the same name in Node would
    // show.
    EXPECT_EQ(root.nodes(3).boolleanselecter().repeattimes().value(), 3);
    EXPECT_EQ(anim.setting().projectname(), "Reef");
    EXPECT_EQ(anim.setting().version(), 4);
}

}  // namespace
}  // namespace fishanim_test
