// What scripts see of the helper functions: the transform, scene-object, component, behaviour and
// engine-object helpers and the key-frame curve queries, as methods of the engine types they extend.
#include "client/core/helpers/AnimationCurveExtention.h"
#include "client/core/helpers/GameObjectExtention.h"
#include "client/core/helpers/ScriptArgs.h"
#include "client/core/helpers/TransformExtention.h"
#include "engine/lua/Bind.h"
#include "engine/lua/ComponentTypeArg.h"

namespace lua = engine::lua;
using engine::AnimationCurve;
using engine::Behaviour;
using engine::Component;
using engine::GameObject;
using engine::Object;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using lua::ComponentTypeArg;
using ROZazuvi::AppendList;
using ROZazuvi::ComponentExtention;
using ROZazuvi::GameObjectExtention;
using ROZazuvi::NameList;
using ROZazuvi::TransformExtention;

namespace {
using TE = TransformExtention;
using GE = GameObjectExtention;
using CE = ComponentExtention;
using EOE = ROZazuvi::EngineObjectExtension;
using XYZ = void (*)(Transform*, float, float, float, bool);
using Vec = void (*)(Transform*, const Vector3&, bool);
using ScaleXYZ = void (*)(Transform*, float, float, float);
using ScaleVec = void (*)(Transform*, const Vector3&);
using Getter = void (*)(Transform*, float&, float&, float&);

// A call without exclusion names passes an empty list; an explicit nil passes none.
const NameList kNoNames = std::vector<std::string>{};

// The component queries with name and exclusion filters and the upward query, which the transform,
// scene-object and component helpers offer alike on their own first argument.
template <class Ext, class Self>
void bindFilteredQueries(lua::ClassBuilder<Self>& b) {
    // The helper class arrives as Ext, so one body serves all three helpers, and each must offer
    // the three functions named here with Self* as first argument. The values in lua::defaults
    // fill the trailing parameters: a script that gives only a type and a name runs the query with
    // includeInactive false.
    b.method(
         "GetComponentInChildrenByName",
         [](Self* self, ComponentTypeArg t, const std::string& name, bool includeInactive) -> Component* {
             // t.type is dereferenced to reach the helper, so it is tested first; an argument that
             // holds no type gives a null component and the helper is not called.
             return t.type ? Ext::GetComponentInChildrenByName(self, *t.type, name, includeInactive)
                           : nullptr;
         },
         lua::defaults(false))
        .method(
            "GetComponentsInChildrenExclude",
            [](Self* self, ComponentTypeArg t, const AppendList<Component*>& comps, bool includeInactive,
               bool includeSelf, const NameList& exclude) {
                // Without a type the script's list stays exactly as it was passed in.
                if (!t.type) return;
                // The helper fills a fresh vector, not the script's list, so whatever it does to
                // its output argument cannot disturb entries the script already collected.
                std::vector<Component*> found;
                Ext::GetComponentsInChildrenExclude(self, *t.type, found, includeInactive, includeSelf,
                                                    exclude);
                // The hand-over comes last: if the query throws, the script's list has not been
                // touched. With the defaults, a call giving only a type and a list searches with
                // includeInactive false, includeSelf true and kNoNames as the exclusions.
                comps.addAll(found);
            },
            lua::defaults(false, true, kNoNames))
        .method(
            "GetComponentInParent",
            [](Self* self, ComponentTypeArg t, bool includeInactive, bool includeSelf) -> Component* {
                // The two defaults fill the last two parameters in order, so a call with just a
                // type becomes GetComponentInParent(self, type, false, true). Swapping the two
                // bools in the parameter list without swapping the defaults would still compile
                // and silently change what scripts get.
                return t.type ? Ext::GetComponentInParent(self, *t.type, includeInactive, includeSelf)
                              : nullptr;
            },
            lua::defaults(false, true));
}

// Get-or-add, the subtree queries and component removal of the scene-object and component helpers.
template <class Ext, class Self>
void bindSubtreeQueries(lua::ClassBuilder<Self>& b) {
    // Adds its methods to the builder it is given and ends by adding the filtered queries too, so
    // a caller needs only this one call. Ext must therefore supply the functions used here as well
    // as those of bindFilteredQueries.
    b.method("GetOrAddComponent",
             [](Self* self, ComponentTypeArg t) -> Component* {
                 // The test comes before the helper, so a missing type gives null and no component
                 // is added.
                 return t.type ? Ext::GetOrAddComponent(self, *t.type) : nullptr;
             })
        .method(
            "GetComponentInChildren",
            [](Self* self, ComponentTypeArg t, bool includeInactive, bool includeSelf) -> Component* {
                // Same argument order and defaults as the upward query: includeInactive is false
                // and includeSelf is true unless the script says otherwise.
                return t.type ? Ext::GetComponentInChildren(self, *t.type, includeInactive, includeSelf)
                              : nullptr;
            },
            lua::defaults(false, true))
        .method(
            "GetComponentsInChildren",
            [](Self* self, ComponentTypeArg t, bool includeInactive,
               bool includeSelf) -> std::optional<std::vector<Component*>> {
                // A missing type answers nullopt, which keeps it apart from a search that ran and
                // found nothing. The lambda must spell out its return type, because nullopt and
                // the vector are different types and deduction from the two returns would fail.
                if (!t.type) return std::nullopt;
                return Ext::GetComponentsInChildren(self, *t.type, includeInactive, includeSelf);
            },
            lua::defaults(false, true))
        .method("RemoveComponents",
                [](Self* self, ComponentTypeArg t) {
                    // Removal without a type does nothing; it is not taken as a request to remove
                    // every component.
                    if (t.type) Ext::RemoveComponents(self, *t.type);
                })
        .method(
            "RemoveComponentsInChildren",
            [](Self* self, ComponentTypeArg t, bool includeInactive, bool includeSelf) {
                // With the defaults this runs with includeSelf true, so a script that wants to
                // spare the components on the object itself must pass false as the third argument.
                if (t.type) Ext::RemoveComponentsInChildren(self, *t.type, includeInactive, includeSelf);
            },
            lua::defaults(false, true));
    // Self is deduced from the builder, but Ext appears in no parameter and has to be named.
    bindFilteredQueries<Ext>(b);
}

// obj:IsNull() answers for destroyed objects too, where every other member raises.
int isNullMethod(lua_State* L) {
    // As a raw Lua function this reads the box at stack index 1 itself, so no typed conversion of
    // the object comes first, and a dead object can still be asked about.
    lua::detail::Box* box = lua::detail::toBox(L, 1);
    // The null test must stay in front, since alive() is called through the pointer. A value with
    // no box and a box whose object is gone both answer true.
    lua_pushboolean(L, !box || !box->alive());
    // Tells Lua that one value, the boolean just pushed, is the result.
    return 1;
}

// Overloaded helpers are registered once per form under the same script name, and the casts to
// XYZ, Vec, ScaleXYZ, ScaleVec and Getter pick the C++ overload, which a bare function address
// could not. For example, SetPosition with 1, 2, 3 goes to the XYZ form with false as its last
// argument. The default separator of GetHierarchy is a single backslash, written escaped.
void bindTransform(lua::Registrar& r) {
    auto b = r.extend<Transform>();
    b.method("FindChildByPath",
             [](Transform* t, const std::string& path) { return TE::FindChildByPath(t, path); })
        .method("GetChild", [](Transform* t, const std::string& name) { return TE::GetChild(t, name); })
        .method("GetChildTransformByName",
                [](Transform* t, const std::string& name) { return TE::GetChildTransformByName(t, name); })
        // The slots of missing bones are nil, so the count comes as a second result.
        .method("GetChildTransformByBones",
                [](Transform* t, const std::string& bones, int& count) {
                    auto found = TE::GetChildTransformByBones(t, bones);
                    // Taken from the vector, so empty slots count too: for a result of a, nil, c
                    // the count is 3, while Lua's length operator may answer 1 for a table with
                    // such a hole.
                    count = static_cast<int>(found.size());
                    return found;
                })
        .method("GetFirstChild", &TE::GetFirstChild)
        .method("GetLastChild", &TE::GetLastChild)
        .method("GetParent", &TE::GetParent)
        .method("SetRoot", &TE::SetRoot)
        .method("SetActive", &TE::SetActive)
        .method("SetLayer", static_cast<void (*)(Transform*, int)>(&TE::SetLayer))
        .method("SetLayer", static_cast<void (*)(Transform*, const std::string&)>(&TE::SetLayer))
        .method("IsParent", &TE::IsParent, lua::defaults(true))
        .method("CreateChild", &TE::CreateChild, lua::defaults(true, true))
        .method("DestroyAllChildren", &TE::DestroyAllChildren, lua::defaults(false))
        .method("GetHierarchy", &TE::GetHierarchy, lua::defaults(true, std::string("\\")))
        .method("SetOnPositionChanged",
                [](Transform* t, std::function<void()> onChange) {
                    // The helper receives the guarded wrapper, not the bare script function, so a
                    // later position change goes through the wrapper. The function is moved into
                    // it, and onChange must not be used after this line.
                    TE::SetOnPositionChanged(t, ROZazuvi::guarded(std::move(onChange)));
                })
        .method("ClearPositionChangedCallback", &TE::ClearPositionChangedCallback)
        .method("SetPosition", static_cast<XYZ>(&TE::SetPosition), lua::defaults(false))
        .method("SetPosition", static_cast<Vec>(&TE::SetPosition), lua::defaults(false))
        .method("AddPosition", static_cast<XYZ>(&TE::AddPosition), lua::defaults(false))
        .method("AddPosition", static_cast<Vec>(&TE::AddPosition), lua::defaults(false))
        .method("SubPosition", static_cast<XYZ>(&TE::SubPosition), lua::defaults(false))
        .method("SubPosition", static_cast<Vec>(&TE::SubPosition), lua::defaults(false))
        .method("SetLocalPosition", static_cast<XYZ>(&TE::SetLocalPosition), lua::defaults(false))
        .method("SetLocalPosition", static_cast<Vec>(&TE::SetLocalPosition), lua::defaults(false))
        .method("AddLocalPosition", static_cast<XYZ>(&TE::AddLocalPosition), lua::defaults(false))
        .method("AddLocalPosition", static_cast<Vec>(&TE::AddLocalPosition), lua::defaults(false))
        .method("SubLocalPosition", static_cast<XYZ>(&TE::SubLocalPosition), lua::defaults(false))
        .method("SubLocalPosition", static_cast<Vec>(&TE::SubLocalPosition), lua::defaults(false))
        .method("SetPositionRotation", &TE::SetPositionRotation, lua::defaults(false))
        .method("SetLocalScale", static_cast<ScaleXYZ>(&TE::SetLocalScale))
        .method("SetLocalScale", static_cast<ScaleVec>(&TE::SetLocalScale))
        .method("AddLocalScale", static_cast<ScaleXYZ>(&TE::AddLocalScale))
        .method("AddLocalScale", static_cast<ScaleVec>(&TE::AddLocalScale))
        .method("SubLocalScale", static_cast<ScaleXYZ>(&TE::SubLocalScale))
        .method("SubLocalScale", static_cast<ScaleVec>(&TE::SubLocalScale))
        .method("MulLocalScale", &TE::MulLocalScale)
        .method("SetScale", &TE::SetScale)
        .method("GetScale", &TE::GetScale)
        .method("ResetLocalIdentity", &TE::ResetLocalIdentity, lua::defaults(false))
        .method("GetPosition", static_cast<Getter>(&TE::GetPosition))
        .method("GetLocalPosition", static_cast<Getter>(&TE::GetLocalPosition))
        .method("GetLocalScale", static_cast<Getter>(&TE::GetLocalScale))
        .method("SetRotation", &TE::SetRotation)
        .method("SetLocalRotation", &TE::SetLocalRotation)
        .method("SetAngles", &TE::SetAngles)
        .method("SetLocalAngles", &TE::SetLocalAngles)
        .method("SetEulerAngles", &TE::SetEulerAngles)
        .method("GetAngles", static_cast<Getter>(&TE::GetAngles))
        .method("GetLocalAngles", static_cast<Getter>(&TE::GetLocalAngles))
        .method("GetEulerAngles", static_cast<Getter>(&TE::GetEulerAngles))
        .method("RotateSlerpTo", &TE::RotateSlerpTo);
    // The transform takes only the filtered set; get-or-add, the plain subtree queries and
    // component removal are bound for scene objects and components.
    bindFilteredQueries<TE>(b);
}

// SetParent and SetChild are registered for a Transform and for a GameObject argument, so scripts
// may pass either. CreateChild has three defaulted flags here against two on the transform, so its
// defaults cannot be copied from one function to the other.
void bindGameObject(lua::Registrar& r) {
    auto b = r.extend<GameObject>();
    b.method("SetLayer", static_cast<void (*)(GameObject*, int)>(&GE::SetLayer))
        .method("SetLayer", static_cast<void (*)(GameObject*, const std::string&)>(&GE::SetLayer))
        .method("SetActiveSelf", &GE::SetActiveSelf, lua::defaults(true))
        .method("GetActive", &GE::GetActive)
        .method("Enable",
                [](GameObject* g, ComponentTypeArg t) {
                    // Without a type nothing is enabled and no error is raised here.
                    if (t.type) GE::Enable(g, *t.type);
                })
        .method("SetRoot", &GE::SetRoot)
        .method("GetParent", &GE::GetParent)
        .method("SetParent", static_cast<void (*)(GameObject*, Transform*)>(&GE::SetParent))
        .method("SetParent", static_cast<void (*)(GameObject*, GameObject*)>(&GE::SetParent))
        .method("IsParent", &GE::IsParent, lua::defaults(true))
        .method("FindChild", [](GameObject* g, const std::string& path) { return GE::FindChild(g, path); })
        .method("GetChild", [](GameObject* g, const std::string& name) { return GE::GetChild(g, name); })
        .method("GetFirstChild", &GE::GetFirstChild)
        .method("GetLastChild", &GE::GetLastChild)
        .method("SetChild", static_cast<bool (*)(GameObject*, Transform*, bool, bool)>(&GE::SetChild),
                lua::defaults(true, true))
        .method("SetChild", static_cast<bool (*)(GameObject*, GameObject*, bool, bool)>(&GE::SetChild),
                lua::defaults(true, true))
        .method("CreateChild", &GE::CreateChild, lua::defaults(true, true, false))
        .method("DestroyAllChildren", &GE::DestroyAllChildren, lua::defaults(false))
        .method("GetHierarchy", &GE::GetHierarchy, lua::defaults(true, std::string("\\")));
    // This call already includes the filtered queries; calling bindFilteredQueries here as well
    // would register those three methods twice.
    bindSubtreeQueries<GE>(b);
}

void bindComponent(lua::Registrar& r) {
    auto b = r.extend<Component>();
    b.method("SetActive", &CE::SetActive)
        .method("GetActive", &CE::GetActive)
        .method("GetParent", &CE::GetParent);
    // The same templates as for scene objects, with the component helper as Ext, so argument order
    // and defaults agree whether a script holds a scene object or a component.
    bindSubtreeQueries<CE>(b);

    // IsActive goes onto Behaviour rather than Component, so it needs a builder of its own.
    r.extend<Behaviour>().method("IsActive", &ROZazuvi::BehaviourExtention::IsActive);
}

void bindEngineObject(lua::Registrar& r) {
    using Placed = Object* (*)(const Object*, const Vector3&, const Quaternion&);
    using PlacedUnder = Object* (*)(const Object*, const Vector3&, const Quaternion&, Transform*);
    // Instantiate has four forms: the original alone, with a parent, with a position and rotation,
    // and with a position, rotation and parent. Only the second has a default, so passing just a
    // parent runs it with false as the last argument. Destroy without arguments runs as
    // Destroy(object, 0.0f, false).
    r.extend<Object>()
        .rawMethod("IsNull", &isNullMethod)
        .method("Instantiate", static_cast<Object* (*)(const Object*)>(&EOE::Instantiate))
        .method("Instantiate", static_cast<Object* (*)(const Object*, Transform*, bool)>(&EOE::Instantiate),
                lua::defaults(false))
        .method("Instantiate", static_cast<Placed>(&EOE::Instantiate))
        .method("Instantiate", static_cast<PlacedUnder>(&EOE::Instantiate))
        .method("Destroy", &EOE::Destroy, lua::defaults(0.0f, false))
        .method("DestroyImmediate", &EOE::DestroyImmediate, lua::defaults(false))
        .method("DontDestroyOnLoad", &EOE::DontDestroyOnLoad);
}

void bindCurve(lua::Registrar& r) {
    using ACE = ROZazuvi::AnimationCurveExtention;
    // InverseEvaluate has one trailing flag, which is true when the script leaves it out.
    r.extend<AnimationCurve>()
        .method("GetMaxValue", &ACE::GetMaxValue)
        .method("GetMinValue", &ACE::GetMinValue)
        .method("InverseEvaluate", &ACE::InverseEvaluate, lua::defaults(true));
}

}  // namespace

// The macro supplies the registrar r. The bind functions above are local to this source file, so a
// new one has to be called here or scripts will not see its methods.
FISH_LUA_BINDINGS(CoreHelpers) {
    bindTransform(r);
    bindGameObject(r);
    bindComponent(r);
    bindEngineObject(r);
    bindCurve(r);
}
