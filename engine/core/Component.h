#pragma once
// Components and their run-time type descriptors.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Component;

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

protected:
    void destroyNow() override;
    // Called once when the component is attached to its object.
    virtual void attached() {}
    friend class GameObject;

private:
    GameObject* gameObject_ = nullptr;
};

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
