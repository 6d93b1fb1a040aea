/*
 * Gives protobuf messages value equality, a matching field-by-field hash, JSON text, serialized
 * bytes, size and merging, through reflection rather than code per message type. Equals and
 * HashCode walk the declared fields, recurse into nested messages through the element and field
 * helpers, and finish with the unknown fields. A plain float holding -0.0 counts as not set: Has
 * says so, and the output and merge functions first pass their message through
 * WithoutNegativeZeros, which copies it only when needed. The helpers keep no state; callers own
 * the storage for a cleaned copy.
 */
#include "game/fishanim/AnimMessages.h"

#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/json_util.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <vector>

namespace RAZoro::FishAnim::Protobuf {

namespace {

using google::protobuf::Reflection;
using google::protobuf::UnknownField;
using google::protobuf::UnknownFieldSet;

// ---- negative zero ----

// A float without presence that reads 0.0 but was stored as -0.0: the library writes it, the
// documents treat it as not set.
bool IsNegativeZero(const Message& message, const Reflection* reflection, const FieldDescriptor* field) {
    // List elements and fields with presence are left alone: an element holds a position in its
    // list, and presence already tells set from unset.
    if (field->is_repeated() || field->has_presence()) return false;
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_FLOAT) {
        const float v = reflection->GetFloat(message, field);
        // Both tests are needed: -0.0 == 0.0f is true for either zero, and signbit alone would
        // also catch -1.5.
        return v == 0.0f && std::signbit(v);
    }
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_DOUBLE) {
        const double v = reflection->GetDouble(message, field);
        return v == 0.0 && std::signbit(v);
    }
    return false;
}

// Visits the set fields of a message tree; stops early when the visitor returns true.
template <class MessageT, class Visit>
bool AnySetField(MessageT& message, const Visit& visit) {
    // Depth first: the visitor sees a message field before its contents, and one true result ends
    // the whole walk. MessageT may be const or not, which decides whether the visitor can change
    // the tree.
    const Reflection* reflection = message.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    // The list is taken before any visit, so the visitor may clear the field it is given without
    // upsetting the loop.
    reflection->ListFields(message, &fields);
    for (const FieldDescriptor* field : fields) {
        if (visit(message, reflection, field)) return true;
        if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
        if (field->is_repeated()) {
            const int n = reflection->FieldSize(message, field);
            for (int i = 0; i < n; ++i) {
                // A const tree can only be read through the Get calls, while a changeable one
                // needs the Mutable calls. The choice is made at compile time because the other
                // branch would not compile.
                if constexpr (std::is_const_v<MessageT>) {
                    if (AnySetField(reflection->GetRepeatedMessage(message, field, i), visit)) return true;
                } else {
                    if (AnySetField(*reflection->MutableRepeatedMessage(&message, field, i), visit))
                        return true;
                }
            }
        } else if constexpr (std::is_const_v<MessageT>) {
            if (AnySetField(reflection->GetMessage(message, field), visit)) return true;
        } else {
            if (AnySetField(*reflection->MutableMessage(&message, field), visit)) return true;
        }
    }
    return false;
}

bool HasNegativeZero(const Message& message) {
    return AnySetField(message, [](const Message& m, const Reflection* r, const FieldDescriptor* f) {
        return IsNegativeZero(m, r, f);
    });
}

void ClearNegativeZeros(Message& message) {
    AnySetField(message, [](Message& m, const Reflection* r, const FieldDescriptor* f) {
        if (IsNegativeZero(m, r, f)) r->ClearField(&m, f);
        // False keeps the walk going, so that each negative zero in the tree is cleared and not
        // just the first.
        return false;
    });
}

// The message itself when it holds no negative zero, else a cleaned copy kept in `storage`.
const Message& WithoutNegativeZeros(const Message& message, std::unique_ptr<Message>& storage) {
    // The result may refer to `message` or to `storage`, so both must outlive its use. In the
    // usual case nothing is allocated.
    if (!HasNegativeZero(message)) return message;
    storage.reset(message.New());
    storage->CopyFrom(message);
    ClearNegativeZeros(*storage);
    return *storage;
}

// ---- unknown fields ----

// Unknown fields grouped by field number and wire type, each group in the order read.
std::vector<const UnknownField*> Grouped(const UnknownFieldSet& set) {
    // The pointers lead into `set`, which must stay alive and unchanged while they are used.
    std::vector<const UnknownField*> out;
    out.reserve(static_cast<std::size_t>(set.field_count()));
    for (int i = 0; i < set.field_count(); ++i) out.push_back(&set.field(i));
    // The sort has to be stable, since repeated values of one field carry meaning in their order.
    // Fields read as 5, 3, 5 come out as 3, then the two 5s as they were read.
    std::stable_sort(out.begin(), out.end(), [](const UnknownField* a, const UnknownField* b) {
        return std::make_tuple(a->number(), static_cast<int>(a->type())) <
               std::make_tuple(b->number(), static_cast<int>(b->type()));
    });
    return out;
}

// The order between different fields does not matter, the order within one field and wire type
// does: 5=a, 3=b, 5=c equals 3=b, 5=a, 5=c but not 5=c, 3=b, 5=a.
bool UnknownEqual(const UnknownFieldSet& a, const UnknownFieldSet& b) {
    // Equal counts also keep the index into gb below within range.
    if (a.field_count() != b.field_count()) return false;
    if (a.field_count() == 0) return true;
    const auto ga = Grouped(a);
    const auto gb = Grouped(b);
    for (std::size_t i = 0; i < ga.size(); ++i) {
        const UnknownField& x = *ga[i];
        const UnknownField& y = *gb[i];
        if (x.number() != y.number() || x.type() != y.type()) return false;
        switch (x.type()) {
            case UnknownField::TYPE_VARINT:
                if (x.varint() != y.varint()) return false;
                break;
            case UnknownField::TYPE_FIXED32:
                if (x.fixed32() != y.fixed32()) return false;
                break;
            case UnknownField::TYPE_FIXED64:
                if (x.fixed64() != y.fixed64()) return false;
                break;
            case UnknownField::TYPE_LENGTH_DELIMITED:
                if (x.length_delimited() != y.length_delimited()) return false;
                break;
            case UnknownField::TYPE_GROUP:
                if (!UnknownEqual(x.group(), y.group())) return false;
                break;
        }
    }
    return true;
}

// ---- hashing ----

std::uint32_t Fold(std::uint64_t v) {
    // Joins both halves so that the upper one is not lost: 0x0000000100000002 gives 2 ^ 1 = 3.
    return static_cast<std::uint32_t>(v ^ (v >> 32));
}

std::uint32_t Mix(std::uint32_t h) {
    // Each step can be undone (a shift-xor, or a product with an odd number), so two different
    // inputs never give the same result. Zero stays zero.
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

// One field's share of the hash; the field number keeps equal values of different fields apart.
std::uint32_t Term(int number, std::uint32_t valueHash) {
    // The product is taken before the xor. With a bare xor, field 1 holding 2 and field 2 holding
    // 1 would both give 3.
    return Mix(static_cast<std::uint32_t>(number) * 0x9e3779b1u ^ valueHash);
}

std::uint32_t TextHash(const std::string& s) {
    // std::hash is free to differ between standard libraries, so hashes built on this are for use
    // within a running program and not for saving or sending.
    return Fold(std::hash<std::string_view>{}(s));
}

std::uint32_t UnknownHash(const UnknownFieldSet& set) {
    std::uint32_t h = static_cast<std::uint32_t>(set.field_count());
    // Goes through the same grouping as UnknownEqual, so sets that differ only in the order
    // between fields hash alike.
    for (const UnknownField* f : Grouped(set)) {
        std::uint32_t v = 0;
        switch (f->type()) {
            case UnknownField::TYPE_VARINT:
                v = Fold(f->varint());
                break;
            case UnknownField::TYPE_FIXED32:
                v = f->fixed32();
                break;
            case UnknownField::TYPE_FIXED64:
                v = Fold(f->fixed64());
                break;
            case UnknownField::TYPE_LENGTH_DELIMITED:
                v = TextHash(f->length_delimited());
                break;
            case UnknownField::TYPE_GROUP:
                v = UnknownHash(f->group());
                break;
        }
        // The type values are below 8, so number and type share one integer without overlap: field
        // 3 with type value 1 gives 25, and field 4 starts at 32.
        h = h * 31u + Term(f->number() * 8 + static_cast<int>(f->type()), v);
    }
    return h;
}

// Has to agree with ElementEqual: a change in how one of them reads a type needs the same change
// in the other, or equal lists could hash differently.
std::uint32_t ElementHash(const Message& m, const Reflection* r, const FieldDescriptor* f, int i) {
    switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            return static_cast<std::uint32_t>(r->GetRepeatedInt32(m, f, i));
        case FieldDescriptor::CPPTYPE_INT64:
            return Fold(static_cast<std::uint64_t>(r->GetRepeatedInt64(m, f, i)));
        case FieldDescriptor::CPPTYPE_UINT32:
            return r->GetRepeatedUInt32(m, f, i);
        case FieldDescriptor::CPPTYPE_UINT64:
            return Fold(r->GetRepeatedUInt64(m, f, i));
        case FieldDescriptor::CPPTYPE_FLOAT:
            // Taken from the bits, as ElementEqual compares them, so 0.0 and -0.0 within a list
            // are two different values.
            return std::bit_cast<std::uint32_t>(r->GetRepeatedFloat(m, f, i));
        case FieldDescriptor::CPPTYPE_DOUBLE:
            return Fold(std::bit_cast<std::uint64_t>(r->GetRepeatedDouble(m, f, i)));
        case FieldDescriptor::CPPTYPE_BOOL:
            return r->GetRepeatedBool(m, f, i) ? 1u : 0u;
        case FieldDescriptor::CPPTYPE_ENUM:
            return static_cast<std::uint32_t>(r->GetRepeatedEnumValue(m, f, i));
        case FieldDescriptor::CPPTYPE_STRING:
            return TextHash(r->GetRepeatedString(m, f, i));
        case FieldDescriptor::CPPTYPE_MESSAGE:
            return HashCode(r->GetRepeatedMessage(m, f, i));
    }
    return 0;
}

// The index must be valid in both messages; FieldEqual compares the sizes first. One reflection
// object reads both, which requires them to be of the same type.
bool ElementEqual(const Message& a, const Message& b, const Reflection* r, const FieldDescriptor* f, int i) {
    switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            return r->GetRepeatedInt32(a, f, i) == r->GetRepeatedInt32(b, f, i);
        case FieldDescriptor::CPPTYPE_INT64:
            return r->GetRepeatedInt64(a, f, i) == r->GetRepeatedInt64(b, f, i);
        case FieldDescriptor::CPPTYPE_UINT32:
            return r->GetRepeatedUInt32(a, f, i) == r->GetRepeatedUInt32(b, f, i);
        case FieldDescriptor::CPPTYPE_UINT64:
            return r->GetRepeatedUInt64(a, f, i) == r->GetRepeatedUInt64(b, f, i);
        case FieldDescriptor::CPPTYPE_FLOAT:
            // Comparing bits makes a NaN equal to an identical NaN, so a message holding one still
            // equals its copy.
            return std::bit_cast<std::uint32_t>(r->GetRepeatedFloat(a, f, i)) ==
                   std::bit_cast<std::uint32_t>(r->GetRepeatedFloat(b, f, i));
        case FieldDescriptor::CPPTYPE_DOUBLE:
            return std::bit_cast<std::uint64_t>(r->GetRepeatedDouble(a, f, i)) ==
                   std::bit_cast<std::uint64_t>(r->GetRepeatedDouble(b, f, i));
        case FieldDescriptor::CPPTYPE_BOOL:
            return r->GetRepeatedBool(a, f, i) == r->GetRepeatedBool(b, f, i);
        case FieldDescriptor::CPPTYPE_ENUM:
            // Enums are compared by number, so values without a name in the schema take part too.
            return r->GetRepeatedEnumValue(a, f, i) == r->GetRepeatedEnumValue(b, f, i);
        case FieldDescriptor::CPPTYPE_STRING:
            return r->GetRepeatedString(a, f, i) == r->GetRepeatedString(b, f, i);
        case FieldDescriptor::CPPTYPE_MESSAGE:
            return Equals(r->GetRepeatedMessage(a, f, i), r->GetRepeatedMessage(b, f, i));
    }
    return false;
}

bool FieldEqual(const Message& a, const Message& b, const Reflection* r, const FieldDescriptor* f) {
    if (f->is_repeated()) {
        const int n = r->FieldSize(a, f);
        // Lists of different length are unequal at once, and the loop below may then index both.
        if (n != r->FieldSize(b, f)) return false;
        for (int i = 0; i < n; ++i) {
            if (!ElementEqual(a, b, r, f, i)) return false;
        }
        return true;
    }
    switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32:
            return r->GetInt32(a, f) == r->GetInt32(b, f);
        case FieldDescriptor::CPPTYPE_INT64:
            return r->GetInt64(a, f) == r->GetInt64(b, f);
        case FieldDescriptor::CPPTYPE_UINT32:
            return r->GetUInt32(a, f) == r->GetUInt32(b, f);
        case FieldDescriptor::CPPTYPE_UINT64:
            return r->GetUInt64(a, f) == r->GetUInt64(b, f);
        case FieldDescriptor::CPPTYPE_FLOAT:
            return std::bit_cast<std::uint32_t>(r->GetFloat(a, f)) ==
                   std::bit_cast<std::uint32_t>(r->GetFloat(b, f));
        case FieldDescriptor::CPPTYPE_DOUBLE:
            return std::bit_cast<std::uint64_t>(r->GetDouble(a, f)) ==
                   std::bit_cast<std::uint64_t>(r->GetDouble(b, f));
        case FieldDescriptor::CPPTYPE_BOOL:
            return r->GetBool(a, f) == r->GetBool(b, f);
        case FieldDescriptor::CPPTYPE_ENUM:
            return r->GetEnumValue(a, f) == r->GetEnumValue(b, f);
        // Optional texts compare by the value they read: absent equals present and empty.
        case FieldDescriptor::CPPTYPE_STRING:
            return r->GetString(a, f) == r->GetString(b, f);
        case FieldDescriptor::CPPTYPE_MESSAGE: {
            // A oneof member reads as absent unless it is the case that is set.
            const bool ha = r->HasField(a, f);
            if (ha != r->HasField(b, f)) return false;
            // Two absent messages are equal; an absent one and a present empty one are not, as the
            // test above has already returned.
            return !ha || Equals(r->GetMessage(a, f), r->GetMessage(b, f));
        }
    }
    return false;
}

}  // namespace

// The file is reached through one of its messages. The descriptor belongs to protobuf and must not
// be deleted.
const google::protobuf::FileDescriptor* AnimReflection::Descriptor() {
    return Anim::descriptor()->file();
}

bool Has(const Message& message, const FieldDescriptor* field) {
    // The library treats a field of another message type as a fatal error, so a null or foreign
    // field is answered here with false.
    if (field == nullptr || field->containing_type() != message.GetDescriptor()) return false;
    const Reflection* reflection = message.GetReflection();
    // HasField may not be asked about a repeated field, so a list counts as set when it has at
    // least one element.
    if (field->is_repeated()) return reflection->FieldSize(message, field) > 0;
    return reflection->HasField(message, field) && !IsNegativeZero(message, reflection, field);
}

bool Has(const Message& message, std::string_view fieldName) {
    // A name the message does not declare is found as null, which the other overload reports as
    // not set.
    return Has(message, message.GetDescriptor()->FindFieldByName(std::string(fieldName)));
}

bool Equals(const Message& a, const Message& b) {
    if (&a == &b) return true;
    const auto* descriptor = a.GetDescriptor();
    // Needed before the loop: FieldEqual reads both messages with the reflection of `a`.
    if (descriptor != b.GetDescriptor()) return false;
    const Reflection* reflection = a.GetReflection();
    for (int i = 0; i < descriptor->field_count(); ++i) {
        if (!FieldEqual(a, b, reflection, descriptor->field(i))) return false;
    }
    return UnknownEqual(reflection->GetUnknownFields(a), reflection->GetUnknownFields(b));
}

std::uint32_t HashCode(const Message& message) {
    const auto* descriptor = message.GetDescriptor();
    const Reflection* r = message.GetReflection();
    // The fields are joined by xor, so the order in which they are visited does not affect the
    // result; Term keeps them apart by number.
    std::uint32_t h = 1;
    for (int i = 0; i < descriptor->field_count(); ++i) {
        const FieldDescriptor* f = descriptor->field(i);
        if (f->is_repeated()) {
            // Every list takes part, empty or not.
            const int n = r->FieldSize(message, f);
            // Starts from the length and depends on order. The int list 5, 7 gives 2*31+5 = 67,
            // then 67*31+7 = 2084, while 7, 5 gives 2144. The length also separates one zero (31)
            // from two (1922).
            std::uint32_t lh = static_cast<std::uint32_t>(n);
            for (int k = 0; k < n; ++k) lh = lh * 31u + ElementHash(message, r, f, k);
            h ^= Term(f->number(), lh);
            continue;
        }
        std::uint32_t v = 0;
        switch (f->cpp_type()) {
            case FieldDescriptor::CPPTYPE_MESSAGE:
                // An absent message adds nothing, while a present empty one adds the term of its
                // own hash, in line with FieldEqual telling them apart.
                if (!r->HasField(message, f)) continue;
                v = HashCode(r->GetMessage(message, f));
                break;
            case FieldDescriptor::CPPTYPE_STRING: {
                // Keyed on the value read, not on presence, so that an absent optional text and a
                // present empty one (which are equal) hash alike.
                const std::string& s = r->GetString(message, f);
                if (s.empty()) continue;
                v = TextHash(s);
                break;
            }
            default:
                // A plain number at its default adds nothing. A plain 0.0 and -0.0 therefore hash
                // alike although Equals tells them apart, which a hash is allowed to do.
                if (!Has(message, f)) continue;
                switch (f->cpp_type()) {
                    case FieldDescriptor::CPPTYPE_INT32:
                        v = static_cast<std::uint32_t>(r->GetInt32(message, f));
                        break;
                    case FieldDescriptor::CPPTYPE_INT64:
                        v = Fold(static_cast<std::uint64_t>(r->GetInt64(message, f)));
                        break;
                    case FieldDescriptor::CPPTYPE_UINT32:
                        v = r->GetUInt32(message, f);
                        break;
                    case FieldDescriptor::CPPTYPE_UINT64:
                        v = Fold(r->GetUInt64(message, f));
                        break;
                    case FieldDescriptor::CPPTYPE_FLOAT:
                        v = std::bit_cast<std::uint32_t>(r->GetFloat(message, f));
                        break;
                    case FieldDescriptor::CPPTYPE_DOUBLE:
                        v = Fold(std::bit_cast<std::uint64_t>(r->GetDouble(message, f)));
                        break;
                    case FieldDescriptor::CPPTYPE_BOOL:
                        // A bool without presence gets here only when true, so the constant loses
                        // nothing.
                        v = 1u;
                        break;
                    case FieldDescriptor::CPPTYPE_ENUM:
                        v = static_cast<std::uint32_t>(r->GetEnumValue(message, f));
                        break;
                    default:
                        break;
                }
                break;
        }
        h ^= Term(f->number(), v);
    }
    const UnknownFieldSet& unknown = r->GetUnknownFields(message);
    // No protobuf field can have the number 0, so this term does not coincide with that of a
    // declared field.
    if (unknown.field_count() > 0) h ^= Term(0, UnknownHash(unknown));
    return h;
}

std::string ToString(const Message& message) {
    std::unique_ptr<Message> storage;
    std::string out;
    // An empty text means the conversion failed, since even a message with nothing set is written
    // as a pair of braces.
    if (!google::protobuf::util::MessageToJsonString(WithoutNegativeZeros(message, storage), &out).ok())
        return {};
    return out;
}

std::string Serialize(const Message& message) {
    std::unique_ptr<Message> storage;
    // The temporary copy lives in `storage` until the bytes are made. An empty result is also what
    // a message with nothing set gives, so it does not by itself show a failure.
    return WithoutNegativeZeros(message, storage).SerializeAsString();
}

std::size_t CalculateSize(const Message& message) {
    std::unique_ptr<Message> storage;
    // Measures the cleaned message, as Serialize writes it. A float field numbered below 16 takes
    // 5 bytes, so counting one negative zero would make the size 5 too large.
    return WithoutNegativeZeros(message, storage).ByteSizeLong();
}

bool MergeFrom(Message& into, const Message& from) {
    // Checked before anything is touched: `into` is unchanged when the types differ, and the
    // library would treat such a merge as a fatal error.
    if (into.GetDescriptor() != from.GetDescriptor()) return false;
    std::unique_ptr<Message> storage;
    // Cleaning keeps a negative zero from overwriting a real value: with 2.5 in `into` and -0.0 in
    // `from`, 2.5 stays.
    const Message* source = &WithoutNegativeZeros(from, storage);
    // True only when both arguments are the same message and it held no negative zero; otherwise
    // `source` is already a separate object. Merging a message with itself leaves plain values as
    // they are and doubles its lists: 1, 2 becomes 1, 2, 1, 2.
    if (source == &into) {
        // The library refuses to merge a message into itself; merge a snapshot instead.
        storage.reset(into.New());
        storage->CopyFrom(into);
        source = storage.get();
    }
    into.MergeFrom(*source);
    return true;
}

}  // namespace RAZoro::FishAnim::Protobuf
