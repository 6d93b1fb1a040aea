#pragma once
// Scene objects: name, tag, layer, active flag, one transform and any number of components.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class Scene;
class Transform;

class GameObject final : public Object {
public:
    static constexpr const char* kDefaultName = "New Game Object";

    // A new object at the root of the active scene.
    static GameObject* Create(std::string name = kDefaultName);
    // A new object at the root of the given scene (null: a template that belongs to no scene and
    // never runs, as the objects of a loaded prefab).
    static GameObject* CreateIn(Scene* scene, std::string name = kDefaultName);

    ~GameObject() override;

    Transform* transform() const { return transform_; }
    // The scene of the object's root; null for templates.
    Scene* scene() const;

    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) {
        layer_ = layer;
        detail::touchScene();
    }
    void setName(std::string name) override;

    bool activeSelf() const { return activeSelf_; }
    // Own flag and all ancestors' flags set, and part of a scene.
    bool activeInHierarchy() const;
    void SetActive(bool value);

    // --- components ---
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attachComponent(std::move(c));
        return raw;
    }
    // Adds a component of a registered type; null when the type has no factory.
    Component* AddComponent(const ComponentType& type);

    Component* GetComponent(const ComponentType& type) const;
    std::vector<Component*> GetComponents(const ComponentType& type) const;
    // This object first, then descendants depth first; inactive objects only when asked.
    Component* GetComponentInChildren(const ComponentType& type, bool includeInactive = false) const;
    std::vector<Component*> GetComponentsInChildren(const ComponentType& type,
                                                    bool includeInactive = false) const;
    // Nearest on this object or an ancestor that is active in hierarchy (any, with includeInactive).
    Component* GetComponentInParent(const ComponentType& type, bool includeInactive = false) const;

    template <class T>
    T* GetComponent() const {
        return static_cast<T*>(GetComponent(ComponentType::of<T>()));
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        return cast<T>(GetComponents(ComponentType::of<T>()));
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return static_cast<T*>(GetComponentInChildren(ComponentType::of<T>(), includeInactive));
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        return cast<T>(GetComponentsInChildren(ComponentType::of<T>(), includeInactive));
    }
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        return static_cast<T*>(GetComponentInParent(ComponentType::of<T>(), includeInactive));
    }

    // Live components in order (the transform first).
    std::vector<Component*> components() const;

    // --- finding (loaded scenes, active objects unless stated) ---
    static GameObject* Find(const std::string& name);
    static GameObject* FindWithTag(const std::string& tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);
    static Component* FindObjectOfType(const ComponentType& type, bool includeInactive = false);
    static std::vector<Component*> FindObjectsOfType(const ComponentType& type, bool includeInactive = false);
    template <class T>
    static T* FindObjectOfType(bool includeInactive = false) {
        return static_cast<T*>(FindObjectOfType(ComponentType::of<T>(), includeInactive));
    }

    // Deep copy of this object's tree (components that can be cloned), placed at the root of the
    // active scene, or under `parent`.
    GameObject* cloneTree(Transform* parent) const;

protected:
    void destroyNow() override;

private:
    GameObject(std::string name, Scene* scene);
    friend class Scene;
    friend class Transform;
    friend class Object;
    friend class Component;
    friend class Player;

    template <class T>
    static std::vector<T*> cast(const std::vector<Component*>& in) {
        std::vector<T*> out;
        out.reserve(in.size());
        for (auto* c : in) out.push_back(static_cast<T*>(c));
        return out;
    }
    void attachComponent(std::unique_ptr<Component> c);
    void destroyComponentNow(Component* c);
    // Runs awake / onEnable / onDisable on the subtree after an activity change.
    void refreshActivity();

    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;  // for roots; children take their root's scene
    // The scene whose root list holds it, and its slot there.
    Scene* rootScene_ = nullptr;
    std::size_t rootSlot_ = 0;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    // Its destruction (or an ancestor's) is running the hooks: destroying it again waits for that.
    bool tearingDown_ = false;
};

}  // namespace engine
