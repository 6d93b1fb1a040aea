#pragma once
// What scripts see of the two manager holders, for the binders of every subsystem:
//
//   ROZazuvi::bindPlainSingleton(r.beginClass<GameManager>("GameManager"));
//       // Instance, GetInstance, CreateInstance, DestroyInstance, Dispose
//   ROZazuvi::bindComponentSingleton(r.beginClass<StartPanel, engine::Behaviour>("StartPanel"));
//       // Instance, ReleaseInstance
//
// A plain manager goes to Lua as a share of the instance, so a script that kept it across a
// DestroyInstance holds the disposed object, never a dangling one. Component managers go as
// engine handles, dead once their object is destroyed.
#include <type_traits>

#include "client/core/helpers/Singleton.h"
#include "engine/lua/Bind.h"

namespace ROZazuvi {

template <class T>
engine::lua::ClassBuilder<T>& bindPlainSingleton(engine::lua::ClassBuilder<T>& c) {
    static_assert(std::is_base_of_v<Singleton<T>, T>, "a plain manager derives from Singleton<T>");
    return c.staticProperty("Instance", [] { return T::InstancePtr(); })
        .staticFunction("GetInstance", [] { return T::InstancePtr(); })
        .staticFunction("CreateInstance", [] { T::CreateInstance(); })
        .staticFunction("DestroyInstance", [] { T::DestroyInstance(); })
        .method("Dispose", [](T& manager) { static_cast<Singleton<T>&>(manager).Dispose(); });
}
// The temporary builder lives to the end of the full expression, so chaining on it is safe.
template <class T>
engine::lua::ClassBuilder<T>& bindPlainSingleton(engine::lua::ClassBuilder<T>&& c) {
    return bindPlainSingleton(c);
}

template <class T>
engine::lua::ClassBuilder<T>& bindComponentSingleton(engine::lua::ClassBuilder<T>& c) {
    static_assert(std::is_base_of_v<MonoSingleton<T>, T>, "a component manager derives from MonoSingleton<T>");
    return c.staticProperty("Instance", [] { return T::Instance(); }).staticFunction("ReleaseInstance", [] {
        T::ReleaseInstance();
    });
}
template <class T>
engine::lua::ClassBuilder<T>& bindComponentSingleton(engine::lua::ClassBuilder<T>&& c) {
    return bindComponentSingleton(c);
}

}  // namespace ROZazuvi
