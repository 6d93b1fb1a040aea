// What scripts see of the helper functions: the transform, scene-object and component helpers as
// methods of the engine types they extend.
#include "client/core/helpers/GameObjectExtention.h"
#include "client/core/helpers/TransformExtention.h"
#include "engine/lua/Bind.h"

namespace lua = engine::lua;
using engine::GameObject;
using engine::Transform;
using ROZazuvi::GameObjectExtention;
using ROZazuvi::TransformExtention;

namespace {
using TE = TransformExtention;
using GE = GameObjectExtention;
using XYZ = void (*)(Transform*, float, float, float, bool);
using Vec = void (*)(Transform*, const engine::Vector3&, bool);
using ScaleXYZ = void (*)(Transform*, float, float, float);
using ScaleVec = void (*)(Transform*, const engine::Vector3&);
using Getter = void (*)(Transform*, float&, float&, float&);
}  // namespace

FISH_LUA_BINDINGS(CoreHelpers) {
    r.extend<Transform>()
        .method("FindChildByPath",
                [](Transform* t, const std::string& path) { return TE::FindChildByPath(t, path); })
        .method("GetChild", [](Transform* t, const std::string& name) { return TE::GetChild(t, name); })
        .method("GetFirstChild", &TE::GetFirstChild)
        .method("GetLastChild", &TE::GetLastChild)
        .method("GetParent", &TE::GetParent)
        .method("SetRoot", &TE::SetRoot)
        .method("SetActive", &TE::SetActive)
        .method("SetLayer", static_cast<void (*)(Transform*, int)>(&TE::SetLayer))
        .method("SetLayer", static_cast<void (*)(Transform*, const std::string&)>(&TE::SetLayer))
        .method("IsParent", &TE::IsParent, lua::defaults(true))
        .method("DestroyAllChildren", &TE::DestroyAllChildren, lua::defaults(false))
        .method("GetHierarchy", &TE::GetHierarchy, lua::defaults(true, std::string("\\")))
        .method("SetPosition", static_cast<XYZ>(&TE::SetPosition), lua::defaults(false))
        .method("SetPosition", static_cast<Vec>(&TE::SetPosition), lua::defaults(false))
        .method("AddPosition", static_cast<XYZ>(&TE::AddPosition), lua::defaults(false))
        .method("AddPosition", static_cast<Vec>(&TE::AddPosition), lua::defaults(false))
        .method("SetLocalPosition", static_cast<XYZ>(&TE::SetLocalPosition), lua::defaults(false))
        .method("SetLocalPosition", static_cast<Vec>(&TE::SetLocalPosition), lua::defaults(false))
        .method("AddLocalPosition", static_cast<XYZ>(&TE::AddLocalPosition), lua::defaults(false))
        .method("AddLocalPosition", static_cast<Vec>(&TE::AddLocalPosition), lua::defaults(false))
        .method("SetLocalScale", static_cast<ScaleXYZ>(&TE::SetLocalScale))
        .method("SetLocalScale", static_cast<ScaleVec>(&TE::SetLocalScale))
        .method("MulLocalScale", &TE::MulLocalScale)
        .method("SetScale", &TE::SetScale)
        .method("GetScale", &TE::GetScale)
        .method("ResetLocalIdentity", &TE::ResetLocalIdentity, lua::defaults(false))
        .method("GetPosition", static_cast<Getter>(&TE::GetPosition))
        .method("GetLocalPosition", static_cast<Getter>(&TE::GetLocalPosition))
        .method("GetLocalScale", static_cast<Getter>(&TE::GetLocalScale))
        .method("SetAngles", &TE::SetAngles)
        .method("SetLocalAngles", &TE::SetLocalAngles)
        .method("SetEulerAngles", &TE::SetEulerAngles)
        .method("GetAngles", static_cast<Getter>(&TE::GetAngles))
        .method("GetLocalAngles", static_cast<Getter>(&TE::GetLocalAngles))
        .method("GetEulerAngles", static_cast<Getter>(&TE::GetEulerAngles))
        .method("RotateSlerpTo", &TE::RotateSlerpTo);

    r.extend<GameObject>()
        .method("SetLayer", static_cast<void (*)(GameObject*, int)>(&GE::SetLayer))
        .method("SetLayer", static_cast<void (*)(GameObject*, const std::string&)>(&GE::SetLayer))
        .method("SetActiveSelf", &GE::SetActiveSelf, lua::defaults(true))
        .method("GetActive", &GE::GetActive)
        .method("SetRoot", &GE::SetRoot)
        .method("GetParent", &GE::GetParent)
        .method("SetParent", static_cast<void (*)(GameObject*, Transform*)>(&GE::SetParent))
        .method("SetParent", static_cast<void (*)(GameObject*, GameObject*)>(&GE::SetParent))
        .method("IsParent", &GE::IsParent, lua::defaults(true))
        .method("FindChild", [](GameObject* g, const std::string& path) { return GE::FindChild(g, path); })
        .method("GetChild", [](GameObject* g, const std::string& name) { return GE::GetChild(g, name); })
        .method("GetFirstChild", &GE::GetFirstChild)
        .method("GetLastChild", &GE::GetLastChild)
        .method("DestroyAllChildren", &GE::DestroyAllChildren, lua::defaults(false))
        .method("GetHierarchy", &GE::GetHierarchy, lua::defaults(true, std::string("\\")));
}
