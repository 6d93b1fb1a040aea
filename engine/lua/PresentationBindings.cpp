// Engine types that presentation components work with, as scripts see them: renderers with their
// drawing order, sprites and atlases, particle systems, clip and skeletal animation; and authored
// fields for components that scripts build at run time.
#include <lua.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Skeleton.h"
#include "engine/assets/ComponentFields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/lua/Bind.h"
#include "engine/lua/ComponentTypeArg.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprites.h"
#include "engine/video/VideoPlayer.h"

namespace {

using namespace engine;
using nlohmann::json;

constexpr int kMaxFieldDepth = 32;

// A Lua value as the JSON of authored fields; engine objects become {"$asset": "#<index>"} with the
// object kept in `objects`. Tables with keys 1..n are lists, others records with text keys.
json toFields(lua_State* L, int idx, std::vector<Object*>& objects, int depth) {
    idx = lua_absindex(L, idx);
    switch (lua_type(L, idx)) {
        case LUA_TNIL:
            return nullptr;
        case LUA_TBOOLEAN:
            return lua_toboolean(L, idx) != 0;
        case LUA_TNUMBER:
            if (lua_isinteger(L, idx)) return static_cast<long long>(lua_tointeger(L, idx));
            return static_cast<double>(lua_tonumber(L, idx));
        case LUA_TSTRING: {
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return std::string(s, n);
        }
        case LUA_TUSERDATA: {
            if (!lua::Stack<Object*>::is(L, idx, false)) break;
            Object* o = lua::Stack<Object*>::get(L, idx);
            if (!o) return nullptr;
            objects.push_back(o);
            return json{{"$asset", "#" + std::to_string(objects.size() - 1)}};
        }
        case LUA_TTABLE: {
            if (depth >= kMaxFieldDepth) throw std::invalid_argument("fields nest too deep");
            if (!lua_checkstack(L, 4)) throw std::runtime_error("Lua stack overflow");
            lua_Integer length = static_cast<lua_Integer>(lua_rawlen(L, idx));
            lua_Integer keys = 0;
            bool sequence = true;
            lua_pushnil(L);
            while (lua_next(L, idx)) {
                ++keys;
                if (!lua_isinteger(L, -2) || lua_tointeger(L, -2) < 1 || lua_tointeger(L, -2) > length)
                    sequence = false;
                lua_pop(L, 1);
            }
            if (sequence && keys == length) {
                json list = json::array();
                for (lua_Integer i = 1; i <= length; ++i) {
                    lua_rawgeti(L, idx, i);
                    list.push_back(toFields(L, -1, objects, depth + 1));
                    lua_pop(L, 1);
                }
                return list;
            }
            json record = json::object();
            lua_pushnil(L);
            while (lua_next(L, idx)) {
                if (lua_type(L, -2) != LUA_TSTRING) {
                    lua_pop(L, 2);
                    throw std::invalid_argument("field names must be texts");
                }
                std::string key = lua_tostring(L, -2);
                record[key] = toFields(L, -1, objects, depth + 1);
                lua_pop(L, 1);
            }
            return record;
        }
        default:
            break;
    }
    throw std::invalid_argument(std::string("a field cannot hold a ") + luaL_typename(L, idx));
}

// go:AddComponent(type, fields): the component with its authored fields, as a prefab would bring it.
// A field that does not load is logged; the component stays. On an active object the component wakes
// before its fields arrive (as when a script sets them after AddComponent); objects built inactive
// and then switched on give their components the fields first, as prefabs do.
int addComponentWithFields(lua_State* L) {
    GameObject* go = lua::Stack<GameObject*>::get(L, 1);
    if (!go) throw std::invalid_argument("AddComponent: the object is destroyed");
    lua::ComponentTypeArg type = lua::Stack<lua::ComponentTypeArg>::get(L, 2);
    if (!lua_istable(L, 3)) lua::detail::typeError(L, 3, "table");
    std::vector<Object*> objects;
    json fields = toFields(L, 3, objects, 0);
    Component* c = type.type ? go->AddComponent(*type.type) : nullptr;
    if (c) {
        if (const ComponentFieldLoader* loader = ComponentFields::Find(type.type->fullName)) {
            std::vector<Ref<Object>> held(objects.begin(), objects.end());
            AssetResolver resolve = [&held](const std::string& name) -> Object* {
                if (name.size() < 2 || name[0] != '#') return nullptr;
                std::size_t i = std::stoul(name.substr(1));
                return i < held.size() ? held[i].get() : nullptr;
            };
            try {
                (*loader)(*c, fields, resolve);
            } catch (const std::exception& e) {
                Debug::LogError("fields of \"" + type.type->fullName + "\" on \"" + go->name() +
                                "\": " + e.what());
            }
        }
    }
    lua::Stack<Component*>::push(L, c);
    return 1;
}

}  // namespace

FISH_LUA_BINDINGS(EnginePresentation) {
    r.extend<GameObject>().rawMethod("AddComponent", &addComponentWithFields, 2, 2);

    r.beginClass<Renderer, Component>("Renderer")
        .property(
            "sortingOrder", [](const Renderer& x) { return x.sortingOrder; },
            [](Renderer& x, int v) { x.sortingOrder = v; })
        .property("sharedMaterial", &Renderer::sharedMaterial)
        .property("material", &Renderer::material, &Renderer::setMaterial);
    r.beginClass<MeshRenderer, Renderer>("MeshRenderer");
    r.beginClass<SkinnedMeshRenderer, Renderer>("SkinnedMeshRenderer");
    r.beginClass<ParticleSystemRenderer, Renderer>("ParticleSystemRenderer");
    r.beginClass<SpriteRenderer, Renderer>("SpriteRenderer")
        .property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::setSprite);

    r.beginClass<Sprite, Object>("Sprite");
    r.beginClass<SpriteAtlas, Object>("SpriteAtlas")
        .staticFunction("New", [](std::string name) { return SpriteAtlas::Create(std::move(name)); })
        .property("spriteCount", &SpriteAtlas::spriteCount)
        .method("GetSprite", &SpriteAtlas::GetSprite)
        .method("AddSprite", [](SpriteAtlas& a, const std::string& name) { return a.AddSprite(name); });

    r.beginClass<ParticleSystem, Component>("ParticleSystem")
        .method("Play", &ParticleSystem::Play, lua::defaults(true))
        .method("Stop", &ParticleSystem::Stop, lua::defaults(true))
        .property("isPlaying", &ParticleSystem::isPlaying)
        .property("playCount", &ParticleSystem::playCount);

    r.enumeration<WrapMode>("WrapMode", {{"Default", WrapMode::Default},
                                         {"Once", WrapMode::Once},
                                         {"Loop", WrapMode::Loop},
                                         {"PingPong", WrapMode::PingPong},
                                         {"ClampForever", WrapMode::ClampForever}});
    r.beginClass<Animation, Behaviour>("Animation")
        .field("wrapMode", &Animation::wrapMode)
        .method(
            "AddClip",
            [](Animation& a, std::string name, float length, WrapMode mode) {
                a.AddClip(std::move(name), length, mode);
            },
            lua::defaults(WrapMode::Default))
        .method("GetClipCount", &Animation::GetClipCount)
        .method("Play", [](Animation& a, const std::string& name) { return a.Play(name); })
        .method(
            "CrossFade",
            [](Animation& a, const std::string& name, float fade) { return a.CrossFade(name, fade); },
            lua::defaults(0.3f))
        .method("Stop", &Animation::Stop)
        .method("IsPlaying", [](const Animation& a, const std::string& name) { return a.IsPlaying(name); })
        // Absent (nil) for a clip the component lacks.
        .method("GetTime", [](Animation& a, const std::string& name) -> std::optional<float> {
            if (auto* s = a.GetState(name)) return s->time;
            return std::nullopt;
        });

    r.beginValue<AnimatorStateInfo>("AnimatorStateInfo")
        .property("name", [](const AnimatorStateInfo& i) { return i.name; })
        .property("time", [](const AnimatorStateInfo& i) { return i.time; })
        .property("length", [](const AnimatorStateInfo& i) { return i.length; })
        .property("normalizedTime", &AnimatorStateInfo::normalizedTime)
        .method("IsName", [](const AnimatorStateInfo& i, const std::string& n) { return i.IsName(n); });
    // Authored as AddComponent(Animator, {speed = 1, controller = {layers = {...}, parameters = {...}}}).
    r.beginClass<Animator, Behaviour>("Animator")
        .field("speed", &Animator::speed)
        .property("layerCount", &Animator::layerCount)
        .method(
            "Play",
            [](Animator& a, const std::string& state, int layer, float normalizedTime) {
                return a.Play(state, layer, normalizedTime);
            },
            lua::defaults(-1, Animator::kStart))
        .method(
            "CrossFade",
            [](Animator& a, const std::string& state, float duration, int layer, float normalizedTime) {
                return a.CrossFade(state, duration, layer, normalizedTime);
            },
            lua::defaults(-1, Animator::kStart))
        .method("Stop", &Animator::Stop, lua::defaults(-1))
        .method("SetTrigger", [](Animator& a, const std::string& n) { a.SetTrigger(n); })
        .method("ResetTrigger", [](Animator& a, const std::string& n) { a.ResetTrigger(n); })
        .method("SetFloat", [](Animator& a, const std::string& n, float v) { a.SetFloat(n, v); })
        .method("GetFloat", [](const Animator& a, const std::string& n) { return a.GetFloat(n); })
        .method("SetInteger", [](Animator& a, const std::string& n, int v) { a.SetInteger(n, v); })
        .method("GetInteger", [](const Animator& a, const std::string& n) { return a.GetInteger(n); })
        .method("SetBool", [](Animator& a, const std::string& n, bool v) { a.SetBool(n, v); })
        .method("GetBool", [](const Animator& a, const std::string& n) { return a.GetBool(n); })
        .method("GetCurrentAnimatorStateInfo", &Animator::GetCurrentAnimatorStateInfo)
        .method("IsInTransition", &Animator::IsInTransition);

    // What a script may watch of a video player: where it is and whether it runs.
    r.beginClass<VideoPlayer, Behaviour>("VideoPlayer")
        .property("time", [](const VideoPlayer& p) { return p.time(); })
        .property("frame", [](const VideoPlayer& p) { return p.frame(); })
        .property("isPrepared", [](const VideoPlayer& p) { return p.isPrepared(); })
        .property("isPlaying", [](const VideoPlayer& p) { return p.isPlaying(); })
        .property("playbackSpeed", [](const VideoPlayer& p) { return p.playbackSpeed(); });

    r.beginClass<SkeletonAnimation, Behaviour>("SkeletonAnimation")
        .method("AddAnimation",
                [](SkeletonAnimation& s, std::string name, float duration) {
                    s.skeletonData.AddAnimation(std::move(name), duration);
                })
        // The animation track 0 (or the given track) plays, or nil.
        .method(
            "GetCurrent",
            [](SkeletonAnimation& s, int track) -> std::optional<std::string> {
                auto* st = s.AnimationState();
                auto* e = st ? st->GetCurrent(track) : nullptr;
                if (!e) return std::nullopt;
                return e->animation;
            },
            lua::defaults(0));
}
