/*
 * Turns the authored JSON fields of a component into calls on that component. A mutex-guarded map
 * leads from a full type name to a loader; registry() fills in the engine's own loaders on first
 * use, and Register adds or replaces entries. Find hands out a pointer to a loader, which then
 * runs without the registry lock. Loaders go through Reference and Timeline to turn {"$asset":
 * name} values into objects. An unresolved material becomes a null slot, whereas an unresolved
 * timeline or controller text asset throws.
 */
#include "engine/assets/ComponentFields.h"

#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/CameraFields.h"
#include "engine/render/Material.h"
#include "engine/timeline/Director.h"
#include "engine/timeline/TimelineJson.h"

namespace engine {

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, ComponentFieldLoader> loaders;
};

// The cast is unchecked; it holds because registry() files this loader under the two renderer
// types and nothing else.
void loadRendererMaterials(Component& c, const nlohmann::json& fields, const AssetResolver& resolve) {
    auto& renderer = static_cast<Renderer&>(c);
    auto it = fields.find("materials");
    if (it == fields.end() || !it->is_array()) return;
    std::vector<Material*> materials;
    // An entry that does not resolve to a Material is kept as null rather than skipped, so later
    // materials keep their index: [a, missing, b] still puts b at 2.
    for (const auto& m : *it)
        materials.push_back(dynamic_cast<Material*>(ComponentFields::Reference(m, resolve)));
    renderer.setSharedMaterials(materials);
}

// A director authored with its own timeline (a nested director under a control track, say) waits
// for whoever drives it unless "playOnAwake" says otherwise.
void loadDirector(Component& c, const nlohmann::json& fields, const AssetResolver& resolve) {
    auto& director = static_cast<PlayableDirector&>(c);
    director.playOnAwake = timeline_json::flag(fields, "playOnAwake", false);
    // The table's numbers are cast straight to DirectorWrapMode, so they must stay equal to the
    // enum's values: "Loop" becomes 1.
    director.setExtrapolationMode(static_cast<DirectorWrapMode>(
        timeline_json::choice(fields, "extrapolationMode", static_cast<int>(director.extrapolationMode()),
                              {{"Hold", 0}, {"Loop", 1}, {"None", 2}})));
    director.setTimeUpdateMode(static_cast<DirectorUpdateMode>(
        timeline_json::choice(fields, "timeUpdateMode", static_cast<int>(director.timeUpdateMode()),
                              {{"GameTime", 1}, {"UnscaledGameTime", 2}, {"Manual", 3}})));
    // A missing key leaves the playable asset alone, but a key that is present must resolve: even
    // an explicit null reaches Timeline() and throws.
    if (fields.contains("timeline"))
        director.setPlayableAsset(ComponentFields::Timeline(fields["timeline"], resolve));
}

// {"wrapMode": int, "clips": [{"name", "length", "wrapMode"}]}
void loadAnimationClips(Component& c, const nlohmann::json& fields, const AssetResolver&) {
    auto& anim = static_cast<Animation&>(c);
    // Compares the number with the known modes instead of casting it, so an unknown value throws
    // and never becomes an invalid enum. A missing "wrapMode" reads as 0.
    auto wrap = [](const nlohmann::json& owner) {
        const int m = owner.value("wrapMode", 0);
        for (WrapMode w :
             {WrapMode::Default, WrapMode::Once, WrapMode::Loop, WrapMode::PingPong, WrapMode::ClampForever})
            if (static_cast<int>(w) == m) return w;
        throw std::runtime_error("wrapMode: no such mode " + std::to_string(m));
    };
    anim.wrapMode = wrap(fields);
    auto it = fields.find("clips");
    if (it == fields.end()) return;
    if (!it->is_array() || it->size() > 1024) throw std::runtime_error("clips: not a list of at most 1024");
    for (const auto& clip : *it) {
        if (!clip.is_object()) throw std::runtime_error("clips: not an object");
        const float length = clip.value("length", 1.0f);
        // NaN, infinity and negative lengths are refused; a length of zero is accepted.
        if (!std::isfinite(length) || length < 0) throw std::runtime_error("clips: bad length");
        // The right side of an assignment is evaluated first, so a bad clip mode throws before the
        // clip is added. A clip without its own "wrapMode" gets mode 0, not the component's mode.
        anim.AddClip(clip.value("name", std::string()), length).clipWrapMode = wrap(clip);
    }
}

// {"speed", "controller": {controller description} or {"$asset": text asset holding one}}
void loadAnimatorController(Component& c, const nlohmann::json& fields, const AssetResolver& resolve) {
    auto& animator = static_cast<Animator&>(c);
    animator.speed = fields.value("speed", 1.0f);
    if (auto it = fields.find("controller"); it != fields.end() && !it->is_null()) {
        // An object with "$asset" points to a text asset to parse; any other non-null value is
        // taken as the controller description itself.
        if (it->contains("$asset")) {
            auto* text = dynamic_cast<TextAsset*>(ComponentFields::Reference(*it, resolve));
            if (!text) throw std::runtime_error("controller: no such text asset");
            auto controller = AnimatorController::FromJson(nlohmann::json::parse(text->text()));
            // A controller that names itself keeps that name; the text asset's name is just the
            // fallback.
            if (controller->name().empty()) controller->setName(text->name());
            animator.setRuntimeAnimatorController(std::move(controller));
        } else {
            animator.setRuntimeAnimatorController(AnimatorController::FromJson(*it));
        }
    }
    animator.ClearCalls();
}

Registry& registry() {
    static Registry r;
    // The engine's own components with authored fields.
    static const bool builtins = [] {
        // No lock is needed here: a static initializer runs once, and other threads calling
        // registry() wait for it to finish. Register and Find both come through registry(), so
        // these entries exist before either touches the map.
        r.loaders[ComponentType::of<MeshRenderer>().fullName] = loadRendererMaterials;
        r.loaders[ComponentType::of<SkinnedMeshRenderer>().fullName] = loadRendererMaterials;
        r.loaders[ComponentType::of<PlayableDirector>().fullName] = loadDirector;
        r.loaders[ComponentType::of<Animation>().fullName] = loadAnimationClips;
        r.loaders[ComponentType::of<Animator>().fullName] = loadAnimatorController;
        r.loaders[ComponentType::of<Camera>().fullName] = loadCameraFields;
        r.loaders[ComponentType::of<AdditionalCameraData>().fullName] = loadAdditionalCameraDataFields;
        return true;
    }();
    (void)builtins;
    return r;
}
}  // namespace

void ComponentFields::Register(const std::string& fullTypeName, ComponentFieldLoader loader) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Assignment replaces an existing entry, so registering a built-in type's name overrides the
    // engine's loader for it.
    r.loaders[fullTypeName] = std::move(loader);
}

const ComponentFieldLoader* ComponentFields::Find(const std::string& fullTypeName) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.loaders.find(fullTypeName);
    // The pointer outlives the lock because std::map nodes do not move on insertion and nothing
    // here erases one. Registering the same name again changes the function it points to.
    return it == r.loaders.end() ? nullptr : &it->second;
}

// A malformed value, an empty resolver and a name the resolver answers with null all give the same
// null, so callers that require an asset must check for it.
Object* ComponentFields::Reference(const nlohmann::json& value, const AssetResolver& resolve) {
    if (!value.is_object()) return nullptr;
    auto it = value.find("$asset");
    if (it == value.end() || !it->is_string() || !resolve) return nullptr;
    return resolve(it->get<std::string>());
}

Component* ComponentFields::ComponentReference(const nlohmann::json& value, const AssetResolver& resolve,
                                               const ComponentType& type, const char* key) {
    if (value.is_null()) return nullptr;
    Object* o = Reference(value, resolve);
    // A component of the wrong type is not searched further; it fails the GameObject cast below as
    // well and ends in the throw.
    if (auto* c = dynamic_cast<Component*>(o); c && type.isInstance(c)) return c;
    if (auto* go = dynamic_cast<GameObject*>(o))
        if (Component* c = go->GetComponent(type)) return c;
    throw std::runtime_error(std::string(key) + ": not a reference to a " + type.fullName);
}

std::shared_ptr<TimelineAsset> ComponentFields::Timeline(const nlohmann::json& value,
                                                         const AssetResolver& resolve) {
    // The cast gives null both for a failed reference and for an asset of another kind, so one
    // check covers the two.
    auto* source = dynamic_cast<TextAsset*>(Reference(value, resolve));
    if (!source) throw std::runtime_error("timeline: no such text asset");
    auto timeline = TimelineJson::Parse(source->text(), source->name());
    if (!timeline) throw std::runtime_error("timeline: not a valid timeline");
    return timeline;
}

}  // namespace engine
