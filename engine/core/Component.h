#pragma once
// Components and their run-time type descriptors.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Component;
struct ComponentType;

namespace detail {
// The attached components alive, one list per concrete type, so that a walk over the loaded
// objects of a type looks at those of that type only. Main thread, like every object change.
struct ComponentBucket {
    const std::type_info* type;
    std::vector<Component*> items;
    // Whether the list's type is an instance of a type asked for before (the answer never changes).
    std::vector<std::pair<const ComponentType*, bool>> answers;
};
std::vector<ComponentBucket>& componentBuckets();
bool bucketIsInstance(ComponentBucket& bucket, const ComponentType& type);
}  // namespace detail

// Run-time descriptor of a component type: its full name, an instance test and, for concrete types
// with a default constructor, a factory. Found by full name once registered.
struct ComponentType {
    std::string fullName;
    std::type_index index;
    std::function<bool(const Component*)> isInstance;
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types

    template <class T>
    static const ComponentType& of();
    // Registered type with this full name ("ROZazuvi.DOZuvora"), or null.
    static const ComponentType* find(const std::string& fullName);
    static void registerType(const ComponentType* type);
};

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other) : Object(other) {}
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    // Components share their object's name.
    const std::string& name() const override;
    void setName(std::string name) override;

    // Copy for Instantiate; null when the type cannot be cloned (the clone then lacks it).
    virtual std::unique_ptr<Component> cloneComponent() const { return nullptr; }

    // Every live component of the type (subtypes too) on any object: in a loaded scene or in none
    // (templates), active or not; in no set order. Components that `fn` adds or destroys may be
    // missed, none is visited twice.
    template <class F>
    static void forEachLoaded(const ComponentType& type, F&& fn);

protected:
    void destroyNow() override;
    // Called once when the component is attached to its object.
    virtual void attached() {}
    friend class GameObject;

private:
    void registerLoaded();
    void unregisterLoaded();

    GameObject* gameObject_ = nullptr;
    // Place in the loaded-component lists; npos until attached.
    std::size_t bucket_ = static_cast<std::size_t>(-1), slot_ = 0;
};

template <class F>
void Component::forEachLoaded(const ComponentType& type, F&& fn) {
    auto& buckets = detail::componentBuckets();
    for (std::size_t b = 0; b < buckets.size(); ++b) {
        if (buckets[b].items.empty() || !detail::bucketIsInstance(buckets[b], type)) continue;
        for (std::size_t i = 0; b < buckets.size() && i < buckets[b].items.size(); ++i) {
            Component* c = buckets[b].items[i];
            if (c->alive()) fn(c);
        }
    }
}

// Declares the clone of a copyable component type.
#define ENGINE_CLONEABLE(T)                                                \
    std::unique_ptr<::engine::Component> cloneComponent() const override { \
        return std::make_unique<T>(*this);                                 \
    }

template <class T>
const ComponentType& ComponentType::of() {
    static_assert(std::is_base_of_v<Component, T>);
    static const ComponentType type = [] {
        ComponentType t{fullTypeName<T>(),
                        std::type_index(typeid(T)),
                        [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; },
                        {}};
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            t.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        return t;
    }();
    static const bool registered = (registerType(&type), true);
    (void)registered;
    return type;
}

// Registers a component type under its full name at start-up, so lookups by name find it.
#define ENGINE_REGISTER_COMPONENT(T)                           \
    static const bool engine_registered_##T [[maybe_unused]] = \
        (static_cast<void>(::engine::ComponentType::of<T>()), true)

}  // namespace engine
