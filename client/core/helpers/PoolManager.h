#pragma once
// Named pools of inactive scene objects under one persistent host object. A pool holds at most its
// limit; what does not fit is destroyed. Main thread only. Once the application quits every pool
// operation does nothing.
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaRef.h"

namespace ROZazuvi {

class ObjectPool : public engine::Behaviour {
public:
    // Pooled objects, oldest first.
    std::list<engine::Ref<engine::GameObject>> items;
    std::string PoolName;
    int32_t limitSize = 0;

    bool isDestroy() const { return mIsDestroy; }
    int Count() const { return static_cast<int>(items.size()); }
    // The oldest live object, active (then inactive again unless IsActive); entries destroyed while
    // pooled are dropped on the way. Null when the pool runs out.
    engine::GameObject* Get(bool IsActive = true);
    // Null is ignored; a full pool destroys the item; otherwise it goes under the pool's object
    // (local pose kept) and is deactivated.
    void Put(engine::GameObject* item);

    ENGINE_CLONEABLE(ObjectPool)

private:
    bool mIsDestroy = false;
};

class PoolManager : public engine::Behaviour {
public:
    static constexpr const char* HostName = "PoolManager";
    static constexpr const char* TemplateExtension = ".prefab";

    // The host; made at (-9999, -9999, -9999) when there is none.
    static PoolManager* inst();
    static bool IsAppQuit() { return mIsAppQuit; }

    static ObjectPool* GetPool(const std::string& poolName);
    // Null when quitting, for an empty name or a size of 0 or less; the live pool of that name when
    // there is one.
    static ObjectPool* AddPool(const std::string& poolName, int32_t maxSize);
    static engine::GameObject* Get(const std::string& poolName, bool activeState = true);
    // Detaches and destroys the object; it is never pooled.
    static void Put(engine::GameObject* go);
    static void Put(engine::Transform* tr);
    static void ClearPool(bool exceptFlag = false);
    // Instantiates the template assetName + ".prefab" through the resource API and calls the function
    // with the clone, or with nothing when there is none; the reference goes afterwards.
    static void LoadTemplate(const std::string& assetName, engine::lua::LuaFunction luaFunc);
    // A clone of the built-in object at `path` when it is a scene object, else null.
    static engine::GameObject* LoadFromResouce(const std::string& path);

    // Tear-down (tests): forgets the pools, the host and the quit flag.
    static void Reset();

    ENGINE_CLONEABLE(PoolManager)

protected:
    void awake() override;
    void onApplicationQuit() override;
    void onDestroy() override;

private:
    static inline std::map<std::string, engine::Ref<ObjectPool>> pools;
    static inline engine::Ref<PoolManager> mInst;
    static inline bool mIsAppQuit = false;
};

}  // namespace ROZazuvi
