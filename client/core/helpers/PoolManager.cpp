/*
 * Keeps reusable scene objects in named pools, each an ObjectPool component on its own object
 * below a shared host. AddPool creates a pool and records it in the static map, from which GetPool
 * and Get find it; objects return through ObjectPool::Put, since PoolManager::Put destroys what it
 * is given. The host registers itself in awake and sets the quit flag that the pool functions test
 * first. LoadTemplate and LoadFromResouce create instances without touching the pools.
 */
#include "client/core/helpers/PoolManager.h"

#include "client/core/app/ClientServices.h"
#include "client/core/log/DIDid.h"
#include "engine/core/Transform.h"
#include "engine/render/BuiltinResources.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(ObjectPool);
ENGINE_REGISTER_COMPONENT(PoolManager);

engine::GameObject* ObjectPool::Get(bool IsActive) {
    while (!items.empty()) {
        engine::GameObject* go = items.front().get();
        // The entry leaves the list before the null test, so dead entries are used up and the loop
        // always ends.
        items.pop_front();
        if (!go) continue;
        // An object wanted inactive is still switched on once before it is switched off.
        go->SetActive(true);
        if (!IsActive) go->SetActive(false);
        return go;
    }
    return nullptr;
}

void ObjectPool::Put(engine::GameObject* item) {
    if (engine::isNull(item)) return;
    // limitSize starts at 0, so a pool that was not set up by AddPool destroys every item put into
    // it until a limit is set.
    if (Count() >= limitSize) {
        engine::Object::Destroy(item);
        return;
    }
    items.emplace_back(item);
    item->transform()->SetParent(transform(), false);
    if (item->activeSelf()) item->SetActive(false);
}

PoolManager* PoolManager::inst() {
    if (!mInst) {
        auto* go = engine::GameObject::Create(HostName);
        go->transform()->setPosition({-9999, -9999, -9999});
        go->AddComponent<PoolManager>();  // its awake registers it
    }
    // This relies on awake having run inside AddComponent, because mInst is read right after it.
    return mInst.get();
}

void PoolManager::awake() {
    // A second manager destroys its own object and returns before touching mInst, so the first one
    // stays the host.
    if (mInst && mInst.get() != this) {
        engine::Object::Destroy(gameObject());
        return;
    }
    mInst = this;
    engine::Object::DontDestroyOnLoad(gameObject());
}

void PoolManager::onApplicationQuit() {
    mIsAppQuit = true;
}

void PoolManager::onDestroy() {
    // The test matters when a duplicate is destroyed: it must not clear the reference to the real
    // host.
    if (mInst.get() == this) mInst = nullptr;
}

ObjectPool* PoolManager::GetPool(const std::string& poolName) {
    if (mIsAppQuit) return nullptr;
    auto it = pools.find(poolName);
    // Using find avoids inserting an entry for an unknown name. A known name can still give null
    // when its pool object has been destroyed.
    return it == pools.end() ? nullptr : it->second.get();
}

ObjectPool* PoolManager::AddPool(const std::string& poolName, int32_t maxSize) {
    if (mIsAppQuit || poolName.empty() || maxSize <= 0) return nullptr;
    // An existing pool keeps its own limit: asking for 50 when the pool was made with 20 returns
    // the one with 20.
    if (ObjectPool* existing = GetPool(poolName)) return existing;
    PoolManager* host = inst();
    if (!host) return nullptr;
    auto* go = engine::GameObject::Create(poolName);
    go->transform()->SetParent(host->transform(), false);
    go->transform()->setLocalPosition({0, 0, 0});
    auto* pool = go->AddComponent<ObjectPool>();
    pool->PoolName = poolName;
    pool->limitSize = maxSize;
    // Assigning through the index also replaces a leftover entry whose pool is gone, which GetPool
    // reported as null.
    pools[poolName] = engine::Ref<ObjectPool>(pool);
    return pool;
}

engine::GameObject* PoolManager::Get(const std::string& poolName, bool activeState) {
    ObjectPool* pool = GetPool(poolName);
    return pool ? pool->Get(activeState) : nullptr;
}

void PoolManager::Put(engine::GameObject* go) {
    if (mIsAppQuit || engine::isNull(go)) return;
    go->transform()->SetParent(nullptr);
    engine::Object::Destroy(go);
}

void PoolManager::Put(engine::Transform* tr) {
    if (engine::isNull(tr)) return;
    Put(tr->gameObject());
}

void PoolManager::ClearPool(bool) {
    if (mIsAppQuit) return;
    // The map is emptied before anything is destroyed, so code that runs during destruction finds
    // no half-cleared pools. The clear() is there because a moved-from map has no guaranteed
    // content.
    auto all = std::move(pools);
    pools.clear();
    for (auto& [name, pool] : all)
        if (ObjectPool* p = pool.get()) engine::Object::Destroy(p->gameObject());
}

void PoolManager::LoadTemplate(const std::string& assetName, engine::lua::LuaFunction luaFunc) {
    ClientServices::current().InstantiateRes(assetName + TemplateExtension,
                                             [luaFunc](engine::Object* obj) mutable {
                                                 // The resource API hands back an instance already: that is
                                                 // the clone the script gets.
                                                 auto* go = dynamic_cast<engine::GameObject*>(obj);
                                                 // A script error is logged here, so it neither
                                                 // reaches the resource API's callback code nor skips
                                                 // the Dispose below.
                                                 try {
                                                     if (obj)
                                                         luaFunc.Call(go);
                                                     else
                                                         luaFunc.Call();
                                                 } catch (...) {
                                                     DIDid::Exception(std::current_exception());
                                                 }
                                                 luaFunc.Dispose();
                                             });
}

engine::GameObject* PoolManager::LoadFromResouce(const std::string& path) {
    auto* original = dynamic_cast<engine::GameObject*>(engine::BuiltinResources::LoadObject(path));
    // The cast gives null both for a missing resource and for one of another type, so one test
    // covers both.
    if (!original) return nullptr;
    return engine::Object::InstantiateAs(original);
}

void PoolManager::Reset() {
    // Unlike ClearPool, this calls no Destroy; it only drops the references, and it works after
    // the quit flag is set.
    pools.clear();
    mInst = nullptr;
    mIsAppQuit = false;
}

}  // namespace ROZazuvi
