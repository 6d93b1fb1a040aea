#include "game/scene/EffectComponents.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "client/core/helpers/GameObjectExtention.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "game/scene/Fields.h"
#include "render/cameras/PIPCameras.h"
#include "render/features/GrabPassRendererFeature.h"

namespace Fishing {

ENGINE_REGISTER_COMPONENT(FxLevel);
ENGINE_REGISTER_COMPONENT(UseGrabPass);
ENGINE_REGISTER_COMPONENT(ParticleSortingOrder);
ENGINE_REGISTER_COMPONENT(MeshSortingOrder);
ENGINE_REGISTER_COMPONENT(QKEffScaleFollower);
ENGINE_REGISTER_COMPONENT(AutoRotate);

namespace {
const bool kFields = [] {
    // A picture-in-picture view shows its effects at the lowest level.
    PIPCameraManager::SetFxLevelLowering(&engine::ComponentType::of<FxLevel>(), [](engine::Component* c) {
        if (auto* fx = dynamic_cast<FxLevel*>(c)) fx->SetFxLevel(EFxLevel::Low);
    });
    fields::registerLoader<FxLevel>([](FxLevel& c, const fields::json& f, const engine::AssetResolver& r) {
        fields::readList(f, "_FxItem", c._FxItem, [&](const fields::json& e, const std::string&) {
            FxLevel::FxItem item;
            fields::read(e, "fx", item.fx, r);
            fields::read(e, "priority", item.priority);
            return item;
        });
        fields::read(f, "_Reserve", c._Reserve);
    });
    fields::registerLoader<MeshSortingOrder>(
        [](MeshSortingOrder& c, const fields::json& f, const engine::AssetResolver&) {
            fields::read(f, "SortingOrder", c.SortingOrder);
        });
    fields::registerLoader<QKEffScaleFollower>(
        [](QKEffScaleFollower& c, const fields::json& f, const engine::AssetResolver& r) {
            fields::read(f, "trans", c.trans, r);
        });
    fields::registerLoader<AutoRotate>(
        [](AutoRotate& c, const fields::json& f, const engine::AssetResolver&) {
            fields::read(f, "x", c.x);
            fields::read(f, "y", c.y);
            fields::read(f, "z", c.z);
            fields::read(f, "_CD", c._CD);
            fields::read(f, "_ResetCDValue", c._ResetCDValue);
        });
    return true;
}();
}  // namespace

// --- FxLevel -----------------------------------------------------------------------------------------

void FxLevel::awake() {
    mActivated = true;
    EFxLevel level = mLevelOverride != EFxLevel::Invalid ? mLevelOverride : FxDeviceLevel();
    apply(level);
    // The decision is final for this effect.
    engine::Object::Destroy(this);
}

void FxLevel::SetFxLevel(EFxLevel level) {
    mLevelOverride = level;
    if (mActivated) apply(level);
}

void FxLevel::apply(EFxLevel level) {
    if (_Reserve) level = std::min(level, EFxLevel::Low);
    for (const auto& item : _FxItem) {
        engine::Transform* part = item.fx.get();
        if (!part) continue;
        if (level < item.priority)
            engine::Object::Destroy(part->gameObject());
        else
            part->gameObject()->SetActive(true);
    }
}

// --- UseGrabPass -------------------------------------------------------------------------------------

void UseGrabPass::onEnable() {
    GrabPassRendererFeature::UseGrabPass();
    ROZazuvi::GameObjectExtention::SetLayer(gameObject(), kGrabPassLayer);
}

void UseGrabPass::onDisable() {
    GrabPassRendererFeature::UseGrabPassEnd();
}

// --- ParticleSortingOrder ----------------------------------------------------------------------------

void ParticleSortingOrder::awake() {
    std::vector<engine::ParticleSystem*> seen;
    for (auto* ps : gameObject()->GetComponentsInChildren<engine::ParticleSystem>(false)) {
        if (std::find(seen.begin(), seen.end(), ps) != seen.end()) continue;
        seen.push_back(ps);
        ParticleData d;
        if (auto* r = ps->gameObject()->GetComponent<engine::Renderer>()) {
            d.RendererComponent = r;
            d.SortingOrder = r->sortingOrder;
        }
        mParticleData.push_back(d);
    }
    std::stable_sort(
        mParticleData.begin(), mParticleData.end(),
        [](const ParticleData& a, const ParticleData& b) { return a.SortingOrder < b.SortingOrder; });
}

void ParticleSortingOrder::SetOrders(int newOrder) {
    if (bDisposed) return;
    for (std::size_t i = 0; i < mParticleData.size(); ++i)
        if (auto* r = mParticleData[i].RendererComponent.get())
            r->sortingOrder = static_cast<int>(
                std::clamp<int64_t>(static_cast<int64_t>(newOrder) + static_cast<int64_t>(i) + 1, INT_MIN,
                                    INT_MAX));  // saturated, never wrapped
}

void ParticleSortingOrder::ResetOrders() {
    if (bDisposed) return;
    for (const auto& d : mParticleData)
        if (auto* r = d.RendererComponent.get()) r->sortingOrder = d.SortingOrder;
}

// --- QKEffScaleFollower ------------------------------------------------------------------------------

void QKEffScaleFollower::SetScaleMirror(int mirror) {
    if (!mRenderersFound) {
        mRenderersFound = true;
        for (auto* r : gameObject()->GetComponentsInChildren<engine::SkinnedMeshRenderer>(false))
            mSkinnedMeshRenderers.emplace_back(r);
    }
    int m = mirror < 0 ? -1 : 1;
    for (const auto& ref : mSkinnedMeshRenderers) {
        engine::SkinnedMeshRenderer* r = ref.get();
        if (!r) continue;
        for (engine::Material* mat : r->materials())
            if (mat && mat->shader == kFishShader) mat->SetFloat(kMirrorLight, static_cast<float>(m));
    }
    if (m != mCurrentMirror) {
        for (const auto& ref : trans) {
            engine::Transform* t = ref.get();
            if (!t) {
                engine::Debug::LogError("trans 变量没有被赋值！");
                continue;
            }
            engine::Vector3 s = t->localScale();
            t->setLocalScale({-s.x, s.y, s.z});
        }
        mCurrentMirror = m;
    }
    mScaleRight = mirror >= 0;
}

// --- AutoRotate --------------------------------------------------------------------------------------

void AutoRotate::update() {
    if (mIsPause) return;
    float dt = engine::Time::deltaTime();
    _CD -= dt;
    if (_CD <= 0) {
        _CD = _ResetCDValue;
        return;
    }
    transform()->Rotate(engine::Vector3(x, y, z) * dt);
}

}  // namespace Fishing
