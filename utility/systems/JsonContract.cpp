#include "utility/systems/JsonContract.h"

#include <algorithm>
#include <cctype>

#include "utility/collections/SetOperations.h"
#include "utility/strings/CamelCase.h"

namespace RAZoro::Orbit::Tools::Systems {

namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

void RemoveNamed(std::vector<JsonProperty>& list, const std::string& name) {
    std::erase_if(list, [&](const JsonProperty& p) { return p.name == name; });
}

}  // namespace

JsonProperty ContractResolver::CreateProperty(const JsonMember& member, size_t index) const {
    JsonProperty p;
    p.name = PropertyName(member.name);
    p.member = index;
    p.declaringType = member.declaringType;
    p.writable = member.canSet;
    p.mask = HasFlag(member.flags, JsonMemberFlags::Mask);
    return p;
}

std::vector<JsonProperty> ContractResolver::CreateProperties(std::type_index,
                                                             const std::vector<JsonMember>& members) const {
    std::vector<JsonProperty> out;
    out.reserve(members.size());
    for (size_t i = 0; i < members.size(); ++i) out.push_back(CreateProperty(members[i], i));
    return out;
}

void ContractResolver::ApplyMarks(const JsonMember& member, JsonProperty& p) {
    if (HasFlag(member.flags, JsonMemberFlags::DeserializeOnly) ||
        HasFlag(member.flags, JsonMemberFlags::SerializeIgnore))
        p.shouldSerialize = false;
    if (HasFlag(member.flags, JsonMemberFlags::SerializeOnly) ||
        HasFlag(member.flags, JsonMemberFlags::DeserializeIgnore))
        p.shouldDeserialize = false;
}

FallbackJsonPropertyResolver& FallbackJsonPropertyResolver::SerializeIgnore(
    std::type_index type, const std::vector<std::string>& propertyName) {
    serializeIgnores_[type].insert(propertyName.begin(), propertyName.end());
    return *this;
}

FallbackJsonPropertyResolver& FallbackJsonPropertyResolver::DeserializeIgnore(
    std::type_index type, const std::vector<std::string>& propertyName) {
    deserializeIgnores_[type].insert(propertyName.begin(), propertyName.end());
    return *this;
}

bool FallbackJsonPropertyResolver::IsIgnored(const IgnoreTable& table, std::type_index type,
                                             std::string_view name) {
    auto it = table.find(type);
    if (it == table.end()) return false;
    if (it->second.empty()) return true;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const std::string& n) { return EqualsIgnoreCase(n, name); });
}

bool FallbackJsonPropertyResolver::IsSerializeIgnored(std::type_index type,
                                                      std::string_view propertyName) const {
    return IsIgnored(serializeIgnores_, type, propertyName);
}

bool FallbackJsonPropertyResolver::IsDeserializeIgnored(std::type_index type,
                                                        std::string_view propertyName) const {
    return IsIgnored(deserializeIgnores_, type, propertyName);
}

std::string FallbackJsonPropertyResolver::PropertyName(std::string_view memberName) const {
    return Strings::ToCamelCase(memberName);
}

std::vector<JsonProperty> FallbackJsonPropertyResolver::CreateProperties(
    std::type_index, const std::vector<JsonMember>& members) const {
    std::vector<size_t> indices(members.size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = i;
    std::vector<JsonProperty> list;
    for (size_t i : DistinctBy(indices, [&](size_t k) { return members[k].name; })) {
        const JsonMember& member = members[i];
        JsonProperty p = CreateProperty(member, i);
        if (IsSerializeIgnored(p.declaringType, p.name)) p.shouldSerialize = false;
        if (IsDeserializeIgnored(p.declaringType, p.name)) p.shouldDeserialize = false;
        RemoveNamed(list, p.name);
        if (member.fallback) p.name = member.fallback->PreferredName;
        list.push_back(std::move(p));
        if (!member.fallback) continue;
        for (const auto& name : member.fallback->FallbackReadNames) {
            RemoveNamed(list, name);
            JsonProperty extra = CreateProperty(member, i);
            extra.name = name;
            extra.shouldSerialize = false;
            extra.shouldDeserialize = true;
            list.push_back(std::move(extra));
        }
    }
    return list;
}

JsonProperty CompositeContractResolver::CreateProperty(const JsonMember& member, size_t index) const {
    JsonProperty p = FallbackJsonPropertyResolver::CreateProperty(member, index);
    ApplyMarks(member, p);
    p.emptyListDefault = member.isList;
    return p;
}

JsonProperty DeserializeOnlyContractResolver::CreateProperty(const JsonMember& member, size_t index) const {
    JsonProperty p = ContractResolver::CreateProperty(member, index);
    if (p.writable) ApplyMarks(member, p);
    return p;
}

}  // namespace RAZoro::Orbit::Tools::Systems
