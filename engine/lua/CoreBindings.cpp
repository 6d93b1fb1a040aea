// The engine's own classes as scripts see them: enough to find objects, move and turn them, read
// touches, and hold the curves, textures, cameras and interface objects that helpers hand out.
#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/device/Input.h"
#include "engine/lua/Bind.h"
#include "engine/lua/ComponentTypeArg.h"
#include "engine/lua/LuaCore.h"
#include "engine/render/AnimationCurve.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/UIToolkit.h"

namespace engine::lua {

// Turns a script's component type argument into a ComponentType in three steps: a string is tried
// as an engine type name, then as a bound class name, and a table is read as a class table. The
// two kinds of miss end differently: an unknown name gives a null type, which the component
// methods below turn into nil or an empty list, while an argument that names no class at all is a
// type error. Stack::is accepts a table without looking inside it, so a wrong table gets through
// overload choice and fails here.
ComponentTypeArg Stack<ComponentTypeArg>::get(lua_State* L, int idx) {
    // Tests the exact type because lua_isstring would also accept a number, and lua_tostring would
    // then change that number into a string in the caller's stack slot.
    if (lua_type(L, idx) == LUA_TSTRING) {
        std::string name = lua_tostring(L, idx);
        // The engine's own type names win. "Transform" is looked up here first, and the bound
        // names below are tried when this finds nothing.
        if (const ComponentType* t = ComponentType::find(name)) return {t};
        // Names under which binders declared their classes in this state. This is how a short name
        // such as "DOZuvora" is found when the type is registered under a longer one.
        auto& byName = detail::coreRef(L).byName;
        auto it = byName.find(name);
        // A name that is bound but belongs to no component class passes on its record's
        // componentType, which Registrar::declare fills just for types derived from Component.
        return {it != byName.end() ? it->second->componentType : nullptr};
    }
    // A class table is recognised by its metatable. lua_getmetatable pushes nothing when there is
    // none, so a plain table leaves the stack as it was and falls through to the error.
    if (lua_istable(L, idx) && lua_getmetatable(L, idx)) {
        lua_pushliteral(L, "__class");
        // A raw read, so that no __index of the metatable can run script code or supply an
        // inherited value. It replaces the key with the value, leaving two entries above the
        // caller's: the metatable and the class pointer.
        lua_rawget(L, -2);
        // Null when the entry is missing or is not a userdata, which is how tables that have some
        // other metatable are told apart from class tables.
        auto* cls = static_cast<const detail::ClassInfo*>(lua_touserdata(L, -1));
        // Both entries go before either way out. This also keeps a negative idx pointing at the
        // same argument for typeError below.
        lua_pop(L, 2);
        if (cls) return {cls->componentType};
    }
    // Reached by values that are neither string nor table and by tables without a class record.
    // The function has no value to return after this call, so typeError must not come back.
    detail::typeError(L, idx, "component type");
}

namespace detail {

// Declares the classes through chained builder calls, each of which adds to the class's record and
// returns the builder. Lambdas stand in where a member's address will not do: to pick one of
// several C++ overloads, to reach a nested member, or to fix an argument. Adding a name twice
// makes an overload set, and a property given a getter alone is read-only to scripts.
void bindEngineTypes(Registrar& r) {
    // Missing trailing arguments of New are zero, so Vector3.New(2) is (2, 0, 0). `normalized`
    // gives zero for lengths up to 1e-5 instead of dividing by almost nothing; (0, 3, 4) becomes
    // (0, 0.6, 0.8). Lerp clamps t: from (0, 0, 0) to (10, 0, 0), 0.25 gives x = 2.5 and 1.5 gives
    // x = 10. __mul is registered for both operand orders because Lua passes operands as written,
    // so `2 * v` arrives with the number first. The named vectors are built anew on each read, so
    // changing a result does not change the constant.
    r.beginValue<Vector3>("Vector3")
        .staticFunction(
            "New", [](float x, float y, float z) { return Vector3(x, y, z); }, defaults(0.f, 0.f, 0.f))
        .field("x", &Vector3::x)
        .field("y", &Vector3::y)
        .field("z", &Vector3::z)
        .property("magnitude", [](const Vector3& v) { return glm::length(v); })
        .property("sqrMagnitude", [](const Vector3& v) { return glm::dot(v, v); })
        .property("normalized",
                  [](const Vector3& v) { return glm::length(v) > 1e-5f ? glm::normalize(v) : Vector3(0); })
        .staticProperty("zero", [] { return Vector3(0, 0, 0); })
        .staticProperty("one", [] { return Vector3(1, 1, 1); })
        .staticProperty("up", [] { return Vector3(0, 1, 0); })
        .staticProperty("down", [] { return Vector3(0, -1, 0); })
        .staticProperty("right", [] { return Vector3(1, 0, 0); })
        .staticProperty("left", [] { return Vector3(-1, 0, 0); })
        .staticProperty("forward", [] { return Vector3(0, 0, 1); })
        .staticProperty("back", [] { return Vector3(0, 0, -1); })
        .staticFunction("Distance", [](const Vector3& a, const Vector3& b) { return glm::distance(a, b); })
        .staticFunction("Dot", [](const Vector3& a, const Vector3& b) { return glm::dot(a, b); })
        .staticFunction("Cross", [](const Vector3& a, const Vector3& b) { return glm::cross(a, b); })
        .staticFunction("Lerp", [](const Vector3& a, const Vector3& b,
                                   float t) { return a + (b - a) * glm::clamp(t, 0.f, 1.f); })
        .metamethod("__add", [](const Vector3& a, const Vector3& b) { return a + b; })
        .metamethod("__sub", [](const Vector3& a, const Vector3& b) { return a - b; })
        .metamethod("__mul", [](const Vector3& a, float s) { return a * s; })
        .metamethod("__mul", [](float s, const Vector3& a) { return a * s; })
        .metamethod("__div", [](const Vector3& a, float s) { return a / s; })
        .metamethod("__unm", [](const Vector3& a) { return -a; })
        .metamethod("__tostring", [](const Vector3& v) { return toString(v); });

    // Has the same two operand orders for __mul as Vector3, but a smaller set of members: there is
    // no __div here, so scripts halve with `v * 0.5`.
    r.beginValue<Vector2>("Vector2")
        .staticFunction(
            "New", [](float x, float y) { return Vector2(x, y); }, defaults(0.f, 0.f))
        .field("x", &Vector2::x)
        .field("y", &Vector2::y)
        .property("magnitude", [](const Vector2& v) { return glm::length(v); })
        .staticProperty("zero", [] { return Vector2(0, 0); })
        .metamethod("__add", [](const Vector2& a, const Vector2& b) { return a + b; })
        .metamethod("__sub", [](const Vector2& a, const Vector2& b) { return a - b; })
        .metamethod("__mul", [](const Vector2& a, float s) { return a * s; })
        .metamethod("__mul", [](float s, const Vector2& a) { return a * s; })
        .metamethod("__unm", [](const Vector2& a) { return -a; })
        .metamethod("__tostring", [](const Vector2& v) { return toString(v); });

    // The default w of 1 makes Quaternion.New() the identity rather than four zeros. Euler takes
    // three numbers or one Vector3, told apart by argument count. __mul is told apart by its right
    // operand: a quaternion composes, with the right one applied first, and a vector is rotated.
    // The vector must stand on the right, since Vector3's own __mul takes numbers only.
    r.beginValue<Quaternion>("Quaternion")
        .staticFunction(
            "New", [](float x, float y, float z, float w) { return makeQuaternion(x, y, z, w); },
            defaults(0.f, 0.f, 0.f, 1.f))
        .field("x", &Quaternion::x)
        .field("y", &Quaternion::y)
        .field("z", &Quaternion::z)
        .field("w", &Quaternion::w)
        .property("eulerAngles", [](const Quaternion& q) { return quaternionToEuler(q); })
        .staticProperty("identity", [] { return identityQuaternion(); })
        .staticFunction("Euler",
                        [](float x, float y, float z) { return eulerToQuaternion(Vector3(x, y, z)); })
        .staticFunction("Euler", [](const Vector3& degrees) { return eulerToQuaternion(degrees); })
        .staticFunction("Slerp",
                        [](const Quaternion& a, const Quaternion& b, float t) { return slerp(a, b, t); })
        .metamethod("__mul", [](const Quaternion& a, const Quaternion& b) { return a * b; })
        .metamethod("__mul", [](const Quaternion& q, const Vector3& v) { return q * v; })
        .metamethod("__tostring", [](const Quaternion& q) {
            // Fixed at five decimals: the identity prints as (0.00000, 0.00000, 0.00000, 1.00000).
            // Two rotations that print alike may still differ.
            return fmt::format("({:.5f}, {:.5f}, {:.5f}, {:.5f})", q.x, q.y, q.z, q.w);
        });

    // Tangents left out are zero, so Keyframe.New(1, 5) is a key at time 1 with value 5 that is
    // flat on both sides.
    r.beginValue<Keyframe>("Keyframe")
        .staticFunction(
            "New",
            [](float time, float value, float inTangent, float outTangent) {
                // A constructor has no address to bind, so a lambda wraps it. Its parameter types
                // are also what the script's arguments are converted to.
                return Keyframe(time, value, inTangent, outTangent);
            },
            defaults(0.f, 0.f, 0.f, 0.f))
        .field("time", &Keyframe::time)
        .field("value", &Keyframe::value)
        .field("inTangent", &Keyframe::inTangent)
        .field("outTangent", &Keyframe::outTangent);
    // A screen rectangle in pixels.
    r.beginValue<Rect>("Rect")
        .staticFunction(
            "New",
            [](float x, float y, float w, float h) {
                return Rect{x, y, w, h};
            },
            defaults(0.f, 0.f, 0.f, 0.f))
        .field("x", &Rect::x)
        .field("y", &Rect::y)
        .field("width", &Rect::width)
        .field("height", &Rect::height);

    // Both pairs of overloads differ by argument count: New() or New(keys), AddKey(key) or
    // AddKey(time, value). The AddKey lambdas take the curve by reference, so they change the copy
    // that the script holds; engine code that was given the curve earlier by value does not see
    // the new key.
    r.beginValue<AnimationCurve>("AnimationCurve")
        .staticFunction("New", [] { return AnimationCurve(); })
        .staticFunction("New", [](std::vector<Keyframe> keys) { return AnimationCurve(std::move(keys)); })
        .property("keys", &AnimationCurve::keys, &AnimationCurve::setKeys)
        .property("length", &AnimationCurve::length)
        .method("AddKey", [](AnimationCurve& c, const Keyframe& key) { return c.AddKey(key); })
        .method("AddKey", [](AnimationCurve& c, float time, float value) { return c.AddKey(time, value); })
        .method("Evaluate", &AnimationCurve::Evaluate);

    // Phases reach scripts as integers, so `touch.phase == TouchPhase.Began` is a plain number
    // comparison.
    r.enumeration<TouchPhase>("TouchPhase", {{"Began", TouchPhase::Began},
                                             {"Moved", TouchPhase::Moved},
                                             {"Stationary", TouchPhase::Stationary},
                                             {"Ended", TouchPhase::Ended},
                                             {"Canceled", TouchPhase::Canceled}});
    // A snapshot by value. The fields are writable, but a script that writes one changes its own
    // copy and not the input state.
    r.beginValue<Touch>("Touch")
        .field("fingerId", &Touch::fingerId)
        .field("position", &Touch::position)
        .field("deltaPosition", &Touch::deltaPosition)
        .field("phase", &Touch::phase)
        .field("tapCount", &Touch::tapCount);

    // The engine classes below name this as their base, directly or through another class, and get
    // `name` and GetInstanceID from it. Only `world` has a default in the second Instantiate, so
    // the counts never clash: one argument makes a plain copy, two or three take a parent. With
    // two, `world` is false, the opposite of the default in Transform's SetParent.
    r.beginClass<Object>("Object")
        .property("name", &Object::name, &Object::setName)
        .method("GetInstanceID", &Object::GetInstanceID)
        .staticFunction("Destroy", &Object::Destroy, defaults(0.f))
        .staticFunction("DestroyImmediate", [](Object* o) { Object::DestroyImmediate(o); })
        .staticFunction("DontDestroyOnLoad", &Object::DontDestroyOnLoad)
        .staticFunction("Instantiate", [](Object* o) { return Object::Instantiate(o); })
        .staticFunction(
            "Instantiate",
            [](Object* o, Transform* parent, bool world) { return Object::Instantiate(o, parent, world); },
            defaults(false));

    // `activeSelf` has no setter; scripts change it through SetActive. The component methods take
    // a ComponentTypeArg, so go:GetComponent(Transform) and go:GetComponent("Transform") come to
    // the same lookup. The default name is wrapped in std::string to match the parameter's type.
    r.beginClass<GameObject, Object>("GameObject")
        .staticFunction(
            "New", [](std::string name) { return GameObject::Create(std::move(name)); },
            defaults(std::string(GameObject::kDefaultName)))
        .staticFunction("Find", &GameObject::Find)
        .staticFunction("FindWithTag", &GameObject::FindWithTag)
        .property("transform", &GameObject::transform)
        .property("tag", &GameObject::tag, &GameObject::setTag)
        .property("layer", &GameObject::layer, &GameObject::setLayer)
        .property("activeSelf", &GameObject::activeSelf)
        .property("activeInHierarchy", &GameObject::activeInHierarchy)
        .method("SetActive", &GameObject::SetActive)
        .method("CompareTag", &GameObject::CompareTag)
        .method(
            "GetComponent",
            [](GameObject* go, ComponentTypeArg t) { return t.type ? go->GetComponent(*t.type) : nullptr; })
        .method("GetComponents",
                [](GameObject* go, ComponentTypeArg t) {
                    // An unknown type gives an empty list instead of nil, so a loop over the
                    // result simply does nothing. The vector's type is spelled out because both
                    // branches must agree on it.
                    return t.type ? go->GetComponents(*t.type) : std::vector<Component*>{};
                })
        .method(
            "GetComponentInChildren",
            [](GameObject* go, ComponentTypeArg t, bool includeInactive) {
                // An unknown type is nil here too, and the flag is false when a script leaves it
                // out.
                return t.type ? go->GetComponentInChildren(*t.type, includeInactive) : nullptr;
            },
            defaults(false))
        .method("AddComponent", [](GameObject* go, ComponentTypeArg t) {
            // A misspelled name adds nothing and returns nil, so the mistake shows at the first
            // use of the result and not at this call.
            return t.type ? go->AddComponent(*t.type) : nullptr;
        });

    // Members here are inherited by Behaviour, Transform and ParticleSystem and by the classes
    // derived from them.
    r.beginClass<Component, Object>("Component")
        .property("gameObject", &Component::gameObject)
        .property("transform", &Component::transform)
        .method("GetComponent", [](Component* c, ComponentTypeArg t) {
            // Looks on the owning object, so c:GetComponent(t) finds the same component as
            // c.gameObject:GetComponent(t).
            return t.type ? c->gameObject()->GetComponent(*t.type) : nullptr;
        });

    // `enabled` starts at this level: Camera and UIPanelComponent have it, while Transform and
    // ParticleSystem derive from Component directly and do not.
    r.beginClass<Behaviour, Component>("Behaviour")
        .property("enabled", &Behaviour::enabled, &Behaviour::setEnabled)
        .property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);

    // Positions, rotations and scales pass by value, so `t.position.x = 5` changes a temporary
    // copy; a script must read the vector, change it and assign it back. A property setter takes
    // one value, so the one for `parent` fixes the second argument at true, and `t.parent = p`
    // does the same as t:SetParent(p). Indices go to the engine unchanged, without a shift to
    // Lua's counting from one.
    r.beginClass<Transform, Component>("Transform")
        .property("position", &Transform::position, &Transform::setPosition)
        .property("localPosition", &Transform::localPosition, &Transform::setLocalPosition)
        .property("localScale", &Transform::localScale, &Transform::setLocalScale)
        .property("rotation", &Transform::rotation, &Transform::setRotation)
        .property("localRotation", &Transform::localRotation, &Transform::setLocalRotation)
        .property("lossyScale", &Transform::lossyScale)
        .property("eulerAngles", &Transform::eulerAngles, &Transform::setEulerAngles)
        .property("localEulerAngles", &Transform::localEulerAngles, &Transform::setLocalEulerAngles)
        .property("parent", &Transform::parent, [](Transform* t, Transform* p) { t->SetParent(p, true); })
        .property("root", &Transform::root)
        .property("childCount", &Transform::childCount)
        .method("SetParent", &Transform::SetParent, defaults(true))
        .method("GetChild", &Transform::GetChild)
        .method("Find", &Transform::Find)
        .method("IsChildOf", &Transform::IsChildOf)
        .method("GetSiblingIndex", &Transform::GetSiblingIndex)
        .method("SetSiblingIndex", &Transform::SetSiblingIndex)
        .method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .method("TransformPoint", &Transform::TransformPoint)
        .method("InverseTransformPoint", &Transform::InverseTransformPoint);

    // The sizes are data members, bound as properties with a getter alone; `field` would have let
    // scripts write them.
    r.beginClass<Texture, Object>("Texture")
        .property("width", [](const Texture& t) { return t.width; })
        .property("height", [](const Texture& t) { return t.height; });
    // Adds no members, but the declaration gives the type a global table and the link to Texture
    // through which it gets `width` and `height`.
    r.beginClass<Texture2D, Texture>("Texture2D");
    r.enumeration<RenderTextureFormat>("RenderTextureFormat", {{"ARGB32", RenderTextureFormat::ARGB32},
                                                               {"Depth", RenderTextureFormat::Depth},
                                                               {"Default", RenderTextureFormat::Default}});
    // `depth` and `format` are read-only, and `format` compares with the RenderTextureFormat
    // integers above. The size comes from Texture.
    r.beginClass<RenderTexture, Texture>("RenderTexture")
        .property("depth", &RenderTexture::depth)
        .property("format", &RenderTexture::format)
        .method("Create", &RenderTexture::Create)
        .method("Release", &RenderTexture::Release)
        .method("IsCreated", &RenderTexture::IsCreated);

    r.beginClass<Camera, Behaviour>("Camera").property("targetTexture", &Camera::targetTexture,
                                                       &Camera::setTargetTexture);

    // What the resource layer hands out: bundles, text assets, sprites, shaders, particle systems,
    // and scenes by handle (an unloaded scene is no longer valid).
    r.beginClass<AssetBundle, Object>("AssetBundle")
        .property("isStreamedSceneAssetBundle", &AssetBundle::isStreamedSceneAssetBundle)
        .method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
        .method("GetAllScenePaths", &AssetBundle::GetAllScenePaths)
        .method("Contains", &AssetBundle::Contains);
    r.beginClass<TextAsset, Object>("TextAsset").property("text", &TextAsset::text);
    r.beginClass<Sprite, Object>("Sprite").property("texture", &Sprite::texture);
    // Has no members of its own; what scripts can use is inherited from Object, such as `name`.
    r.beginClass<Shader, Object>("Shader");
    // The sprite members live on the nested textureSheetAnimation, which is not bound itself, so
    // these lambdas lift them onto the system. The index passes through unchanged.
    r.beginClass<ParticleSystem, Component>("ParticleSystem")
        .property("spriteCount",
                  [](const ParticleSystem& p) { return p.textureSheetAnimation.spriteCount(); })
        .method("GetSprite",
                [](const ParticleSystem& p, int i) { return p.textureSheetAnimation.GetSprite(i); });
    // The script name is Scene although the C++ type is SceneRef. Scripts hold copies of the
    // handle, so one kept in a variable should be tested with IsValid before its other members are
    // relied on.
    r.beginValue<SceneRef>("Scene")
        .property("name", [](const SceneRef& s) { return s.name(); })
        .property("buildIndex", &SceneRef::buildIndex)
        .property("isLoaded", &SceneRef::isLoaded)
        .property("handle", &SceneRef::handle)
        .method("IsValid", &SceneRef::IsValid);

    // The interface toolkit's objects are owned by their parents; scripts keep a share of the ones
    // they read, which outlive a disposed panel as disposed objects.
    r.beginClass<ui::GComponent>("GComponent")
        .constructor<>()
        .field("name", &ui::GComponent::name)
        .field("x", &ui::GComponent::x)
        .field("y", &ui::GComponent::y)
        .field("width", &ui::GComponent::width)
        .field("height", &ui::GComponent::height)
        .field("pivotX", &ui::GComponent::pivotX)
        .field("pivotY", &ui::GComponent::pivotY)
        .field("pivotAsAnchor", &ui::GComponent::pivotAsAnchor)
        .field("rotation", &ui::GComponent::rotation)
        .field("visible", &ui::GComponent::visible)
        .property("parent", &ui::GComponent::parent)
        .property("numChildren", &ui::GComponent::numChildren)
        .property("isDisposed", &ui::GComponent::isDisposed)
        .method("GetChildAt",
                [](const ui::GComponent& g, int index) { return g.ChildHandle(g.GetChildAt(index)); })
        .method("GetChild", [](const ui::GComponent& g,
                               const std::string& childName) { return g.ChildHandle(g.GetChild(childName)); })
        .method("LocalToGlobal", &ui::GComponent::LocalToGlobal);
    // A graph shows what a video or a camera renders; the texture it shows is nil when none is.
    r.beginClass<ui::GGraph, ui::GComponent>("GGraph")
        .constructor<>()  // scripts make their own graphs
        .property("texture", &ui::GGraph::texture);
    // Toolkit events: scripts add Lua functions that get the event's context.
    r.beginValue<ui::EventContext>("EventContext")
        .field("type", &ui::EventContext::type)
        .field("data", &ui::EventContext::data)
        .field("touchId", &ui::EventContext::touchId)
        .field("x", &ui::EventContext::x)
        .field("y", &ui::EventContext::y);
    // Bound by reference, so Add, Remove and Clear work on the listener itself and not on a copy.
    // Call without an argument sends 0 as the data.
    r.beginClass<ui::EventListener>("EventListener")
        .property("type", &ui::EventListener::type)
        .property("isEmpty", &ui::EventListener::isEmpty)
        .method("Add",
                [](ui::EventListener& l, std::function<void(ui::EventContext)> fn) {
                    // Adapts the script's function to the toolkit's handler type. The function
                    // takes the context by value, so a script gets a copy, and fields it changes
                    // do not reach the toolkit or later handlers. Moving fn into the lambda makes
                    // the stored handler its owner, which keeps it callable after this call has
                    // returned.
                    return l.Add([fn = std::move(fn)](ui::EventContext& c) {
                        // Calling an empty std::function throws std::bad_function_call; with this
                        // test such a handler does nothing.
                        if (fn) fn(c);
                    });
                })
        .method("Remove", &ui::EventListener::Remove)
        .method("Clear", &ui::EventListener::Clear)
        .method("Call", [](ui::EventListener& l, double data) { l.Call(data); }, defaults(0.0));
    // New() makes a shared object, since the class is not declared as a value. `texture` is read
    // through a lambda to keep it read-only, while the scales and the color are plain writable
    // members.
    r.beginClass<ui::GLoader, ui::GComponent>("GLoader")
        .constructor<>()
        .field("scaleX", &ui::GLoader::scaleX)
        .field("scaleY", &ui::GLoader::scaleY)
        .field("color", &ui::GLoader::color)
        .property("texture", [](const ui::GLoader& g) { return g.texture; });
    // An image: its picture is drawn on its own scene object (nil once disposed) with its material.
    r.beginClass<ui::GImage, ui::GComponent>("GImage")
        .constructor<>()
        .property("gameObject", &ui::GImage::gameObject)
        .property("material", &ui::GImage::material, &ui::GImage::setMaterial);
    // A script's own wrapper of a texture has nothing to give back when it goes.
    r.beginClass<ui::NTexture>("NTexture")
        .constructor<Texture*>()
        .property("nativeTexture", &ui::NTexture::nativeTexture)
        .property("width", &ui::NTexture::width)
        .property("height", &ui::NTexture::height)
        .property("isDisposed", &ui::NTexture::isDisposed);
    // `url` is bound as a data member, so assigning it just stores the string; no setter runs at
    // that moment.
    r.beginClass<ui::GLoader3D, ui::GComponent>("GLoader3D")
        .constructor<>()
        .field("url", &ui::GLoader3D::url);
    // Has no constructor, unlike the loaders above, so scripts cannot make a holder with New. Both
    // members are read-only.
    r.beginClass<ui::UI3DHolder, ui::GComponent>("UI3DHolder")
        .property("wrapTarget", &ui::UI3DHolder::wrapTarget)
        .property("clonedMaterialCount", &ui::UI3DHolder::clonedMaterialCount);
    // A panel on a scene object: AddComponent(UIPanelComponent); its root is nil once disposed.
    r.beginClass<ui::UIPanelComponent, Behaviour>("UIPanelComponent")
        .property("root", [](const ui::UIPanelComponent& p) {
            // The raw root is tested first, and rootHandle then supplies the share that a script
            // may keep. The empty pointer carries its type because both branches must yield the
            // same shared_ptr.
            return p.root() ? p.rootHandle() : std::shared_ptr<ui::GComponent>();
        });
}

}  // namespace detail
}  // namespace engine::lua
