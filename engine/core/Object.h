#pragma once
// Base of everything the engine manages. Every object gets a process-wide instance id that is never
// reused; handles (Ref) see an object as null once it is destroyed.
#include <atomic>
#include <cstdint>
#include <memory>

#include <string>
#include <typeinfo>
#include "engine/core/Math.h"

namespace engine {

class Object;
class Transform;

namespace detail {
// Shared between an object and the handles to it; cleared when the object dies.
struct Life {
    Object* obj;
    int32_t id;
};

// Counts the changes that can alter which components are live and where they are: objects dying,
// components attached, activity, parents, scenes and layers. A walk may keep what it found for as
// long as the count stays the same.
inline std::atomic<uint64_t> gSceneVersion{0};
inline void touchScene() {
    gSceneVersion.fetch_add(1, std::memory_order_relaxed);
}
inline uint64_t sceneVersion() {
    return gSceneVersion.load(std::memory_order_relaxed);
}
}  // namespace detail

// "ROZazuvi::DOZuvora" as "ROZazuvi.DOZuvora".
std::string fullTypeName(const std::type_info& type);
template <class T>
std::string fullTypeName() {
    return fullTypeName(typeid(T));
}

// How the editor and the asset sweep treat an object made at run time (bits).
namespace HideFlags {
enum : unsigned {
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSaveInEditor = 4,
    NotEditable = 8,
    DontSaveInBuild = 16,
    DontUnloadUnusedAsset = 32,
    DontSave = 52,
    HideAndDontSave = 61
};
}

class Object {
public:
    Object();
    explicit Object(std::string name);
    // A copy is a new object (new id) with the same name.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int32_t GetInstanceID() const { return life_->id; }
    virtual const std::string& name() const { return name_; }
    virtual void setName(std::string name) { name_ = std::move(name); }
    // Full name of the dynamic type, namespaces joined by dots.
    std::string typeName() const { return fullTypeName(typeid(*this)); }

    // False once destruction has begun (or finished).
    bool alive() const { return life_->obj != nullptr && !dying_; }
    const std::shared_ptr<detail::Life>& life() const { return life_; }

    // Deferred destruction at the end of the frame, after `delay` seconds of game time.
    static void Destroy(Object* obj, float delay = 0.0f);
    // Destruction at once.
    static void DestroyImmediate(Object* obj);
    // Destruction at once that leaves assets alone (with an error line) unless they are allowed.
    static void DestroyImmediate(Object* obj, bool allowDestroyingAssets);
    // Clones: a scene object with its whole tree, a component with its object (the clone's matching
    // component is returned), an asset through cloneAsset. Null for null or dead originals.
    static Object* Instantiate(const Object* original);
    // Under `parent`: the local pose is kept, or with instantiateInWorldSpace the world pose.
    static Object* Instantiate(const Object* original, Transform* parent,
                               bool instantiateInWorldSpace = false);
    static Object* Instantiate(const Object* original, const Vector3& position, const Quaternion& rotation);
    static Object* Instantiate(const Object* original, const Vector3& position, const Quaternion& rotation,
                               Transform* parent);
    template <class T, class... A>
    static T* InstantiateAs(const T* original, A&&... args) {
        return dynamic_cast<T*>(Instantiate(static_cast<const Object*>(original), std::forward<A>(args)...));
    }

    // Keeps a scene object (or a component's object) across scene loads.
    static void DontDestroyOnLoad(Object* obj);
    // Keeps an asset made at run time (not a scene object or component) until it is destroyed, as the
    // copies Instantiate makes are kept. Returns it; null for null.
    static Object* Adopt(std::unique_ptr<Object> asset);

    unsigned hideFlags = HideFlags::None;

    // The next id to be handed out (tests use it to see that ids are never reused).
    static int32_t peekNextInstanceId();

protected:
    // Tears the object down now; the default marks it dead and releases an instantiated asset copy.
    virtual void destroyNow();
    // Copy of an asset for Instantiate; null when the kind cannot be cloned.
    virtual std::unique_ptr<Object> cloneAsset() const { return nullptr; }

public:
    std::unique_ptr<Object> cloneAssetPublic() const;

protected:
    // Marks the object dead for every handle (the memory may live on with its owner).
    void markDead();
    friend class Player;
    friend class GameObject;

private:
    std::shared_ptr<detail::Life> life_;
    std::string name_;
    bool dying_ = false;
};

// True for null and for destroyed objects.
inline bool isNull(const Object* obj) {
    return obj == nullptr || !obj->alive();
}

// True for assets: templates (scene objects outside every scene, and their components) and objects
// that are neither scene objects nor components, except the copies Instantiate made of them.
bool isAsset(const Object* obj);

// Weak handle: yields null once the object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) {
        if (obj) {
            life_ = static_cast<const Object*>(obj)->life();
            ptr_ = obj;
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        return life_ && life_->obj && static_cast<const Object*>(ptr_)->alive() ? ptr_ : nullptr;
    }
    // Hints the processor to fetch the object and its life record, reading neither.
    void prefetch() const {
        __builtin_prefetch(ptr_);
        __builtin_prefetch(life_.get());
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    int32_t id() const { return life_ ? life_->id : 0; }
    template <class U>
    Ref<U> as() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    std::shared_ptr<detail::Life> life_;
    T* ptr_ = nullptr;
};

}  // namespace engine
