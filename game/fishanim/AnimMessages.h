#pragma once
// The fish-animation document messages (generated from anim.proto) and the few rules in which
// documents differ from the Protocol Buffers library's own defaults. Every rule here works on any
// message through reflection, so all 26 message types (and their nested kinds) share it:
// - a float field without presence holding -0.0 counts as not set: it is neither written, nor
//   merged over another value, nor shown in the text form;
// - equality compares floats by bit pattern and optional texts by the value they read;
// - the hash agrees with that equality.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/fishanim/anim.pb.h"

namespace RAZoro::FishAnim::Protobuf {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// The schema of the documents, "anim.proto".
class AnimReflection {
public:
    static const google::protobuf::FileDescriptor* Descriptor();
};

// Whether a field is set: present for fields with presence (messages, oneof members, optional
// texts, even when empty), non-default for the others, a non-empty list for repeated fields.
bool Has(const Message& message, const FieldDescriptor* field);
// The same by schema field name; false for a name the message does not have.
bool Has(const Message& message, std::string_view fieldName);

// Value equality: false for messages of different types; floats by bit pattern (NaN equals the
// identical NaN, +0.0 differs from -0.0); an absent optional text equals a present empty one;
// unknown fields compared per field number, in the order read.
bool Equals(const Message& a, const Message& b);

// A hash consistent with Equals: equal messages hash equal.
std::uint32_t HashCode(const Message& message);

// The JSON form for diagnostics: lower camel case names, fields that are not set left out.
std::string ToString(const Message& message);

// The wire bytes: fields in number order, unknown fields last.
std::string Serialize(const Message& message);
// Exactly the length of Serialize(message).
std::size_t CalculateSize(const Message& message);

// Merges `from` into `into`: set scalars overwrite, present messages merge, lists append, unknown
// fields are appended. False (and `into` unchanged) when the types differ.
bool MergeFrom(Message& into, const Message& from);

struct MessageHash {
    std::size_t operator()(const Message& message) const { return HashCode(message); }
};

struct MessageEqual {
    bool operator()(const Message& a, const Message& b) const { return Equals(a, b); }
};

}  // namespace RAZoro::FishAnim::Protobuf
