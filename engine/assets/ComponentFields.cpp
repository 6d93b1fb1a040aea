#include "engine/assets/ComponentFields.h"

#include <map>
#include <mutex>

#include <stdexcept>

#include "engine/assets/Assets.h"
#include "engine/render/Material.h"
#include "engine/timeline/Director.h"
#include "engine/timeline/TimelineJson.h"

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

// A director authored with its own timeline (a nested director under a control track, say) waits
// for whoever drives it unless "playOnAwake" says otherwise.
void loadDirector(Component& c, const nlohmann::json& fields, const AssetResolver& resolve) {
    auto& director = static_cast<PlayableDirector&>(c);
    director.playOnAwake = timeline_json::flag(fields, "playOnAwake", false);
    director.setExtrapolationMode(static_cast<DirectorWrapMode>(timeline_json::choice(
        fields, "extrapolationMode", static_cast<int>(director.extrapolationMode()),
        {{"Hold", 0}, {"Loop", 1}, {"None", 2}})));
    director.setTimeUpdateMode(static_cast<DirectorUpdateMode>(timeline_json::choice(
        fields, "timeUpdateMode", static_cast<int>(director.timeUpdateMode()),
        {{"GameTime", 1}, {"UnscaledGameTime", 2}, {"Manual", 3}})));
    if (fields.contains("timeline"))
        director.setPlayableAsset(ComponentFields::Timeline(fields["timeline"], resolve));
}

Registry& registry() {
    static Registry r;
    // The engine's own components with authored fields.
    static const bool builtins = [] {
        r.loaders[ComponentType::of<MeshRenderer>().fullName] = loadRendererMaterials;
        r.loaders[ComponentType::of<SkinnedMeshRenderer>().fullName] = loadRendererMaterials;
        r.loaders[ComponentType::of<PlayableDirector>().fullName] = loadDirector;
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

std::shared_ptr<TimelineAsset> ComponentFields::Timeline(const nlohmann::json& value,
                                                        const AssetResolver& resolve) {
    auto* source = dynamic_cast<TextAsset*>(Reference(value, resolve));
    if (!source) throw std::runtime_error("timeline: no such text asset");
    auto timeline = TimelineJson::Parse(source->text(), source->name());
    if (!timeline) throw std::runtime_error("timeline: not a valid timeline");
    return timeline;
}

}  // namespace engine
