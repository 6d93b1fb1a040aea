#pragma once
// Laser effects: a model's skinned meshes drawn once more with a laser material that lights up
// around a hit point ("_HitPos", world position with w 0), through the command-buffer list with
// type 0. LaserEffect draws one material over every active skinned mesh below its object;
// CustomLaserEffect a chosen material per renderer. A LaserEffect with a CustomLaserEffect beside
// it hands its hit point over and draws nothing itself.
#include <memory>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Material.h"

// The hit point as both components describe it.
struct LaserHitPoint {
    bool LocalHitPoint = true;
    engine::Vector3 HitPoint{0};
    engine::Ref<engine::Transform> BoneHitPoint;
    // In world space: through the bone when set, else the object's transform when local.
    engine::Vector3 World(const engine::Transform* own) const;
};

class CustomLaserEffect;

class LaserEffect : public engine::Behaviour, public LaserHitPoint {
public:
    LaserEffect() = default;
    LaserEffect(const LaserEffect& other);
    ENGINE_CLONEABLE(LaserEffect)

    engine::Ref<engine::Material> SharedMaterial;
    bool UpdateMateral = false;  // asks for a rebuild from SharedMaterial on the next frame

    // The building step: a fresh copy of the material and the draws recorded again.
    void Init();
    engine::Material* materialInstance() const { return _MaterialInstance.get(); }
    const engine::CommandBuffer* commandBuffer() const { return _CmdBuffer.get(); }
    CustomLaserEffect* customEffect() const;

protected:
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onDestroy() override;

private:
    std::shared_ptr<engine::Material> _MaterialInstance;
    std::unique_ptr<engine::CommandBuffer> _CmdBuffer;
    engine::Ref<engine::Object> _CustomEffect;
};

struct RendererMatData {
    engine::Ref<engine::SkinnedMeshRenderer> renderer;
    engine::Ref<engine::Material> material;
};

class CustomLaserEffect : public engine::Behaviour, public LaserHitPoint {
public:
    CustomLaserEffect() = default;
    CustomLaserEffect(const CustomLaserEffect& other);
    ENGINE_CLONEABLE(CustomLaserEffect)

    std::vector<RendererMatData> RendererMats;

    void Init();
    const std::vector<std::shared_ptr<engine::Material>>& materialInstances() const {
        return _MaterialInstances;
    }
    const engine::CommandBuffer* commandBuffer() const { return _CmdBuffer.get(); }

protected:
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onDestroy() override;

private:
    std::unique_ptr<engine::CommandBuffer> _CmdBuffer;
    std::vector<std::shared_ptr<engine::Material>> _MaterialInstances;
};
