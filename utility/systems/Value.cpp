#include "utility/systems/Value.h"

#include "utility/strings/Errors.h"
#include "utility/strings/Format.h"
#include "utility/strings/Text.h"
#include "utility/strings/Utf.h"

namespace RAZoro::Orbit::Tools {

EnumType::EnumType(std::string name, TypeCode underlying, std::vector<Member> members)
    : name_(std::move(name)), underlying_(underlying), members_(std::move(members)) {}

std::optional<int64_t> EnumType::Parse(std::string_view text, bool ignoreCase) const {
    const std::string_view t = Strings::TrimWhiteSpace(text);
    for (const auto& m : members_)
        if (ignoreCase ? Strings::EqualsIgnoreCase(m.name, t) : m.name == t) return m.value;
    if (auto n = Strings::TryParseInt64(t)) return *n;
    return std::nullopt;
}

std::string EnumType::NameOf(int64_t value) const {
    for (const auto& m : members_)
        if (m.value == value) return m.name;
    return std::to_string(value);
}

int64_t EnumType::FirstValue() const {
    if (members_.empty()) return 0;
    const Member* first = &members_[0];
    for (const auto& m : members_)
        if (static_cast<uint64_t>(m.value) < static_cast<uint64_t>(first->value)) first = &m;
    return first->value;
}

TypeDesc TypeDesc::Nullable(const TypeDesc& inner) {
    if (!inner.IsValueType() || inner.IsNullable())
        throw ArgumentException("Only a value type can be wrapped as nullable.", "inner");
    TypeDesc t(Kind::Nullable, TypeCode::Object);
    t.inner_ = std::make_shared<const TypeDesc>(inner);
    return t;
}

TypeDesc TypeDesc::ArrayOf(const TypeDesc& element) {
    TypeDesc t(Kind::Array, TypeCode::Object);
    t.inner_ = std::make_shared<const TypeDesc>(element);
    return t;
}

bool TypeDesc::CanHold(const TypeDesc& other) const {
    if (kind_ == Kind::Object) return true;
    if (*this == other) return true;
    return IsNullable() && Inner() == other;
}

std::string TypeDesc::Name() const {
    static constexpr const char* kNames[] = {
        "Empty",  "Object", "DBNull", "Boolean", "Char",   "SByte",   "Byte",     "Int16", "UInt16", "Int32",
        "UInt32", "Int64",  "UInt64", "Single",  "Double", "Decimal", "DateTime", "",      "String"};
    switch (kind_) {
        case Kind::Object:
            return "Object";
        case Kind::Scalar:
            return kNames[static_cast<int>(code_)];
        case Kind::String:
            return "String";
        case Kind::Guid:
            return "Guid";
        case Kind::DateTimeOffset:
            return "DateTimeOffset";
        case Kind::Enum:
            return enum_->Name();
        case Kind::Nullable:
            return "Nullable<" + Inner().Name() + ">";
        case Kind::Array:
            return Inner().Name() + "[]";
    }
    return "Object";
}

bool operator==(const TypeDesc& a, const TypeDesc& b) {
    if (a.kind_ != b.kind_ || a.code_ != b.code_ || a.enum_ != b.enum_) return false;
    if (a.inner_ || b.inner_) return a.inner_ && b.inner_ && *a.inner_ == *b.inner_;
    return true;
}

TypeDesc TypeOf(const Value& v) {
    return std::visit(
        [](const auto& x) -> TypeDesc {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>)
                return TypeDesc::Object();
            else if constexpr (std::is_same_v<X, DBNull>)
                return TypeDesc::Scalar(TypeCode::DBNull);
            else if constexpr (std::is_same_v<X, EnumValue>)
                return TypeDesc::Enum(*x.type);
            else if constexpr (std::is_same_v<X, std::shared_ptr<const ValueArray>>)
                return TypeDesc::ArrayOf(x->element);
            else
                return TypeDesc::Of<X>();
        },
        v);
}

std::string ToText(const Value& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate> || std::is_same_v<X, DBNull>)
                return "";
            else if constexpr (std::is_same_v<X, bool>)
                return x ? "True" : "False";
            else if constexpr (std::is_same_v<X, char16_t>)
                return Strings::Utf16ToUtf8(std::u16string_view(&x, 1));
            else if constexpr (std::is_same_v<X, std::string>)
                return x;
            else if constexpr (std::is_same_v<X, EnumValue>)
                return x.type->NameOf(x.value);
            else if constexpr (std::is_same_v<X, std::shared_ptr<const ValueArray>>)
                return TypeOf(Value(x)).Name();
            else if constexpr (std::is_same_v<X, Decimal> || std::is_same_v<X, DateTime> ||
                               std::is_same_v<X, DateTimeOffset> || std::is_same_v<X, Guid>)
                return x.ToString();
            else
                return Strings::ToString(x);
        },
        v);
}

Value MakeArray(const TypeDesc& element, std::vector<Value> items) {
    return Value(std::make_shared<const ValueArray>(ValueArray{element, std::move(items)}));
}

void ThrowInvalidCast(const Value& from, const TypeDesc& to) {
    throw InvalidCastException("Invalid cast from '" +
                               (IsNull(from) ? std::string("null") : TypeOf(from).Name()) + "' to '" +
                               to.Name() + "'.");
}

}  // namespace RAZoro::Orbit::Tools
