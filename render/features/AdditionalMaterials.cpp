/*
 * Keeps a list of extra materials and pushes every change of it to one of two outputs, chosen once
 * in start() by the number of sub-meshes. From then on the presence of `_CmdBuffer` tells which
 * output is in use: with it a change re-records the buffer, without it the renderer's material
 * slots are replaced. Materials added before start() are only stored and are picked up there. The
 * shared registration list holds a bare pointer to the buffer, so the buffer must leave that list
 * before it is freed.
 */
#include "render/features/AdditionalMaterials.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "render/features/CustomCommandBuffer.h"

ENGINE_REGISTER_COMPONENT(AdditionalMaterials);
ENGINE_REGISTER_COMPONENT(OnHitMaskTex);

// A const at namespace scope is private to its file by default; this declaration makes the name
// visible to others.
extern const bool fish_additional_materials;
// The value itself means nothing: initialising it runs the registration during static
// initialisation.
const bool fish_additional_materials = [] {
    AdditionalMaterials::RegisterAsMaker();
    return true;
}();

// A copy starts unstarted, with no buffer of its own: it records its own when it starts.
AdditionalMaterials::AdditionalMaterials(const AdditionalMaterials& other)
    : engine::AdditionalMaterials(other),
      Materials(other.Materials),
      SingleSubmeshMaterials(other.SingleSubmeshMaterials) {}

void AdditionalMaterials::RegisterAsMaker() {
    engine::AdditionalMaterials::SetMaker([](engine::GameObject* go) -> engine::AdditionalMaterials* {
        return go->AddComponent<AdditionalMaterials>();
    });
}

// Gives 0 when there is no mesh, which start() treats like a single sub-mesh.
int AdditionalMaterials::subMeshCount() const {
    const engine::Mesh* mesh = engine::MeshOf(mRenderer.get());
    return mesh ? mesh->subMeshCount() : 0;
}

std::vector<engine::Material*> AdditionalMaterials::materialList() const {
    std::vector<engine::Material*> out;
    out.reserve(Materials.size());
    for (const auto& m : Materials) out.push_back(m.get());
    return out;
}

// Replaces the whole slot list, so `Materials` must by then include the renderer's own materials.
void AdditionalMaterials::applyToRenderer() {
    if (mRenderer) mRenderer->setMaterials(materialList());
}

void AdditionalMaterials::start() {
    mRenderer =
        engine::Ref<engine::SkinnedMeshRenderer>(gameObject()->GetComponent<engine::SkinnedMeshRenderer>());
    // Leaves `started_` false, so later additions are stored but nothing is drawn.
    if (!mRenderer) return;
    started_ = true;
    const int n = subMeshCount();
    if (n < 2) {
        std::vector<engine::Ref<engine::Material>> front;
        for (engine::Material* m : mRenderer->materials()) front.emplace_back(m);
        // The renderer's own materials go in front: with A on the renderer and X added, the list
        // becomes A, X, and applying it keeps A.
        Materials.insert(Materials.begin(), front.begin(), front.end());
        if (SingleSubmeshMaterials)
            for (const auto& info : *SingleSubmeshMaterials)
                if (info.submesh == 0) Materials.push_back(info.material);
        applyToRenderer();
        return;
    }
    _CmdBuffer = std::make_unique<engine::CommandBuffer>("AdditionalMaterials");
    std::vector<engine::Material*> shared = mRenderer->sharedMaterials();
    // Materials beyond the sub-mesh count move to the extra list. With 2 sub-meshes and A, B, C,
    // the renderer keeps A and B, and C is drawn over both sub-meshes.
    if (static_cast<int>(shared.size()) > n) {
        for (std::size_t i = static_cast<std::size_t>(n); i < shared.size(); ++i)
            Materials.emplace_back(shared[i]);
        shared.resize(static_cast<std::size_t>(n));
        mRenderer->setSharedMaterials(shared);
    }
    refill();
    // The layer is read at this moment; a later change of layer counts only after the component is
    // enabled again.
    CustomCommandBufferRendererFeature::AddCustomCommand(kType, 1 << (gameObject()->layer() & 31),
                                                         _CmdBuffer.get());
}

// Records everything anew into the same buffer object, so the registered pointer stays valid.
// Materials for all sub-meshes are recorded before those for a single one.
void AdditionalMaterials::refill() {
    if (!_CmdBuffer) return;
    _CmdBuffer->Clear();
    const int n = subMeshCount();
    for (const auto& m : Materials)
        for (int s = 0; s < n; ++s) _CmdBuffer->DrawRenderer(mRenderer.get(), m.get(), s, -1);
    if (SingleSubmeshMaterials)
        for (const auto& info : *SingleSubmeshMaterials)
            if (info.submesh < n)
                _CmdBuffer->DrawRenderer(mRenderer.get(), info.material.get(), info.submesh, -1);
}

void AdditionalMaterials::AddMaterial(engine::Material* material) {
    if (engine::isNull(material)) return;  // a missing material is ignored
    engine::AdditionalMaterials::AddMaterial(material);
    Materials.emplace_back(material);
    if (!started_) return;
    if (_CmdBuffer)
        refill();
    else
        applyToRenderer();
}

void AdditionalMaterials::AddMaterial(engine::Material* material, int submesh) {
    if (!started_ || engine::isNull(material)) return;
    const int n = subMeshCount();
    if (n == 1) {
        if (submesh != 0) return;
        Materials.emplace_back(material);
        applyToRenderer();
        return;
    }
    // A mesh without sub-meshes also ends here, since no index is below 0.
    if (submesh < 0 || submesh >= n || !_CmdBuffer) return;
    if (!SingleSubmeshMaterials) SingleSubmeshMaterials.emplace();
    SingleSubmeshMaterials->push_back({engine::Ref<engine::Material>(material), submesh});
    refill();
}

// Takes out the first match only, so a material added twice needs two removals.
void AdditionalMaterials::RemoveMaterial(engine::Material* material) {
    engine::AdditionalMaterials::RemoveMaterial(material);
    auto it = std::find_if(Materials.begin(), Materials.end(),
                           [&](const engine::Ref<engine::Material>& m) { return m.get() == material; });
    if (it != Materials.end()) Materials.erase(it);
    if (!started_) return;
    if (_CmdBuffer)
        refill();
    else
        applyToRenderer();
}

// Does nothing until start() has made a buffer; start() does the first registration itself.
void AdditionalMaterials::onEnable() {
    if (_CmdBuffer)
        CustomCommandBufferRendererFeature::AddCustomCommand(kType, 1 << (gameObject()->layer() & 31),
                                                             _CmdBuffer.get());
}

void AdditionalMaterials::onDisable() {
    if (_CmdBuffer) CustomCommandBufferRendererFeature::RemoveCustomCommand(kType, 0, _CmdBuffer.get());
}

// After onDisable() the registration is already gone and the removal finds nothing, which does no
// harm.
void AdditionalMaterials::onDestroy() {
    if (!_CmdBuffer) return;
    CustomCommandBufferRendererFeature::RemoveCustomCommand(kType, 0, _CmdBuffer.get());
    _CmdBuffer.reset();
}
