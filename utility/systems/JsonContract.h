#pragma once
// JSON contracts: which properties a type has in JSON, under which names, and whether each is
// written and read. A JsonContract<T> lists T's members with their accessors and marks; a contract
// resolver turns that list into properties; the resolved contract writes and reads nlohmann JSON.
//
//   JsonContract<Song> songs;
//   songs.Member("Title", &Song::title)
//        .Member("Tags", &Song::tags)
//        .Member("Artist", &Song::artist, JsonMemberFlags::None, FallbackJsonProperty{"by", {"singer"}});
//   CompositeContractResolver resolver;
//   resolver.SerializeIgnore(typeid(Song), {"Tags"});
//   auto contract = songs.Resolve(resolver);   // resolve once, then write and read many
//   ordered_json j = contract.Write(song);
//
// The declaring type of a member is the class of its member pointer (&Derived::x of a member
// declared in Base names Base), so ignore tables of a base type apply to inherited members.
//
// Resolvers:
//   ContractResolver               names unchanged; every member written, read when it can be set.
//   FallbackJsonPropertyResolver   camel-case names, per-type ignore tables, fallback read names.
//   CompositeContractResolver      the above, plus the member marks and empty-list defaults.
//   DeserializeOnlyContractResolver names unchanged, the member marks on members that can be set.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "utility/strings/Errors.h"
#include "utility/systems/Describe.h"

namespace RAZoro::Orbit::Tools::Systems {

using nlohmann::ordered_json;

enum class JsonMemberFlags : uint32_t {
    None = 0,
    SerializeIgnore = 1,    // never written
    DeserializeOnly = 2,    // never written
    DeserializeIgnore = 4,  // never read
    SerializeOnly = 8,      // never read
    Mask = 16,              // written as nothing: the property is left out of the output
};
constexpr JsonMemberFlags operator|(JsonMemberFlags a, JsonMemberFlags b) {
    return JsonMemberFlags(uint32_t(a) | uint32_t(b));
}
constexpr bool HasFlag(JsonMemberFlags set, JsonMemberFlags f) {
    return (uint32_t(set) & uint32_t(f)) != 0;
}

// Written and read under PreferredName (verbatim, no camel casing), also read under each of
// FallbackReadNames.
struct FallbackJsonProperty {
    std::string PreferredName;
    std::vector<std::string> FallbackReadNames;
};

// What a resolver sees of a member.
struct JsonMember {
    std::string name;
    std::type_index declaringType = typeid(void);
    JsonMemberFlags flags = JsonMemberFlags::None;
    std::optional<FallbackJsonProperty> fallback;
    bool canSet = true;
    bool isList = false;  // a list member (std::vector, or an optional one)
};

// A resolved property: one member under one name.
struct JsonProperty {
    std::string name;
    size_t member = 0;  // index into the contract's members
    std::type_index declaringType = typeid(void);
    bool writable = true;  // the member can be set
    bool shouldSerialize = true;
    bool shouldDeserialize = true;
    bool mask = false;
    bool emptyListDefault = false;  // an absent list is written as [] and read null as empty
};

class ContractResolver {
public:
    virtual ~ContractResolver() = default;
    // The properties of a type from its members, in member order.
    virtual std::vector<JsonProperty> CreateProperties(std::type_index type,
                                                       const std::vector<JsonMember>& members) const;
    // The property of one member.
    virtual JsonProperty CreateProperty(const JsonMember& member, size_t index) const;

protected:
    virtual std::string PropertyName(std::string_view memberName) const { return std::string(memberName); }
    // Never-written and never-read marks.
    static void ApplyMarks(const JsonMember& member, JsonProperty& p);
};

class FallbackJsonPropertyResolver : public ContractResolver {
public:
    using IgnoreTable = std::map<std::type_index, std::set<std::string>>;

    // Adds names to the type's set (made when missing); no names: every property of the type.
    FallbackJsonPropertyResolver& SerializeIgnore(std::type_index type,
                                                  const std::vector<std::string>& propertyName = {});
    FallbackJsonPropertyResolver& DeserializeIgnore(std::type_index type,
                                                    const std::vector<std::string>& propertyName = {});
    // False without a set for the type; true for an empty set; otherwise whether the set holds the
    // name, ignoring letter case.
    bool IsSerializeIgnored(std::type_index type, std::string_view propertyName) const;
    bool IsDeserializeIgnored(std::type_index type, std::string_view propertyName) const;

    const IgnoreTable& SerializeIgnores() const { return serializeIgnores_; }
    const IgnoreTable& DeserializeIgnores() const { return deserializeIgnores_; }

    // The first member of each name; ignore tables by declaring type; a later property of a name
    // replaces earlier ones; fallback names become read-only properties at the end.
    std::vector<JsonProperty> CreateProperties(std::type_index type,
                                               const std::vector<JsonMember>& members) const override;

protected:
    std::string PropertyName(std::string_view memberName) const override;

private:
    static bool IsIgnored(const IgnoreTable& table, std::type_index type, std::string_view name);
    IgnoreTable serializeIgnores_;
    IgnoreTable deserializeIgnores_;
};

class CompositeContractResolver : public FallbackJsonPropertyResolver {
public:
    JsonProperty CreateProperty(const JsonMember& member, size_t index) const override;
};

class DeserializeOnlyContractResolver : public ContractResolver {
public:
    JsonProperty CreateProperty(const JsonMember& member, size_t index) const override;
};

namespace detail {
template <class M>
struct ListTraits : std::false_type {};
template <class U, class A>
struct ListTraits<std::vector<U, A>> : std::true_type {};
template <class U, class A>
struct ListTraits<std::optional<std::vector<U, A>>> : std::true_type {};
}  // namespace detail

template <class T>
class ResolvedJsonContract;

template <class T>
class JsonContract {
public:
    struct Access {
        std::function<ordered_json(const T&, bool emptyListDefault)> get;
        std::function<void(T&, const ordered_json&, bool emptyListDefault)> set;  // empty: no setter
    };

    // A data member; the declaring type is C.
    template <class C, class M>
    requires std::is_base_of_v<C, T> JsonContract& Member(std::string name, M C::*ptr,
                                                          JsonMemberFlags flags = JsonMemberFlags::None,
                                                          std::optional<FallbackJsonProperty> fallback = {}) {
        Access a;
        a.get = [ptr](const T& obj, bool emptyList) { return ToJson<M>(obj.*ptr, emptyList); };
        a.set = [ptr](T& obj, const ordered_json& j, bool emptyList) { FromJson<M>(j, obj.*ptr, emptyList); };
        return Add(std::move(name), typeid(C), flags, std::move(fallback), std::move(a),
                   detail::ListTraits<M>::value);
    }

    // A property with a getter and a setter (nullptr for none); the declaring type is C.
    template <class C, class G, class S = std::nullptr_t>
    requires std::is_base_of_v<C, T> JsonContract& Property(
        std::string name, G getter, S setter = nullptr, JsonMemberFlags flags = JsonMemberFlags::None,
        std::optional<FallbackJsonProperty> fallback = {}) {
        using M = std::remove_cvref_t<std::invoke_result_t<G, const C&>>;
        Access a;
        a.get = [getter](const T& obj, bool emptyList) {
            return ToJson<M>(std::invoke(getter, static_cast<const C&>(obj)), emptyList);
        };
        if constexpr (!std::is_same_v<S, std::nullptr_t>)
            a.set = [setter](T& obj, const ordered_json& j, bool emptyList) {
                M v{};
                FromJson<M>(j, v, emptyList);
                std::invoke(setter, static_cast<C&>(obj), std::move(v));
            };
        return Add(std::move(name), typeid(C), flags, std::move(fallback), std::move(a),
                   detail::ListTraits<M>::value);
    }

    // The members T lists with ORBIT_DESCRIBE, in order, declared by T; private and static
    // members are left out. Mark() then adds flags and fallback names.
    static JsonContract FromDescription() requires Described<T> {
        JsonContract c;
        ForEachMember<T>([&](const auto& m) {
            if (Tools::HasFlag(m.flags, MemberFlags::Private) || Tools::HasFlag(m.flags, MemberFlags::Static))
                return;
            if constexpr (std::remove_cvref_t<decltype(m)>::is_field) {
                c.Member(std::string(m.name), m.ptr);
                if (!m.CanSet()) c.members_.back().canSet = false, c.access_.back().set = nullptr;
            } else {
                c.Property<T>(std::string(m.name), m.getter, m.setter);
            }
        });
        return c;
    }

    // Adds flags, and a fallback when given, to every registered member of that name.
    JsonContract& Mark(std::string_view memberName, JsonMemberFlags flags,
                       std::optional<FallbackJsonProperty> fallback = {}) {
        bool found = false;
        for (auto& m : members_)
            if (m.name == memberName) {
                m.flags = m.flags | flags;
                if (fallback) m.fallback = fallback;
                found = true;
            }
        if (!found)
            throw ArgumentException("No member named '" + std::string(memberName) + "'.", "memberName");
        return *this;
    }

    const std::vector<JsonMember>& Members() const { return members_; }

    ResolvedJsonContract<T> Resolve(const ContractResolver& resolver) const {
        return ResolvedJsonContract<T>(access_, resolver.CreateProperties(typeid(T), members_));
    }

private:
    JsonContract& Add(std::string name, std::type_index declaring, JsonMemberFlags flags,
                      std::optional<FallbackJsonProperty> fallback, Access a, bool isList) {
        members_.push_back({std::move(name), declaring, flags, std::move(fallback), bool(a.set), isList});
        access_.push_back(std::move(a));
        return *this;
    }

    template <class M>
    static constexpr bool kOptional = requires(M m) {
        m.reset();
        m.emplace();
    };

    template <class M>
    static ordered_json ToJson(const M& v, bool emptyList) {
        if constexpr (kOptional<M>) {
            if (!v) return emptyList ? ordered_json::array() : ordered_json();
            return ordered_json(*v);
        } else {
            return ordered_json(v);
        }
    }
    template <class M>
    static void FromJson(const ordered_json& j, M& out, bool emptyList) {
        if constexpr (kOptional<M>) {
            if (j.is_null()) {
                if (emptyList)
                    out.emplace();
                else
                    out.reset();
            } else {
                out.emplace(j.get<typename M::value_type>());
            }
        } else {
            if constexpr (detail::ListTraits<M>::value)
                if (j.is_null() && emptyList) {
                    out = M{};
                    return;
                }
            j.get_to(out);
        }
    }

    std::vector<JsonMember> members_;
    std::vector<Access> access_;
};

template <class T>
class ResolvedJsonContract {
public:
    using Access = typename JsonContract<T>::Access;
    ResolvedJsonContract(std::vector<Access> access, std::vector<JsonProperty> properties)
        : access_(std::move(access)), properties_(std::move(properties)) {}

    const std::vector<JsonProperty>& Properties() const { return properties_; }

    ordered_json Write(const T& obj) const {
        ordered_json out = ordered_json::object();
        for (const auto& p : properties_) {
            if (!p.shouldSerialize || p.mask) continue;
            out[p.name] = access_[p.member].get(obj, p.emptyListDefault);
        }
        return out;
    }

    // Fills obj from a JSON object; a value of the wrong kind fails with FormatException naming
    // the property.
    void Read(const ordered_json& j, T& obj) const {
        if (!j.is_object()) throw FormatException("A JSON object is expected.");
        for (const auto& p : properties_) {
            if (!p.shouldDeserialize || !p.writable) continue;
            auto it = j.find(p.name);
            if (it == j.end()) continue;
            try {
                access_[p.member].set(obj, *it, p.emptyListDefault);
            } catch (const nlohmann::json::exception& e) {
                throw FormatException("Error reading property '" + p.name + "': " + e.what());
            }
        }
    }

private:
    std::vector<Access> access_;
    std::vector<JsonProperty> properties_;
};

}  // namespace RAZoro::Orbit::Tools::Systems
