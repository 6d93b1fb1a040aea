#include "engine/assets/ComponentFields.h"

#include <map>
#include <mutex>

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

Registry& registry() {
    static Registry r;
    // The engine's own components with authored fields.
    static const bool builtins = [] {
        r.loaders[ComponentType::of<MeshRenderer>().fullName] = loadRendererMaterials;
        r.loaders[ComponentType::of<SkinnedMeshRenderer>().fullName] = loadRendererMaterials;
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
