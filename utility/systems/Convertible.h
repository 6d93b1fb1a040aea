#pragma once
// Conversions of runtime-typed values (IConvertibleExtensions). Three chains:
//
// ConvertTo(value, type):
//   1. null, or a value already of `type`, is itself;  2. database-null gives null;
//   3. a target that holds text (text, the root object type) gives the text form, so a conversion to
//      the root object type yields text;  4. an enumeration parses the text form, case-sensitively;
//   5. Guid, 6. DateTime, 7. DateTimeOffset targets parse the text form;
//   8. a numeric target takes the value's own numeric conversion;  9. a nullable wrapper converts
//      to its underlying type (an enumeration parses the text form);
//   10. otherwise the general change-type conversion (below), which fails for pairs it does not support.
// ConvertTo<T>(value): the same value or an enumeration (4); database-null gives T{}; then 8, 9, 10.
// ChangeType(value, type): database-null to a value type fails with "不能将null值转换为" + name +
//   "类型!"; equal types give the value; text targets the text form; an enumeration parses
//   case-insensitively; a Guid parses; arrays convert element by element; otherwise the general
//   change-type conversion.
//
// The general change-type conversion converts between the scalars, text and DateTime: integers
// check their range (OverflowException), floating values and decimals round half to even into
// integers, texts parse in the invariant culture (FormatException), and pairs without meaning (a
// date to a number, a character to a double) raise InvalidCastException. Try-forms turn every
// failure into a result. Type converters of the platform are not modelled: step 10 is the general
// conversion.
#include <optional>
#include <string>

#include "utility/strings/Errors.h"
#include "utility/systems/Value.h"

namespace RAZoro::Orbit::Tools {

class IConvertibleExtensions {
public:
    // Type codes 5 (SByte) to 15 (Decimal); an enumeration counts (its underlying code), a nullable not.
    static bool IsNumeric(const TypeDesc& type);

    static Value ConvertTo(const Value& value, const TypeDesc& type);
    static bool TryConvertTo(const Value& value, const TypeDesc& type, Value& result);

    template <class T>
    static T ConvertTo(const Value& value);
    // The default form takes a constant (or a temporary); the out form a variable.
    template <class T>
    static T TryConvertTo(const Value& value, const T& defaultValue) {
        try {
            return ConvertTo<T>(value);
        } catch (...) {
            return defaultValue;
        }
    }
    template <class T>
    static bool TryConvertTo(const Value& value, T& result) {
        try {
            result = ConvertTo<T>(value);
            return true;
        } catch (...) {
            result = T{};
            return false;
        }
    }

    // ArgumentNullException("value") for null.
    static Value ChangeType(const Value& value, const TypeDesc& type);
    template <class T>
    static T ChangeTypeTo(const Value& value) {
        return FromValue<T>(ChangeType(value, TypeDesc::Of<T>()));
    }
    template <class T>
    static T ChangeTypeTo(const Value& value, T defaultValue) {
        if (IsNull(value)) return defaultValue;
        return ChangeTypeTo<T>(value);
    }

    // The general change-type conversion on its own.
    static Value GeneralChangeType(const Value& value, const TypeDesc& type);

private:
    static Value TypedChain(const Value& value, const TypeDesc& type);
};

template <class T>
T IConvertibleExtensions::ConvertTo(const Value& value) {
    if constexpr (detail::IsOptional<T>::value || std::is_same_v<T, Value>) {
        if (IsNull(value)) return T{};
    } else {
        if (IsNull(value)) throw InvalidCastException("Null object cannot be converted to a value type.");
    }
    const TypeDesc type = TypeDesc::Of<T>();
    // Database-null gives the default, after the enumeration step had its chance.
    if (std::holds_alternative<DBNull>(value) && !type.IsEnum()) return T{};
    return FromValue<T>(TypedChain(value, type));
}

}  // namespace RAZoro::Orbit::Tools
