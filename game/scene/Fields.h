#pragma once
// Reading the authored fields of this room's components from their JSON form (prefabs, and scripts
// that build objects). Missing and null keys leave a field as it is; a value of the wrong kind
// fails with std::invalid_argument naming the key. References to scene objects and assets are
// {"$asset": name} values, resolved by the loader's resolver; a component field also takes the
// object that carries the component.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentFields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace Fishing::fields {

using json = nlohmann::json;

[[noreturn]] inline void bad(const std::string& key, const char* want) {
    throw std::invalid_argument("field \"" + key + "\" is not " + want);
}

inline int toInt(const json& v, const std::string& key) {
    if (v.is_number_integer()) {
        auto n = v.get<long long>();
        return static_cast<int>(
            std::clamp<long long>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    if (v.is_number_unsigned()) return std::numeric_limits<int>::max();
    if (v.is_number_float()) {
        double d = std::trunc(v.get<double>());
        if (!std::isfinite(d)) bad(key, "a whole number");
        return static_cast<int>(
            std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
    }
    bad(key, "a number");
}

inline float toFloat(const json& v, const std::string& key) {
    if (!v.is_number()) bad(key, "a number");
    double d = v.get<double>();
    if (std::isfinite(d))
        d = std::clamp(d, double(-std::numeric_limits<float>::max()),
                       double(std::numeric_limits<float>::max()));
    return static_cast<float>(d);
}

inline const json* find(const json& f, const std::string& key) {
    if (!f.is_object()) return nullptr;
    auto it = f.find(key);
    return it == f.end() || it->is_null() ? nullptr : &*it;
}

inline void read(const json& f, const std::string& key, int& out) {
    if (auto* v = find(f, key)) out = toInt(*v, key);
}
inline void read(const json& f, const std::string& key, float& out) {
    if (auto* v = find(f, key)) out = toFloat(*v, key);
}
inline void read(const json& f, const std::string& key, bool& out) {
    if (auto* v = find(f, key)) {
        if (!v->is_boolean()) bad(key, "true or false");
        out = v->get<bool>();
    }
}
inline void read(const json& f, const std::string& key, std::string& out) {
    if (auto* v = find(f, key)) {
        if (!v->is_string()) bad(key, "a text");
        out = v->get<std::string>();
    }
}
inline void read(const json& f, const std::string& key, std::optional<std::string>& out) {
    if (auto* v = find(f, key)) {
        if (!v->is_string()) bad(key, "a text");
        out = v->get<std::string>();
    }
}
template <class E>
requires std::is_enum_v<E>
void read(const json& f, const std::string& key, E& out) {
    if (auto* v = find(f, key)) out = static_cast<E>(toInt(*v, key));
}

// Each element of the array under `key` read by `one(element, key)`; a value that is not an array fails.
template <class T, class One>
void readList(const json& f, const std::string& key, std::vector<T>& out, One one) {
    auto* v = find(f, key);
    if (!v) return;
    if (!v->is_array()) bad(key, "a list");
    std::vector<T> list;
    list.reserve(v->size());
    for (const auto& e : *v) list.push_back(one(e, key));
    out = std::move(list);
}
inline void read(const json& f, const std::string& key, std::vector<int>& out) {
    readList(f, key, out, [](const json& e, const std::string& k) { return toInt(e, k); });
}
inline void read(const json& f, const std::string& key, std::vector<std::string>& out) {
    readList(f, key, out, [](const json& e, const std::string& k) {
        if (!e.is_string()) bad(k, "a list of texts");
        return e.get<std::string>();
    });
}

// A referenced object as T: a scene object, its transform, a component on it, or an asset of type T.
template <class T>
T* object(const json& v, const engine::AssetResolver& resolve) {
    engine::Object* o = engine::ComponentFields::Reference(v, resolve);
    if (!o) return nullptr;
    if (auto* t = dynamic_cast<T*>(o)) return t;
    engine::GameObject* go = dynamic_cast<engine::GameObject*>(o);
    if (auto* c = dynamic_cast<engine::Component*>(o)) go = c->gameObject();
    if (!go) return nullptr;
    if constexpr (std::is_same_v<T, engine::GameObject>)
        return go;
    else if constexpr (std::is_same_v<T, engine::Transform>)
        return go->transform();
    else if constexpr (std::is_base_of_v<engine::Component, T>)
        return go->template GetComponent<T>();
    else
        return nullptr;
}

template <class T>
void read(const json& f, const std::string& key, engine::Ref<T>& out, const engine::AssetResolver& resolve) {
    if (auto* v = find(f, key)) out = engine::Ref<T>(object<T>(*v, resolve));
}
template <class T>
void read(const json& f, const std::string& key, std::vector<engine::Ref<T>>& out,
          const engine::AssetResolver& resolve) {
    readList(f, key, out,
             [&](const json& e, const std::string&) { return engine::Ref<T>(object<T>(e, resolve)); });
}

// Registers the loader of component type C: `load(component, fields, resolve)`.
template <class C, class F>
bool registerLoader(F load) {
    engine::ComponentFields::Register(
        engine::ComponentType::of<C>().fullName,
        [load](engine::Component& c, const json& f, const engine::AssetResolver& r) {
            load(static_cast<C&>(c), f, r);
        });
    return true;
}

}  // namespace Fishing::fields
