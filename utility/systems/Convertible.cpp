/*
 * Converts runtime-typed values by choosing a route from the target type and then from the kind of
 * the source. The public chains handle null, database-null, equal types, enumerations and parsed
 * types in a fixed order, and pass most other pairs to GeneralChangeType or straight to toScalar.
 * There, integer results from text, floating values and decimals are first brought into a
 * __int128, and integerOf then checks the exact range of the target. Failures are reported by
 * exceptions, which TryConvertTo turns into false. The order of the tests matters, since several
 * kinds satisfy more than one of them.
 */
#include "utility/systems/Convertible.h"

#include <cmath>
#include <limits>

#include "utility/strings/Text.h"
#include "utility/strings/Utf.h"

namespace RAZoro::Orbit::Tools {
namespace {

using Kind = TypeDesc::Kind;

bool isDbNull(const Value& v) {
    return std::holds_alternative<DBNull>(v);
}

[[noreturn]] void overflow(const TypeDesc& to) {
    throw OverflowException("Value was either too large or too small for " + to.Name() + ".");
}

// Round half to even, as numeric conversions of floating values do.
double roundEven(double v) {
    const double r = std::nearbyint(v);  // the default rounding mode is to nearest, ties to even
    return r;
}

Decimal roundEven(Decimal d) {
    // Works on the truncated value and the size of the fraction, so both signs share one
    // comparison with a half.
    const Decimal t = Decimal::Truncate(d);
    Decimal frac = d - t;
    if (frac.IsNegative()) frac = -frac;
    const Decimal half = Decimal::FromParts(5, 1, false);
    // On an exact half, t is odd when halving, truncating and doubling it does not give t back.
    // For 2.5, t is 2 and comes back as 2, so the result is 2; for 3.5, t is 3 and comes back as
    // 2, so the result is 4.
    const bool away =
        frac > half ||
        (frac == half && (Decimal::Truncate(t * Decimal::FromParts(5, 1, false)) * Decimal(2) != t));
    if (!away) return t;
    // The sign is taken from d because t may have lost it: -0.7 truncates to zero but must round
    // to -1.
    return d.IsNegative() ? t - Decimal(1) : t + Decimal(1);
}

// An integer value of the source, when it is one (bool, char and enumerations count).
std::optional<__int128> integralOf(const Value& v) {
    // __int128 holds the full ranges of both int64_t and uint64_t, so one code path serves signed
    // and unsigned sources. Floating values, decimals, texts and the other kinds give nullopt.
    return std::visit(
        [](const auto& x) -> std::optional<__int128> {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, bool>)
                return x ? 1 : 0;
            else if constexpr (std::is_same_v<X, EnumValue>)
                return x.value;
            else if constexpr (std::is_integral_v<X>)
                return static_cast<__int128>(x);
            else
                return std::nullopt;
        },
        v);
}

// Text to an integer: white space and a sign around decimal digits; FormatException or OverflowException.
__int128 parseInteger(std::string_view text, const TypeDesc& to) {
    std::string_view s = Strings::TrimWhiteSpace(text);
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) throw FormatException("Input string was not in a correct format.");
    __int128 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') throw FormatException("Input string was not in a correct format.");
        v = v * 10 + (c - '0');
        // Tested at each digit so that v cannot overflow: from at most 2^65, one more step stays
        // far below the __int128 limit. It is only a coarse bound, and checkedInt applies the
        // target's own. A very long number ending in a letter therefore reports overflow, not a
        // format error.
        if (v > (__int128(1) << 65)) overflow(to);
    }
    return negative ? -v : v;
}

template <class I>
Value checkedInt(__int128 v, const TypeDesc& to) {
    // Both limits are widened before comparing, which avoids mixed signed and unsigned
    // comparisons: -1 to a Byte overflows instead of becoming 255.
    if (v < __int128(std::numeric_limits<I>::min()) || v > __int128(std::numeric_limits<I>::max()))
        overflow(to);
    return Value(static_cast<I>(v));
}

Value integerOf(TypeCode code, __int128 v, const TypeDesc& to) {
    switch (code) {
        case TypeCode::SByte:
            return checkedInt<int8_t>(v, to);
        case TypeCode::Byte:
            return checkedInt<uint8_t>(v, to);
        case TypeCode::Int16:
            return checkedInt<int16_t>(v, to);
        case TypeCode::UInt16:
            return checkedInt<uint16_t>(v, to);
        case TypeCode::Int32:
            return checkedInt<int32_t>(v, to);
        case TypeCode::UInt32:
            return checkedInt<uint32_t>(v, to);
        case TypeCode::Int64:
            return checkedInt<int64_t>(v, to);
        case TypeCode::UInt64:
            return checkedInt<uint64_t>(v, to);
        // Range-checked as an unsigned 16-bit number and then retyped, so 65 gives 'A' and 65536
        // overflows.
        case TypeCode::Char: {
            const Value c = checkedInt<uint16_t>(v, to);
            return Value(static_cast<char16_t>(std::get<uint16_t>(c)));
        }
        default:
            break;
    }
    throw InvalidCastException();
}

bool isIntegerCode(TypeCode c) {
    // Relies on the integer codes being contiguous in TypeCode. Char lies outside the range and is
    // handled separately by the callers.
    return c >= TypeCode::SByte && c <= TypeCode::UInt64;
}

// A scalar target (Boolean to String) from any convertible source.
Value toScalar(const Value& value, const TypeDesc& to) {
    const TypeCode code = to.GetTypeCode();
    const Value* v = &value;
    // These two targets come before any look at the source, so they also accept kinds that the
    // checks further down refuse, such as Guid and arrays.
    if (code == TypeCode::String) return Value(ToText(value));
    if (code == TypeCode::Object) return value;
    // Texts parse.
    if (auto* s = std::get_if<std::string>(v)) {
        switch (code) {
            case TypeCode::Boolean: {
                const std::string_view t = Strings::TrimWhiteSpace(*s);
                if (Strings::EqualsIgnoreCase(t, "True")) return Value(true);
                if (Strings::EqualsIgnoreCase(t, "False")) return Value(false);
                throw FormatException("String '" + *s + "' was not recognized as a valid Boolean.");
            }
            case TypeCode::Char: {
                // Length is counted in UTF-16 units, so a single character beyond U+FFFF, which
                // takes two units, is refused like an empty text.
                const std::u16string u = Strings::Utf8ToUtf16(*s);
                if (u.size() != 1) throw FormatException("String must be exactly one character long.");
                return Value(u[0]);
            }
            case TypeCode::Single:
            case TypeCode::Double: {
                auto d = Strings::TryParseDouble(*s);
                if (!d) throw FormatException("Input string was not in a correct format.");
                return code == TypeCode::Single ? Value(static_cast<float>(*d)) : Value(*d);
            }
            case TypeCode::Decimal:
                return Value(Decimal::Parse(*s));
            case TypeCode::DateTime:
                return Value(DateTime::Parse(*s));
            default:
                // A code that is not an integer leaves the switch and reaches the
                // InvalidCastException below.
                if (isIntegerCode(code)) return integerOf(code, parseInteger(*s, to), to);
        }
        throw InvalidCastException();
    }
    const bool fromChar = std::holds_alternative<char16_t>(*v);
    const bool fromDate = std::holds_alternative<DateTime>(*v);
    // Texts have been dealt with above, so a DateTime is the only source left that this target
    // accepts.
    if (code == TypeCode::DateTime) {
        if (fromDate) return value;
        ThrowInvalidCast(value, to);
    }
    if (fromDate || std::holds_alternative<Guid>(*v) || std::holds_alternative<DateTimeOffset>(*v) ||
        std::holds_alternative<std::shared_ptr<const ValueArray>>(*v) || isDbNull(*v))
        ThrowInvalidCast(value, to);
    // Has to come before integralOf, which counts char16_t as an integer and would let these pairs
    // through. Characters still convert to the integer types: 'A' to Int32 gives 65.
    if (fromChar && (code == TypeCode::Boolean || code == TypeCode::Single || code == TypeCode::Double ||
                     code == TypeCode::Decimal))
        ThrowInvalidCast(value, to);

    if (auto i = integralOf(*v)) {
        switch (code) {
            case TypeCode::Boolean:
                return Value(*i != 0);
            case TypeCode::Single:
                return Value(static_cast<float>(*i));
            case TypeCode::Double:
                return Value(static_cast<double>(*i));
            case TypeCode::Decimal:
                // The Decimal is built from an unsigned magnitude and negated afterwards. Negating
                // in __int128 also works for INT64_MIN, whose magnitude is 2^63.
                return Value(*i < 0 ? -Decimal(static_cast<uint64_t>(-*i))
                                    : Decimal(static_cast<uint64_t>(*i)));
            default:
                // A bool converts to numbers as 0 or 1 but not to a character.
                if (code == TypeCode::Char && std::holds_alternative<bool>(*v)) ThrowInvalidCast(value, to);
                return integerOf(code, *i, to);
        }
    }
    if (std::holds_alternative<float>(*v) || std::holds_alternative<double>(*v)) {
        const double d =
            std::holds_alternative<float>(*v) ? double(std::get<float>(*v)) : std::get<double>(*v);
        switch (code) {
            case TypeCode::Boolean:
                // NaN compares unequal to zero and so gives true.
                return Value(d != 0);
            case TypeCode::Single:
                return Value(static_cast<float>(d));
            case TypeCode::Double:
                return Value(d);
            case TypeCode::Decimal:
                // A float is passed on as it is and not as the widened double, since widening 0.1f
                // shows digits such as 0.10000000149.
                return Value(std::holds_alternative<float>(*v) ? Decimal::FromFloat(std::get<float>(*v))
                                                               : Decimal::FromDouble(d));
            case TypeCode::Char:
                ThrowInvalidCast(value, to);
            default: {
                const double r = roundEven(d);
                // Converting a double outside the range of __int128 is undefined, so far-off
                // values stop here. The limits are deliberately loose, and integerOf decides
                // exactly: 254.5 to a Byte rounds to 254 and fits, while 255.5 rounds to 256 and
                // overflows.
                if (!(r >= -1.8e19 && r <= 1.9e19)) overflow(to);  // NaN too
                return integerOf(code, static_cast<__int128>(r), to);
            }
        }
    }
    if (auto* m = std::get_if<Decimal>(v)) {
        switch (code) {
            case TypeCode::Boolean:
                return Value(!m->IsZero());
            case TypeCode::Single:
                return Value(static_cast<float>(m->ToDouble()));
            case TypeCode::Double:
                return Value(m->ToDouble());
            case TypeCode::Decimal:
                return value;
            case TypeCode::Char:
                ThrowInvalidCast(value, to);
            default: {
                const Decimal r = roundEven(*m);
                // Checked after rounding and before ToUInt64, so that the magnitude passed to it
                // fits 64 bits on either side of zero.
                if (r > Decimal(uint64_t(UINT64_MAX)) || r < Decimal(INT64_MIN)) overflow(to);
                // A negative value is converted by its magnitude and negated again: -2.5 rounds to
                // -2, passes as 2 and ends as -2.
                const __int128 i =
                    r.IsNegative() ? -__int128(Decimal::Truncate(-r).ToUInt64()) : __int128(r.ToUInt64());
                return integerOf(code, i, to);
            }
        }
    }
    ThrowInvalidCast(value, to);
}

Value parseEnum(const Value& value, const TypeDesc& to, bool ignoreCase) {
    // The target must be an enumeration, as its EnumType is dereferenced unchecked. The result
    // keeps a pointer to that EnumType, and the same pointer identifies a value that already has
    // the right type.
    const EnumType& e = *to.GetEnumType();
    if (auto* ev = std::get_if<EnumValue>(&value); ev && ev->type == &e) return value;
    // Every other source goes through its text form, including numbers and values of a different
    // enumeration.
    const std::string text = ToText(value);
    auto v = e.Parse(text, ignoreCase);
    if (!v) throw ArgumentException("Requested value '" + text + "' was not found.", "value");
    return Value(EnumValue{&e, *v});
}

}  // namespace

bool IConvertibleExtensions::IsNumeric(const TypeDesc& type) {
    if (type.IsNullable() || type.IsArray()) return false;
    const int c = static_cast<int>(type.GetTypeCode());
    return c >= 5 && c <= 15;
}

Value IConvertibleExtensions::GeneralChangeType(const Value& value, const TypeDesc& type) {
    // Null passes through for targets that can hold it; only value types refuse it.
    if (IsNull(value)) {
        if (type.IsValueType())
            throw InvalidCastException("Null object cannot be converted to a value type.");
        return value;
    }
    // An Object target returns the value with its own type, unlike ConvertTo and ChangeType, which
    // turn it into text.
    if (TypeOf(value) == type || type.GetKind() == Kind::Object) return value;
    switch (type.GetKind()) {
        case Kind::Scalar:
        case Kind::String:
            return toScalar(value, type);
        // Only scalars and text are converted. Enumeration, Guid, nullable and array targets fall
        // to the default unless the types were already equal, so callers unwrap or parse them
        // first.
        default:
            ThrowInvalidCast(value, type);
    }
}

Value IConvertibleExtensions::ConvertTo(const Value& value, const TypeDesc& type) {
    // Null comes back as null even for a value type. With this line and the next, no later step
    // sees null or database-null.
    if (IsNull(value) || TypeOf(value) == type) return value;  // 1
    if (isDbNull(value)) return Value();                       // 2
    const Kind k = type.GetKind();
    if (k == Kind::Object || k == Kind::String) return Value(ToText(value));           // 3
    // Must stay ahead of the numeric step, because IsNumeric also accepts an enumeration by its
    // underlying code and would yield a bare number.
    if (k == Kind::Enum) return parseEnum(value, type, false);                         // 4
    if (type.CanHold(TypeDesc::GuidType())) return Value(Guid::Parse(ToText(value)));  // 5
    if (type.CanHold(TypeDesc::Scalar(TypeCode::DateTime)))
        return Value(DateTime::Parse(ToText(value)));  // 6
    if (type.CanHold(TypeDesc::DateTimeOffsetType()))
        return Value(DateTimeOffset::Parse(ToText(value)));  // 7
    if (IsNumeric(type)) return toScalar(value, type);       // 8
    if (type.IsNullable()) {                                 // 9
        // The underlying enumeration is always parsed from text here, so the shortcut in parseEnum
        // for a value of the same type does not apply.
        if (type.Inner().IsEnum()) return parseEnum(Value(ToText(value)), type.Inner(), false);
        return GeneralChangeType(value, type.Inner());
    }
    return GeneralChangeType(value, type);  // 10
}

// The part of the chain behind the ConvertTo template, which has already dealt with null. It has
// no parsing step for Guid, so a text aimed at a Guid is refused by GeneralChangeType, where the
// untyped ConvertTo would parse it.
Value IConvertibleExtensions::TypedChain(const Value& value, const TypeDesc& type) {
    if (TypeOf(value) == type) return value;
    if (type.IsEnum()) return parseEnum(value, type, false);
    if (IsNumeric(type)) return toScalar(value, type);
    if (type.IsNullable()) {
        if (type.Inner().IsEnum()) return parseEnum(Value(ToText(value)), type.Inner(), false);
        return GeneralChangeType(value, type.Inner());
    }
    return GeneralChangeType(value, type);
}

bool IConvertibleExtensions::TryConvertTo(const Value& value, const TypeDesc& type, Value& result) {
    try {
        result = ConvertTo(value, type);
        return true;
    } catch (...) {
        // A failure clears the caller's variable, so an earlier value in it does not survive.
        result = Value();
        return false;
    }
}

Value IConvertibleExtensions::ChangeType(const Value& value, const TypeDesc& type) {
    if (IsNull(value)) throw ArgumentNullException("value");
    // A nullable target is replaced by its underlying type here, so the conversions below need no
    // branch for it.
    const TypeDesc& target = type.Unwrapped();
    if (isDbNull(value)) {
        if (type.IsValueType()) throw InvalidCastException("不能将null值转换为" + target.Name() + "类型!");
        return Value();
    }
    const TypeDesc source = TypeOf(value);
    if (source == target) return value;
    const Kind k = target.GetKind();
    if (k == Kind::Object || k == Kind::String) return Value(ToText(value));
    // Ignores case, where ConvertTo insists on it.
    if (k == Kind::Enum) return parseEnum(value, target, true);
    if (k == Kind::Guid) return Value(Guid::Parse(ToText(value)));
    // Only an array going to an array continues past this line; if just one side is an array, the
    // general conversion decides.
    if (!(source.IsArray() && target.IsArray())) return GeneralChangeType(value, target);
    const auto& from = *std::get<std::shared_ptr<const ValueArray>>(value);
    std::vector<Value> items;
    items.reserve(from.items.size());
    // Recursion applies the full chain to each element, so nested arrays work too. The texts "1"
    // and "2" become the integers 1 and 2, while a null element or one that does not convert makes
    // the whole call throw.
    for (const Value& e : from.items) items.push_back(ChangeType(e, target.Inner()));
    return MakeArray(target.Inner(), std::move(items));
}

}  // namespace RAZoro::Orbit::Tools
