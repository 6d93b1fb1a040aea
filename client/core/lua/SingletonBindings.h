#pragma once
// What scripts see of the two singleton holders, added to a manager's class in its binder:
//
//   lua::bindSingleton(r.beginClass<XZManager>("XZManager")).method("Init", &XZManager::Init);
//   lua::bindMonoSingleton(r.beginClass<WViewManager, engine::Behaviour>("WViewManager"));
//
// A plain manager goes to Lua as a share of the instance, so a script that still holds it after
// `DestroyInstance` keeps a live (if forgotten) object rather than a dangling one. A component
// manager goes as an engine handle, which tests dead once its object is gone.
#include "engine/lua/Bind.h"

namespace engine::lua {

// `Instance` and `GetInstance()` (created on first access), `CreateInstance()`, `DestroyInstance()`
// and the instance's `Dispose()`.
template <class T>
ClassBuilder<T>& bindSingleton(ClassBuilder<T>& b) {
    return b.staticProperty("Instance", [] { return T::InstancePtr(); })
        .staticFunction("GetInstance", [] { return T::InstancePtr(); })
        .staticFunction("CreateInstance", [] { T::CreateInstance(); })
        .staticFunction("DestroyInstance", [] { T::DestroyInstance(); })
        .method("Dispose", [](T& t) { t.Dispose(); });
}
// The temporary builder lives to the end of the full expression, so chaining on it is safe.
template <class T>
ClassBuilder<T>& bindSingleton(ClassBuilder<T>&& b) {
    return bindSingleton(b);
}

// `Instance` (found or created; nil after `ReleaseInstance`) and `ReleaseInstance()`.
template <class T>
ClassBuilder<T>& bindMonoSingleton(ClassBuilder<T>& b) {
    return b.staticProperty("Instance", [] { return T::Instance(); }).staticFunction("ReleaseInstance", [] {
        T::ReleaseInstance();
    });
}
template <class T>
ClassBuilder<T>& bindMonoSingleton(ClassBuilder<T>&& b) {
    return bindMonoSingleton(b);
}

}  // namespace engine::lua
