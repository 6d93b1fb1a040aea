/*
 * Changes the materials of a renderer by one of two routes, picked by a dynamic_cast on its type.
 * For a skinned mesh renderer the extra material is kept in an AdditionalMaterials component on
 * its game object, and the renderer's own slots stay untouched; for other renderers the slot list
 * is read, edited and set again. Adding and removing test the type the same way, so a material is
 * looked for where it was put.
 */
#include "client/resources/MaterialHelper.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"

namespace ROZazuvi {

namespace {
engine::Material* cloneOf(engine::Material* material) {
    return dynamic_cast<engine::Material*>(engine::Object::Instantiate(material));
}
}  // namespace

engine::Material* MaterialHelper::AddMaterial(engine::Renderer* renderer, engine::Material* material,
                                              bool bClone) {
    if (engine::isNull(renderer) || engine::isNull(material)) return nullptr;
    if (dynamic_cast<engine::SkinnedMeshRenderer*>(renderer)) {
        engine::Material* added = bClone ? cloneOf(material) : material;
        engine::GameObject* go = renderer->gameObject();
        auto* extra = go->GetComponent<engine::AdditionalMaterials>();
        if (!extra) extra = engine::AdditionalMaterials::AddTo(go);
        extra->AddMaterial(added);
        return added;
    }
    std::vector<engine::Material*> list = renderer->sharedMaterials();
    engine::Material* last = material;
    if (bClone) {
        last = cloneOf(material);
        last->enableInstancing = false;
    }
    // The list is a local copy, so the new slot takes effect only through setMaterials.
    list.push_back(last);
    renderer->setMaterials(list);
    return last;
}

void MaterialHelper::RemoveMaterial(engine::Renderer* renderer, engine::Material* material) {
    if (engine::isNull(renderer)) return;
    if (dynamic_cast<engine::SkinnedMeshRenderer*>(renderer)) {
        if (auto* extra = renderer->gameObject()->GetComponent<engine::AdditionalMaterials>())
            extra->RemoveMaterial(material);
        return;
    }
    std::vector<engine::Material*> list = renderer->sharedMaterials();
    // Matches by pointer: after adding with bClone, pass the clone that AddMaterial returned,
    // since the source material is not found here.
    auto it = std::find(list.begin(), list.end(), material);
    if (it == list.end()) return;
    list.erase(it);
    renderer->setMaterials(list);
}

void MaterialHelper::SetMainTexture(engine::Renderer* renderer, engine::Texture* texture) {
    if (engine::isNull(renderer)) return;
    if (engine::Material* shared = renderer->sharedMaterial()) shared->SetTexture("_MainTex", texture);
}

}  // namespace ROZazuvi
