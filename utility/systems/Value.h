#pragma once
// Runtime-typed values and the descriptions of their types, for the conversions of
// IConvertibleExtensions and the member-wise object operations.
//
// A Value is null, the database-null marker, one of the scalars (bool, char16_t, the 8- to 64-bit
// integers, float, double, Decimal), DateTime, DateTimeOffset, Guid, text, an enumeration value or
// an array of values. A TypeDesc names a target type: a scalar by its type code, the root object
// type (holds any value), text, Guid, DateTimeOffset, an enumeration, a nullable wrapper, an array.
// TypeDesc::Of<T>() describes a C++ type: std::optional<U> is nullable, std::vector<U> an array, Value
// the root object type, and an enumeration registered with ORBIT_ENUM an enumeration.
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "utility/strings/TypeTraits.h"
#include "utility/systems/DateTime.h"
#include "utility/systems/Decimal.h"
#include "utility/systems/Guid.h"

namespace RAZoro::Orbit::Tools {

enum class TypeCode {
    Empty = 0,
    Object = 1,
    DBNull = 2,
    Boolean = 3,
    Char = 4,
    SByte = 5,
    Byte = 6,
    Int16 = 7,
    UInt16 = 8,
    Int32 = 9,
    UInt32 = 10,
    Int64 = 11,
    UInt64 = 12,
    Single = 13,
    Double = 14,
    Decimal = 15,
    DateTime = 16,
    String = 18
};

// The database-null marker: one value that stands for a missing database value.
struct DBNull {
    friend constexpr bool operator==(DBNull, DBNull) { return true; }
};

// An enumeration's name, underlying integer type and members in declaration order.
class EnumType {
public:
    struct Member {
        std::string name;
        int64_t value;
    };
    EnumType(std::string name, TypeCode underlying, std::vector<Member> members);

    const std::string& Name() const { return name_; }
    TypeCode Underlying() const { return underlying_; }
    const std::vector<Member>& Members() const { return members_; }
    // The value of a member name, or of a number in the text; none when neither.
    std::optional<int64_t> Parse(std::string_view text, bool ignoreCase) const;
    // The member's name, or the number when no member has the value.
    std::string NameOf(int64_t value) const;
    // The first member in ascending order of the unsigned values (0 for an enumeration without members).
    int64_t FirstValue() const;

private:
    std::string name_;
    TypeCode underlying_;
    std::vector<Member> members_;
};

template <class E>
const EnumType& MakeEnumType(const char* name, std::initializer_list<std::pair<const char*, E>> members);

// Whether an enumeration was registered with ORBIT_ENUM (in its own namespace).
template <class E>
concept RegisteredEnum = std::is_enum_v<E> && requires(const E* p) {
    { orbit_enum(p) } -> std::same_as<const EnumType&>;
};
template <class E>
const EnumType* EnumTypeOf() {
    if constexpr (RegisteredEnum<E>)
        return &orbit_enum(static_cast<const E*>(nullptr));
    else
        return nullptr;
}

struct EnumValue {
    const EnumType* type = nullptr;
    int64_t value = 0;
    friend bool operator==(const EnumValue& a, const EnumValue& b) {
        return a.type == b.type && a.value == b.value;
    }
};

class TypeDesc;
struct ValueArray;

using Value = std::variant<std::monostate, DBNull, bool, char16_t, int8_t, uint8_t, int16_t, uint16_t,
                           int32_t, uint32_t, int64_t, uint64_t, float, double, Decimal, DateTime,
                           DateTimeOffset, Guid, std::string, EnumValue, std::shared_ptr<const ValueArray>>;

class TypeDesc {
public:
    enum class Kind { Object, Scalar, String, Guid, DateTimeOffset, Enum, Nullable, Array };

    static TypeDesc Object() { return TypeDesc(Kind::Object, TypeCode::Object); }
    static TypeDesc Scalar(TypeCode code) { return TypeDesc(Kind::Scalar, code); }
    static TypeDesc String() { return TypeDesc(Kind::String, TypeCode::String); }
    static TypeDesc GuidType() { return TypeDesc(Kind::Guid, TypeCode::Object); }
    static TypeDesc DateTimeOffsetType() { return TypeDesc(Kind::DateTimeOffset, TypeCode::Object); }
    static TypeDesc Enum(const EnumType& e) {
        TypeDesc t(Kind::Enum, e.Underlying());
        t.enum_ = &e;
        return t;
    }
    static TypeDesc Nullable(const TypeDesc& inner);  // of a value type
    static TypeDesc ArrayOf(const TypeDesc& element);
    template <class T>
    static TypeDesc Of();

    Kind GetKind() const { return kind_; }
    // An enumeration reports its underlying integer's code; a nullable wrapper and an array Object.
    TypeCode GetTypeCode() const { return code_; }
    const EnumType* GetEnumType() const { return enum_; }
    // The nullable wrapper's underlying type or the array's element type.
    const TypeDesc& Inner() const { return *inner_; }
    bool IsEnum() const { return kind_ == Kind::Enum; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsNullable() const { return kind_ == Kind::Nullable; }
    bool IsValueType() const {
        return kind_ != Kind::Object && kind_ != Kind::String && kind_ != Kind::Array;
    }
    // The type itself, or the underlying type of a nullable wrapper.
    const TypeDesc& Unwrapped() const { return IsNullable() ? Inner() : *this; }
    // Whether a variable of this type accepts a value of `other` (a nullable accepts its underlying type).
    bool CanHold(const TypeDesc& other) const;
    std::string Name() const;  // "Int32", "String", "Nullable<Guid>", "Int32[]", an enumeration's name

    friend bool operator==(const TypeDesc& a, const TypeDesc& b);

private:
    TypeDesc(Kind k, TypeCode c) : kind_(k), code_(c) {}
    Kind kind_;
    TypeCode code_;
    const EnumType* enum_ = nullptr;
    std::shared_ptr<const TypeDesc> inner_;
};

struct ValueArray {
    TypeDesc element;
    std::vector<Value> items;
};

// --- Working with values ---------------------------------------------------------------------------

inline bool IsNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}
// The value's runtime type (the root object type for null).
TypeDesc TypeOf(const Value& v);
// The text form: "True"/"False", numbers in the invariant culture (doubles shortest round-trip),
// dates "yyyy-MM-dd HH:mm:ss", Guids "D", an enumeration's member name; "" for null and database-null.
std::string ToText(const Value& v);
Value MakeArray(const TypeDesc& element, std::vector<Value> items);

// The C++ value as a Value, and back (InvalidCastException when the Value does not hold a T).
template <class T>
Value ToValue(const T& v);
template <class T>
T FromValue(const Value& v);

// --- Implementation of the templates ----------------------------------------------------------------

namespace detail {
template <class T>
constexpr TypeCode ScalarCode() {
    if constexpr (std::is_same_v<T, bool>)
        return TypeCode::Boolean;
    else if constexpr (std::is_same_v<T, char16_t>)
        return TypeCode::Char;
    else if constexpr (std::is_same_v<T, int8_t>)
        return TypeCode::SByte;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return TypeCode::Byte;
    else if constexpr (std::is_same_v<T, int16_t>)
        return TypeCode::Int16;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return TypeCode::UInt16;
    else if constexpr (std::is_same_v<T, int32_t>)
        return TypeCode::Int32;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return TypeCode::UInt32;
    else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, long long>)
        return TypeCode::Int64;
    else if constexpr (std::is_same_v<T, uint64_t> || std::is_same_v<T, unsigned long long>)
        return TypeCode::UInt64;
    else if constexpr (std::is_same_v<T, float>)
        return TypeCode::Single;
    else if constexpr (std::is_same_v<T, double>)
        return TypeCode::Double;
    else if constexpr (std::is_same_v<T, Decimal>)
        return TypeCode::Decimal;
    else if constexpr (std::is_same_v<T, DateTime>)
        return TypeCode::DateTime;
    else if constexpr (std::is_same_v<T, DBNull>)
        return TypeCode::DBNull;
    else
        return TypeCode::Empty;
}
}  // namespace detail

template <class E>
const EnumType& MakeEnumType(const char* name, std::initializer_list<std::pair<const char*, E>> members) {
    static_assert(std::is_enum_v<E>);
    using U = std::underlying_type_t<E>;
    std::vector<EnumType::Member> list;
    for (const auto& [n, v] : members) list.push_back({n, static_cast<int64_t>(static_cast<U>(v))});
    constexpr TypeCode code =
        detail::ScalarCode<U>() == TypeCode::Empty ? TypeCode::Int32 : detail::ScalarCode<U>();
    static const EnumType type(name, code, std::move(list));
    return type;
}

template <class T>
TypeDesc TypeDesc::Of() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, Value>)
        return Object();
    else if constexpr (std::is_same_v<U, std::string>)
        return String();
    else if constexpr (std::is_same_v<U, Guid>)
        return GuidType();
    else if constexpr (std::is_same_v<U, DateTimeOffset>)
        return DateTimeOffsetType();
    else if constexpr (RegisteredEnum<U>)
        return Enum(*EnumTypeOf<U>());
    else if constexpr (detail::IsOptional<U>::value)
        return Nullable(Of<typename U::value_type>());
    else if constexpr (detail::IsVector<U>::value)
        return ArrayOf(Of<typename U::value_type>());
    else {
        static_assert(detail::ScalarCode<U>() != TypeCode::Empty, "no runtime type for this C++ type");
        return Scalar(detail::ScalarCode<U>());
    }
}

template <class T>
Value ToValue(const T& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, Value>)
        return v;
    else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>)
        return v ? Value(std::string(v)) : Value();
    else if constexpr (std::is_same_v<U, std::string_view>)
        return Value(std::string(v));
    else if constexpr (std::is_same_v<U, long long> && !std::is_same_v<long long, int64_t>)
        return Value(int64_t(v));
    else if constexpr (std::is_same_v<U, unsigned long long> && !std::is_same_v<unsigned long long, uint64_t>)
        return Value(uint64_t(v));
    else if constexpr (std::is_same_v<U, std::nullptr_t>)
        return Value();
    else if constexpr (RegisteredEnum<U>)
        return Value(EnumValue{EnumTypeOf<U>(), static_cast<int64_t>(v)});
    else if constexpr (detail::IsOptional<U>::value)
        return v ? ToValue(*v) : Value();
    else if constexpr (detail::IsVector<U>::value) {
        std::vector<Value> items;
        items.reserve(v.size());
        for (const auto& e : v) items.push_back(ToValue(e));
        return MakeArray(TypeDesc::Of<typename U::value_type>(), std::move(items));
    } else {
        return Value(v);
    }
}

[[noreturn]] void ThrowInvalidCast(const Value& from, const TypeDesc& to);

template <class T>
T FromValue(const Value& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, Value>)
        return v;
    else if constexpr (RegisteredEnum<U>) {
        if (auto* e = std::get_if<EnumValue>(&v); e && e->type == EnumTypeOf<U>())
            return static_cast<U>(e->value);
        ThrowInvalidCast(v, TypeDesc::Of<U>());
    } else if constexpr (detail::IsOptional<U>::value) {
        if (IsNull(v)) return std::nullopt;
        return U(FromValue<typename U::value_type>(v));
    } else if constexpr (detail::IsVector<U>::value) {
        auto* a = std::get_if<std::shared_ptr<const ValueArray>>(&v);
        if (!a || !*a) ThrowInvalidCast(v, TypeDesc::Of<U>());
        U out;
        out.reserve((*a)->items.size());
        for (const auto& e : (*a)->items) out.push_back(FromValue<typename U::value_type>(e));
        return out;
    } else {
        if (auto* x = std::get_if<U>(&v)) return *x;
        ThrowInvalidCast(v, TypeDesc::Of<U>());
    }
}

}  // namespace RAZoro::Orbit::Tools

// Registers an enumeration (write it in the enumeration's namespace):
//   enum class Suit : uint8_t { Hearts = 3, Spades = 1 };
//   ORBIT_ENUM(Suit, {"Hearts", Suit::Hearts}, {"Spades", Suit::Spades})
#define ORBIT_ENUM(E, ...)                                                                 \
    [[maybe_unused]] inline const ::RAZoro::Orbit::Tools::EnumType& orbit_enum(const E*) { \
        return ::RAZoro::Orbit::Tools::MakeEnumType<E>(#E, {__VA_ARGS__});                 \
    }
