#include "engine/assets/ComponentFields.h"

#include <map>
#include <mutex>

#include <cmath>
#include <stdexcept>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Assets.h"
#include "engine/render/Material.h"

namespace engine {

namespace {
struct Registry {
    std::mutex mutex;
    std::map<std::string, ComponentFieldLoader> loaders;
};

void loadRendererMaterials(Component& c, const nlohmann::json& fields, const AssetResolver& resolve) {
    auto& renderer = static_cast<Renderer&>(c);
    auto it = fields.find("materials");
    if (it == fields.end() || !it->is_array()) return;
    std::vector<Material*> materials;
    for (const auto& m : *it)
        materials.push_back(dynamic_cast<Material*>(ComponentFields::Reference(m, resolve)));
    renderer.setSharedMaterials(materials);
}

// {"wrapMode": int, "clips": [{"name", "length", "wrapMode"}]}
void loadAnimationClips(Component& c, const nlohmann::json& fields, const AssetResolver&) {
    auto& anim = static_cast<Animation&>(c);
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
        if (!std::isfinite(length) || length < 0) throw std::runtime_error("clips: bad length");
        anim.AddClip(clip.value("name", std::string()), length).clipWrapMode = wrap(clip);
    }
}

// {"speed", "controller": {controller description} or {"$asset": text asset holding one}}
void loadAnimatorController(Component& c, const nlohmann::json& fields, const AssetResolver& resolve) {
    auto& animator = static_cast<Animator&>(c);
    animator.speed = fields.value("speed", 1.0f);
    if (auto it = fields.find("controller"); it != fields.end() && !it->is_null()) {
        if (it->contains("$asset")) {
            auto* text = dynamic_cast<TextAsset*>(ComponentFields::Reference(*it, resolve));
            if (!text) throw std::runtime_error("controller: no such text asset");
            auto controller = AnimatorController::FromJson(nlohmann::json::parse(text->text()));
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
        r.loaders[ComponentType::of<MeshRenderer>().fullName] = loadRendererMaterials;
        r.loaders[ComponentType::of<SkinnedMeshRenderer>().fullName] = loadRendererMaterials;
        r.loaders[ComponentType::of<Animation>().fullName] = loadAnimationClips;
        r.loaders[ComponentType::of<Animator>().fullName] = loadAnimatorController;
        return true;
    }();
    (void)builtins;
    return r;
}
}  // namespace

void ComponentFields::Register(const std::string& fullTypeName, ComponentFieldLoader loader) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.loaders[fullTypeName] = std::move(loader);
}

const ComponentFieldLoader* ComponentFields::Find(const std::string& fullTypeName) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.loaders.find(fullTypeName);
    return it == r.loaders.end() ? nullptr : &it->second;
}

Object* ComponentFields::Reference(const nlohmann::json& value, const AssetResolver& resolve) {
    if (!value.is_object()) return nullptr;
    auto it = value.find("$asset");
    if (it == value.end() || !it->is_string() || !resolve) return nullptr;
    return resolve(it->get<std::string>());
}

}  // namespace engine
