/*
 * Records extra laser draws of skinned meshes into command buffers and feeds their materials the
 * current hit point. LaserEffect builds lazily: update calls Init when there is no material copy
 * or a rebuild is asked for, then writes the hit point. CustomLaserEffect builds in onEnable and
 * holds a material copy for each usable entry. Both register a raw buffer pointer with
 * CustomCommandBufferRendererFeature, so a buffer has to come off that list before it is freed.
 */
#include "render/features/LaserEffect.h"

#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "render/features/CustomCommandBuffer.h"

ENGINE_REGISTER_COMPONENT(LaserEffect);
ENGINE_REGISTER_COMPONENT(CustomLaserEffect);

namespace {
constexpr int kType = 0;
const char* const kHitPos = "_HitPos";

int layerBit(const engine::Component& c) {
    // The mask keeps the shift within 0 to 31: layer 5 gives 32, and 33 would wrap to 1 and give
    // 2.
    return 1 << (c.gameObject()->layer() & 31);
}

int subMeshCount(const engine::Renderer* r) {
    const engine::Mesh* mesh = engine::MeshOf(r);
    return mesh ? mesh->subMeshCount() : 0;
}

std::shared_ptr<engine::Material> copyOf(const engine::Material& m) {
    auto copy = std::make_shared<engine::Material>(m);
    copy->setName(m.name() + " (Instance)");
    return copy;
}
}  // namespace

engine::Vector3 LaserHitPoint::World(const engine::Transform* own) const {
    // A bone wins over LocalHitPoint. Without one, an object at (10, 0, 0) with no rotation or
    // scaling turns a local (0, 1, 0) into (10, 1, 0); with the flag off the point stays (0, 1,
    // 0).
    if (BoneHitPoint) return BoneHitPoint->TransformPoint(HitPoint);
    if (LocalHitPoint && own) return own->TransformPoint(HitPoint);
    return HitPoint;
}

// --- LaserEffect

// A copy draws with its own copy of the material and its own buffer, made on its first frame.
LaserEffect::LaserEffect(const LaserEffect& other)
    : engine::Behaviour(other),
      LaserHitPoint(other),
      SharedMaterial(other.SharedMaterial),
      UpdateMateral(other.UpdateMateral) {}

CustomLaserEffect* LaserEffect::customEffect() const {
    return dynamic_cast<CustomLaserEffect*>(_CustomEffect.get());
}

void LaserEffect::start() {
    _CustomEffect = engine::Ref<engine::Object>(gameObject()->GetComponent<CustomLaserEffect>());
}

void LaserEffect::Init() {
    if (!SharedMaterial) return;
    _MaterialInstance = copyOf(*SharedMaterial);
    const auto renderers = gameObject()->GetComponentsInChildren<engine::SkinnedMeshRenderer>(false);
    // On a rebuild the buffer object is kept and cleared, so the pointer already registered stays
    // valid and the draws naming the replaced material copy are dropped.
    if (_CmdBuffer) {
        _CmdBuffer->Clear();
    } else {
        _CmdBuffer = std::make_unique<engine::CommandBuffer>();
        CustomCommandBufferRendererFeature::AddCustomCommand(kType, layerBit(*this), _CmdBuffer.get());
    }
    _CmdBuffer->name = "LaserEffect";
    for (engine::SkinnedMeshRenderer* r : renderers)
        for (int s = 0, n = subMeshCount(r); s < n; ++s)
            _CmdBuffer->DrawRenderer(r, _MaterialInstance.get(), s, -1);
}

void LaserEffect::update() {
    if (CustomLaserEffect* custom = customEffect()) {
        custom->LocalHitPoint = LocalHitPoint;
        custom->HitPoint = HitPoint;
        custom->BoneHitPoint = BoneHitPoint;
        return;
    }
    // Without a SharedMaterial the request stays pending and is met on the first frame that has
    // one.
    if ((!_MaterialInstance || UpdateMateral) && SharedMaterial) {
        UpdateMateral = false;
        Init();
    }
    if (_MaterialInstance) _MaterialInstance->SetVector(kHitPos, engine::Vector4(World(transform()), 0));
}

void LaserEffect::onEnable() {
    if (CustomLaserEffect* custom = customEffect()) custom->setEnabled(true);
    // A buffer found here was registered by Init before; this puts it back after onDisable took it
    // off.
    if (_CmdBuffer)
        CustomCommandBufferRendererFeature::AddCustomCommand(kType, layerBit(*this), _CmdBuffer.get());
}

void LaserEffect::onDisable() {
    if (CustomLaserEffect* custom = customEffect()) custom->setEnabled(false);
    if (_CmdBuffer) CustomCommandBufferRendererFeature::RemoveCustomCommand(kType, 0, _CmdBuffer.get());
}

void LaserEffect::onDestroy() {
    if (!_CmdBuffer) return;
    CustomCommandBufferRendererFeature::RemoveCustomCommand(kType, 0, _CmdBuffer.get());
    _CmdBuffer.reset();
}

// --- CustomLaserEffect

CustomLaserEffect::CustomLaserEffect(const CustomLaserEffect& other)
    : engine::Behaviour(other), LaserHitPoint(other), RendererMats(other.RendererMats) {}

void CustomLaserEffect::Init() {
    _MaterialInstances.clear();
    _CmdBuffer = std::make_unique<engine::CommandBuffer>("LaserEffect");
    for (const RendererMatData& entry : RendererMats) {
        if (!entry.renderer || !entry.material) continue;
        auto copy = copyOf(*entry.material);
        // The draws are recorded with a plain pointer to the copy, so this list is what keeps it
        // alive.
        _MaterialInstances.push_back(copy);
        for (int s = 0, n = subMeshCount(entry.renderer.get()); s < n; ++s)
            _CmdBuffer->DrawRenderer(entry.renderer.get(), copy.get(), s, -1);
    }
}

void CustomLaserEffect::onEnable() {
    // Later enables reuse the buffer, so they do not pick up entries added to RendererMats since
    // it was built.
    if (!_CmdBuffer) Init();
    if (!_CmdBuffer) return;
    CustomCommandBufferRendererFeature::AddCustomCommand(kType, layerBit(*this), _CmdBuffer.get());
}

void CustomLaserEffect::onDisable() {
    if (_CmdBuffer) CustomCommandBufferRendererFeature::RemoveCustomCommand(kType, 0, _CmdBuffer.get());
}

void CustomLaserEffect::update() {
    const engine::Vector4 hit(World(transform()), 0);
    for (const auto& m : _MaterialInstances) m->SetVector(kHitPos, hit);
}

void CustomLaserEffect::onDestroy() {
    if (!_CmdBuffer) return;
    CustomCommandBufferRendererFeature::RemoveCustomCommand(kType, 0, _CmdBuffer.get());
    _CmdBuffer.reset();
}
