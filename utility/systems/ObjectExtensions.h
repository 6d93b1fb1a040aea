#pragma once
// Classifying types, testing for default and empty values, deep copies, JSON round trips and
// dictionaries of members (ObjectExtensions), for C++ values and for runtime-typed Values.
//
// Types: the type tests are traits (IsPrimitive<T>, IsSimpleType<T>, IsSimpleArrayType<T>,
// IsSimpleListType<T>), arrays and lists by their element type. Absent values are empty optionals,
// null smart pointers and null pointers; C++ value types are never absent.
//
// DeepClone(v) copies a graph member by member: values by value, std::shared_ptr targets once per
// source object (shared targets stay shared in the copy and cycles end at the copy), std::function
// members empty, std::vector and std::optional element-wise, and types listed with ORBIT_DESCRIBE
// through their listed fields (read-only fields keep what the shallow copy gave them). The walk uses
// its own work list, so a chain of any length copies without deep recursion.
#include <nlohmann/json.hpp>

#include <any>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/strings/Text.h"
#include "utility/systems/Describe.h"
#include "utility/systems/Value.h"

namespace RAZoro::Orbit::Tools {

using ValueDictionary = nlohmann::ordered_map<std::string, Value>;
using TextDictionary = nlohmann::ordered_map<std::string, std::string>;

namespace detail {
template <class T>
inline constexpr bool IsText = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;
template <class T>
concept MapLike = requires(const T& m) {
    typename T::key_type;
    typename T::mapped_type;
    m.begin()->first;
    m.begin()->second;
};
}  // namespace detail

// --- Type tests ------------------------------------------------------------------------------------

// Text and the primitive value types (bool, characters, integers, float, double); Decimal is not.
template <class T>
inline constexpr bool IsPrimitive = detail::IsText<T> || std::is_arithmetic_v<T>;

template <class T>
struct SimpleTypeTrait {
    using U = T;
    static constexpr bool value = IsPrimitive<U> || std::is_enum_v<U> || std::is_same_v<U, Decimal> ||
                                  std::is_same_v<U, Guid> || std::is_same_v<U, TimeSpan>;
};
template <class T>
struct SimpleTypeTrait<std::optional<T>> : SimpleTypeTrait<T> {};
// Primitive types, enumerations, Decimal, text, Guid and TimeSpan, a nullable wrapper first
// unwrapped; DateTime is not simple.
template <class T>
inline constexpr bool IsSimpleType = SimpleTypeTrait<std::remove_cvref_t<T>>::value;

template <class T>
struct SimpleArrayTrait : std::false_type {};
template <class T, class A>
struct SimpleArrayTrait<std::vector<T, A>> : std::bool_constant<IsSimpleType<T>> {};
template <class T, std::size_t N>
struct SimpleArrayTrait<T[N]> : std::bool_constant<IsSimpleType<T>> {};
template <class T, std::size_t N>
struct SimpleArrayTrait<std::array<T, N>> : std::bool_constant<IsSimpleType<T>> {};
template <class T>
inline constexpr bool IsSimpleArrayType = SimpleArrayTrait<std::remove_cvref_t<T>>::value;

namespace detail {
template <class T>
struct OneArgInstance : std::false_type {};
// An instance whose further arguments are all defaults counts as one-argument (std::vector<int>).
template <template <class...> class G, class A, class... R>
struct OneArgInstance<G<A, R...>> {
    using arg = A;
    static constexpr bool value = [] {
        if constexpr (requires { typename G<A>; })
            return std::is_same_v<G<A>, G<A, R...>>;
        else
            return false;
    }();
};
template <class T>
struct Unwrap {
    using type = T;
};
template <class T>
struct Unwrap<std::optional<T>> {
    using type = T;
};
template <class T>
constexpr bool simpleListType() {
    using U = typename Unwrap<std::remove_cvref_t<T>>::type;
    if constexpr (OneArgInstance<U>::value)
        return IsSimpleType<typename OneArgInstance<U>::arg>;
    else
        return false;
}
}  // namespace detail

// A generic instance with one type argument, and that argument simple (any such template counts),
// a nullable wrapper first unwrapped.
template <class T>
inline constexpr bool IsSimpleListType = detail::simpleListType<T>();

// --- Default and empty values ------------------------------------------------------------------------

// The default of the value's own type: 0, false, +-0.0 (not NaN), Decimal zero, the smallest
// DateTime(Offset), the all-zero Guid, a registered enumeration's first member in unsigned order
// (an unregistered one's 0); absent values always; texts, containers and other reference-like
// values never; other value types when equal to T{}.
template <class T>
bool IsDefaultValue(const T& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, std::nullptr_t>)
        return true;
    else if constexpr (detail::IsOptional<U>::value)
        return !v || IsDefaultValue(*v);
    else if constexpr (detail::IsSharedPtr<U>::value || std::is_pointer_v<U>)
        return v == nullptr;
    else if constexpr (std::is_same_v<U, Value>)
        return IsDefaultValue(v);
    else if constexpr (std::is_floating_point_v<U>)
        return v == 0;
    else if constexpr (std::is_arithmetic_v<U>)
        return v == U{};
    else if constexpr (std::is_enum_v<U>) {
        if constexpr (RegisteredEnum<U>)
            return static_cast<int64_t>(v) == EnumTypeOf<U>()->FirstValue();
        else
            return v == U{};
    } else if constexpr (std::is_same_v<U, Decimal>)
        return v.IsZero();
    else if constexpr (std::is_same_v<U, DateTimeOffset>)
        return v.EqualsExact(DateTimeOffset::MinValue());
    else if constexpr (detail::IsText<U> || std::ranges::range<U> || detail::IsFunction<U>::value)
        return false;
    else if constexpr (std::equality_comparable<U> && std::default_initializable<U>)
        return v == U{};
    else
        return false;
}
bool IsDefaultValue(const Value& v);

// Absent; a text empty or only white space; a sequence without a first element; else false.
template <class T>
bool IsNullOrEmpty(const T& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (detail::CanBeAbsent<U>) {
        if (!v) return true;
        if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>)
            return Strings::TrimWhiteSpace(v).empty();
        else
            return IsNullOrEmpty(*v);
    } else if constexpr (detail::IsText<U>) {
        return Strings::TrimWhiteSpace(v).empty();
    } else if constexpr (std::ranges::range<U>) {
        return std::ranges::begin(v) == std::ranges::end(v);  // one step of enumeration at most
    } else {
        return false;
    }
}
bool IsNullOrEmpty(const Value& v);

// `s` unless it is absent, then `value`.
template <class T>
T IfNull(const T& s, const T& value) {
    if constexpr (detail::CanBeAbsent<T>)
        return s ? s : value;
    else
        return s;
}

// action(source), inside a fluent chain.
template <class T, class F>
auto Next(T&& source, F&& action) {
    return std::invoke(std::forward<F>(action), std::forward<T>(source));
}

// --- Deep copy -----------------------------------------------------------------------------------

// The copies made so far in one DeepClone call, keyed by the source object's address, and the work
// still to do.
class CloneContext {
public:
    template <class T>
    void Clone(const T& src, T& dst);
    void Run() {
        while (!work_.empty()) {
            auto job = std::move(work_.back());
            work_.pop_back();
            job();
        }
    }

private:
    template <class C>
    void CloneMembers(const C& src, C& dst);
    std::unordered_map<const void*, std::shared_ptr<void>> copies_;
    std::vector<std::function<void()>> work_;
};

template <class T>
void CloneContext::Clone(const T& src, T& dst) {
    using U = std::remove_cvref_t<T>;
    if constexpr (IsPrimitive<U> || std::is_enum_v<U> || IsSimpleType<U> || std::is_same_v<U, Value>) {
        dst = src;
    } else if constexpr (detail::IsFunction<U>::value) {
        dst = nullptr;  // behaviour is not copied
    } else if constexpr (detail::IsSharedPtr<U>::value) {
        using E = typename U::element_type;
        if (!src) {
            dst = nullptr;
            return;
        }
        const void* key = static_cast<const void*>(src.get());
        if (auto it = copies_.find(key); it != copies_.end()) {
            dst = std::static_pointer_cast<E>(it->second);
            return;
        }
        auto copy = std::make_shared<std::remove_const_t<E>>(*src);  // the shallow copy
        copies_.emplace(key, copy);
        dst = copy;
        // The members are fixed later from the work list, not by recursion.
        work_.push_back([this, s = src, copy] { Clone(*s, *copy); });
    } else if constexpr (detail::IsOptional<U>::value) {
        if (!src)
            dst.reset();
        else {
            if (!dst) dst.emplace(*src);
            Clone(*src, *dst);
        }
    } else if constexpr (detail::IsVector<U>::value) {
        if (dst.size() != src.size()) dst = src;
        if constexpr (!IsSimpleType<typename U::value_type>) {
            for (std::size_t i = 0; i < src.size(); ++i)
                work_.push_back([this, &s = src[i], &d = dst[i]] { Clone(s, d); });
        }
    } else if constexpr (Described<U>) {
        CloneMembers(src, dst);
    } else {
        dst = src;  // a value type without a description copies as itself
    }
}

template <class C>
void CloneContext::CloneMembers(const C& src, C& dst) {
    ForEachMember<C>([&](const auto& m) {
        if constexpr (std::remove_cvref_t<decltype(m)>::is_field) {
            using M = typename std::remove_cvref_t<decltype(m)>::value_type;
            if constexpr (!std::is_const_v<M> && !IsSimpleType<M>) {
                if (!m.CanSet()) return;
                work_.push_back([this, &s = m.Get(src), &d = m.Ref(dst)] { Clone(s, d); });
            }
        }
    });
}

template <class T>
T DeepClone(const T& original) {
    T copy = original;
    CloneContext ctx;
    ctx.Clone(original, copy);
    ctx.Run();
    return copy;
}

// --- JSON ------------------------------------------------------------------------------------------

namespace detail {
template <class T>
concept JsonWritable = requires(nlohmann::ordered_json& j, const T& v) {
    j = v;
};
}  // namespace detail

// Members of a described type as a JSON object, in listed order (members that JSON cannot hold are
// left out), and back.
template <Described T>
nlohmann::ordered_json DescribedToJson(const T& obj) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    ForEachMember<T>([&](const auto& m) {
        using M = typename std::remove_cvref_t<decltype(m)>::value_type;
        if constexpr (Described<M>)
            j[std::string(m.name)] = DescribedToJson(m.Get(obj));
        else if constexpr (detail::JsonWritable<M>)
            j[std::string(m.name)] = m.Get(obj);
    });
    return j;
}
template <Described T>
void DescribedFromJson(const nlohmann::ordered_json& j, T& obj) {
    ForEachMember<T>([&](const auto& m) {
        using M = typename std::remove_cvref_t<decltype(m)>::value_type;
        auto it = j.find(std::string(m.name));
        if (it == j.end() || !m.CanSet()) return;
        if constexpr (Described<M>) {
            M inner = m.Get(obj);
            DescribedFromJson(*it, inner);
            m.Set(obj, std::move(inner));
        } else if constexpr (requires { it->template get<M>(); }) {
            m.Set(obj, it->template get<M>());
        }
    });
}

struct JsonSettings {
    int indent = -1;  // -1: compact
};

// "" for an absent value, else the JSON text.
template <class T>
std::string ToJsonString(const T& obj, JsonSettings setting = {}) {
    if constexpr (detail::CanBeAbsent<T>) {
        if (!obj) return "";
        return ToJsonString(*obj, setting);
    } else if constexpr (Described<T>) {
        return DescribedToJson(obj).dump(setting.indent);
    } else {
        return nlohmann::ordered_json(obj).dump(setting.indent);
    }
}

// T{} for empty text, without reading it; otherwise the JSON text read as a T
// (nlohmann::json::parse_error or type_error for text that is not one).
template <class T>
T FromJson(std::string_view json, JsonSettings = {}) {
    if (json.empty()) return T{};
    const auto j = nlohmann::ordered_json::parse(json);
    if constexpr (Described<T>) {
        T out{};
        DescribedFromJson(j, out);
        return out;
    } else {
        return j.template get<T>();
    }
}

// The copy through a JSON round trip: only what JSON holds survives.
template <class T>
T DeepCloneByJson(const T& original) {
    return FromJson<T>(ToJsonString(original));
}

// DeepClone with the choice of the JSON round trip.
template <class T>
T DeepClone(const T& original, bool useJson) {
    return useJson ? DeepCloneByJson(original) : DeepClone(original);
}

// --- Dictionaries ------------------------------------------------------------------------------------

// A map: one entry per entry, the key's text form as key (ArgumentException when two keys have the
// same text). A described type: one entry per public member in listed order. Absent: empty.
template <class T>
ValueDictionary ToDictionary(const T& value) {
    using U = std::remove_cvref_t<T>;
    ValueDictionary out;
    if constexpr (detail::CanBeAbsent<U>) {
        if (value) out = ToDictionary(*value);
    } else if constexpr (detail::MapLike<U>) {
        for (const auto& [k, v] : value) {
            std::string key = ToText(ToValue(k));
            if (out.find(key) != out.end())
                throw ArgumentException("An item with the same key has already been added. Key: " + key);
            out.emplace(std::move(key), ToValue(v));
        }
    } else {
        static_assert(Described<U>, "ToDictionary needs a map or a type listed with ORBIT_DESCRIBE");
        ForEachMember<U>([&](const auto& m) {
            if (!HasFlag(m.flags, MemberFlags::Private))
                out.emplace(std::string(m.name), ToValue(m.Get(value)));
        });
    }
    return out;
}

// One entry per member of a JSON object in member order: texts as they are, null as "", other
// values as their JSON text (booleans "True"/"False"). Empty for anything but an object.
TextDictionary ToDictionary(const nlohmann::ordered_json& json);
TextDictionary ToDictionary(const nlohmann::json& json);

// --- Random numbers -------------------------------------------------------------------------------------

// The source of doubles in [0, 1) that NextGauss draws from.
class IRandom {
public:
    virtual ~IRandom() = default;
    virtual double NextDouble() = 0;
};

class RandomExtensions {
public:
    // 0 <= result < maxValue, from a fresh generator seeded with 4 bytes of a new Guid (the generator
    // passed in is not used). Not for secrets. ArgumentOutOfRangeException for a negative maxValue.
    template <class R>
    static int StrictNext(R&, int maxValue) {
        return StrictNext(maxValue);
    }
    static int StrictNext(int maxValue);
    // sqrt(-2 ln(1 - u1)) * sin(2 pi (1 - u2)) * stdDev + mean, u1 and u2 the next two draws.
    static double NextGauss(IRandom& rand, double mean, double stdDev);
};

// --- Predicates ---------------------------------------------------------------------------------------

// A one-parameter condition that composes: And / Or short-circuit, the right side sees the left's
// argument.
template <class T>
class Predicate {
public:
    Predicate() = default;
    template <class F>
    requires std::is_invocable_r_v<bool, F, const T&> Predicate(F f)
        : fn_(std::make_shared<std::function<bool(const T&)>>(std::move(f))) {}
    bool operator()(const T& x) const { return (*fn_)(x); }
    // Whether two predicates are one object (AndIf with a false condition returns `left` itself).
    bool SameAs(const Predicate& o) const { return fn_ == o.fn_; }
    explicit operator bool() const { return fn_ != nullptr; }

private:
    std::shared_ptr<const std::function<bool(const T&)>> fn_;
};

class LinqExtension {
public:
    template <class T>
    static Predicate<T> And(const Predicate<T>& left, const Predicate<T>& right) {
        return Predicate<T>([left, right](const T& x) { return left(x) && right(x); });
    }
    template <class T>
    static Predicate<T> Or(const Predicate<T>& left, const Predicate<T>& right) {
        return Predicate<T>([left, right](const T& x) { return left(x) || right(x); });
    }
    // `condition` is a bool or a function returning one (called once).
    template <class T, class C>
    static Predicate<T> AndIf(const Predicate<T>& left, C&& condition, const Predicate<T>& right) {
        return holds(std::forward<C>(condition)) ? And(left, right) : left;
    }
    template <class T, class C>
    static Predicate<T> OrIf(const Predicate<T>& left, C&& condition, const Predicate<T>& right) {
        return holds(std::forward<C>(condition)) ? Or(left, right) : left;
    }

private:
    template <class C>
    static bool holds(C&& c) {
        if constexpr (std::is_invocable_r_v<bool, C>)
            return std::invoke(std::forward<C>(c));
        else
            return static_cast<bool>(c);
    }
};

}  // namespace RAZoro::Orbit::Tools
