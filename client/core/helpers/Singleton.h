#pragma once
// The two holders through which every manager is reached: Singleton<T> for plain objects and
// MonoSingleton<T> for components that live on a scene object.
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"

namespace ROZazuvi {

// Process-wide plain manager, created on first access from any thread.
//   class GameManager : public Singleton<GameManager> { ... };
template <class T>
class Singleton {
public:
    virtual ~Singleton() = default;

    static T& Instance() { return *InstancePtr(); }
    static T& GetInstance() { return Instance(); }
    // Shared ownership for callers that must outlive a DestroyInstance.
    static std::shared_ptr<T> InstancePtr() {
        std::lock_guard lock(lockObj);
        if (!msInstance) msInstance = std::make_shared<T>();
        return msInstance;
    }
    static void CreateInstance() { InstancePtr(); }
    // Disposes the current instance and forgets it; the next access creates a fresh one.
    static void DestroyInstance() {
        std::shared_ptr<T> current;
        {
            std::lock_guard lock(lockObj);
            current = msInstance;
        }
        if (!current) return;
        current->Dispose();
        std::lock_guard lock(lockObj);
        if (msInstance == current) msInstance.reset();
    }
    static bool HasInstance() {
        std::lock_guard lock(lockObj);
        return msInstance != nullptr;
    }

    void Dispose() { Dispose(false); }

protected:
    virtual void Dispose(bool /*gcCall*/) {
        if (isDisposed) return;
        isDisposed = true;
        OnRelease();
    }
    virtual void OnRelease() {}

private:
    static inline std::mutex lockObj;
    static inline std::shared_ptr<T> msInstance;
    bool isDisposed = false;
};

// Manager component on a scene object, main thread only.
//   class DOZuvora : public MonoSingleton<DOZuvora> { protected: void Init() override; };
// Subclasses that override awake / onApplicationQuit / onDestroy call the base.
template <class T>
class MonoSingleton : public engine::Behaviour {
public:
    // The registered instance; found or created on first access, null after ReleaseInstance.
    static T* Instance() {
        CreateInstance(false);
        return msInstance.get();
    }
    static void ReleaseInstance() {
        T* current = msInstance.get();
        if (!current) return;
        engine::Object::Destroy(current->gameObject());
        msInstance = nullptr;
        msIsRelease = true;
    }
    static bool HasInstance() { return static_cast<bool>(msInstance); }

protected:
    // The manager's own set-up, run once for the registered instance.
    virtual void Init() {}

    void awake() override {
        if (msInstance) return;
        register_(static_cast<T*>(this));
    }
    void onApplicationQuit() override { msInstance = nullptr; }
    void onDestroy() override {
        // Only the registered instance forgets the registration; an extra component going away
        // must not orphan the real one.
        if (msInstance.get() == this) msInstance = nullptr;
    }

private:
    static void register_(T* instance) {
        msInstance = instance;
        static_cast<MonoSingleton<T>*>(instance)->Init();  // Init may be protected in T
    }
    static void CreateInstance(bool force) {
        if (msInstance || (msIsRelease && !force)) return;
        if (T* found = engine::GameObject::FindObjectOfType<T>()) {
            msInstance = found;
        } else {
            engine::GameObject* go = engine::GameObject::Create("Singleton of " + engine::fullTypeName<T>());
            T* created = go->template AddComponent<T>();  // its awake registers it and runs Init
            if (msInstance.get() != created) register_(created);
        }
        msIsRelease = false;
    }

    static inline engine::Ref<T> msInstance;
    static inline bool msIsRelease = false;
};

}  // namespace ROZazuvi
