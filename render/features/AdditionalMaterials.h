#pragma once
// Extra materials layered over a skinned mesh renderer: on a one-sub-mesh mesh as additional
// material slots of the renderer, on a mesh of several sub-meshes through a command buffer the
// command-buffer feature of type 1 replays over the model.
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/CommandBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

struct MaterialSubmeshInfo {
    engine::Ref<engine::Material> material;
    int submesh = 0;
};

// The engine's list (`materials()`) keeps what was added and removed through the interface;
// `Materials` is what is drawn.
class AdditionalMaterials : public engine::AdditionalMaterials {
public:
    AdditionalMaterials() = default;
    AdditionalMaterials(const AdditionalMaterials& other);
    ENGINE_CLONEABLE(AdditionalMaterials)

    std::vector<engine::Ref<engine::Material>> Materials;
    std::optional<std::vector<MaterialSubmeshInfo>> SingleSubmeshMaterials;

    void AddMaterial(engine::Material* material) override;
    // Kept only once the component has started; a sub-mesh out of range is ignored.
    void AddMaterial(engine::Material* material, int submesh);
    void RemoveMaterial(engine::Material* material) override;

    engine::SkinnedMeshRenderer* renderer() const { return mRenderer.get(); }
    const engine::CommandBuffer* commandBuffer() const { return _CmdBuffer.get(); }

    // Makes this class what the engine's AdditionalMaterials::AddTo adds.
    static void RegisterAsMaker();

protected:
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    static constexpr int kType = 1;
    void refill();
    void applyToRenderer();
    int subMeshCount() const;
    std::vector<engine::Material*> materialList() const;
    engine::Ref<engine::SkinnedMeshRenderer> mRenderer;
    bool started_ = false;
    std::unique_ptr<engine::CommandBuffer> _CmdBuffer;
};

// A mask texture set in the scene for hit effects; nothing here reads it.
class OnHitMaskTex : public engine::Behaviour {
public:
    ENGINE_CLONEABLE(OnHitMaskTex)
    engine::Ref<engine::Texture2D> maskTex;
};
