#pragma once
// Opt-in member descriptions: what a type lists with ORBIT_DESCRIBE is what member-wise operations
// (ToDictionary, DeepClone, text templates, JSON contracts) see of it, in the listed order.
//
//   struct Player { std::string name; int level = 0; int Score() const; void SetScore(int); };
//   ORBIT_DESCRIBE(Player,
//       ORBIT_FIELD(Player, name),
//       ORBIT_FIELD(Player, level, MemberFlags::ReadOnly),
//       ORBIT_PROPERTY(Player, "Score", &Player::Score, &Player::SetScore))
//
// Write ORBIT_DESCRIBE in the type's own namespace (it is found by argument-dependent lookup), or
// ORBIT_DESCRIBE_FRIEND inside the class to list private members.
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace RAZoro::Orbit::Tools {

enum class MemberFlags : uint32_t {
    None = 0,
    ReadOnly = 1,  // a field that copies keep as the shallow copy gave it; never set
    Private = 2,   // not a public property: left out of ToDictionary
    Static = 4,    // belongs to the type (a property whose getter ignores the object)
};
constexpr MemberFlags operator|(MemberFlags a, MemberFlags b) {
    return MemberFlags(uint32_t(a) | uint32_t(b));
}
constexpr bool HasFlag(MemberFlags set, MemberFlags f) {
    return (uint32_t(set) & uint32_t(f)) != 0;
}

// A data member reached through a pointer to member.
template <class C, class M>
struct FieldMember {
    using owner_type = C;
    using value_type = M;
    static constexpr bool is_field = true;
    std::string_view name;
    M C::*ptr;
    MemberFlags flags = MemberFlags::None;

    const M& Get(const C& obj) const { return obj.*ptr; }
    M& Ref(C& obj) const { return obj.*ptr; }
    bool CanSet() const { return !HasFlag(flags, MemberFlags::ReadOnly); }
    void Set(C& obj, M v) const { obj.*ptr = std::move(v); }
};

// A property: a getter and, optionally, a setter (nullptr for a read-only property).
template <class C, class Getter, class Setter>
struct PropertyMember {
    using owner_type = C;
    using value_type = std::remove_cvref_t<std::invoke_result_t<Getter, const C&>>;
    static constexpr bool is_field = false;
    std::string_view name;
    Getter getter;
    Setter setter;
    MemberFlags flags = MemberFlags::None;

    value_type Get(const C& obj) const { return std::invoke(getter, obj); }
    bool CanSet() const {
        if constexpr (std::is_same_v<Setter, std::nullptr_t>)
            return false;
        else
            return !HasFlag(flags, MemberFlags::ReadOnly);
    }
    void Set(C& obj, value_type v) const {
        if constexpr (!std::is_same_v<Setter, std::nullptr_t>) std::invoke(setter, obj, std::move(v));
    }
};

template <class C, class M>
constexpr FieldMember<C, M> MakeField(std::string_view name, M C::*ptr,
                                      MemberFlags flags = MemberFlags::None) {
    return {name, ptr, flags};
}
template <class C, class G, class S = std::nullptr_t>
constexpr PropertyMember<C, G, S> MakeProperty(std::string_view name, G getter, S setter = nullptr,
                                               MemberFlags flags = MemberFlags::None) {
    return {name, getter, setter, flags};
}

// Whether T lists its members.
template <class T>
concept Described = requires(const T* p) {
    orbit_members(p);
};

template <Described T>
constexpr auto MembersOf() {
    return orbit_members(static_cast<const T*>(nullptr));
}

// Calls fn(member) for every listed member of T, in order.
template <Described T, class Fn>
constexpr void ForEachMember(Fn&& fn) {
    std::apply([&](const auto&... m) { (fn(m), ...); }, MembersOf<T>());
}

}  // namespace RAZoro::Orbit::Tools

#define ORBIT_FIELD(Type, member, ...) \
    ::RAZoro::Orbit::Tools::MakeField<Type>(#member, &Type::member __VA_OPT__(, ) __VA_ARGS__)
#define ORBIT_PROPERTY(Type, name, ...) ::RAZoro::Orbit::Tools::MakeProperty<Type>(name, __VA_ARGS__)
#define ORBIT_DESCRIBE(Type, ...)                             \
    [[maybe_unused]] inline auto orbit_members(const Type*) { \
        return std::make_tuple(__VA_ARGS__);                  \
    }
#define ORBIT_DESCRIBE_FRIEND(Type, ...)     \
    friend auto orbit_members(const Type*) { \
        return std::make_tuple(__VA_ARGS__); \
    }
