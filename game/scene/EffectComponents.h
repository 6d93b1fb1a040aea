#pragma once
// Small components that effect and fish templates carry to adapt how they are shown: effect parts
// kept or removed by quality level, the screen grab pass while an effect needs it, particle drawing
// order renumbered on request, a fish model mirrored with its lighting, and a timed spin.
#include <string>
#include <vector>

#include "client/core/app/FxLevel.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"

namespace Fishing {

using ROZazuvi::EFxLevel;

// Keeps the parts of an effect that the quality level allows and destroys the others, once, when the
// effect's object first becomes active; then it removes itself.
class FxLevel : public engine::Behaviour {
public:
    struct FxItem {
        engine::Ref<engine::Transform> fx;
        EFxLevel priority = EFxLevel::Low;  // the lowest level at which the part is shown
    };

    FxLevel() = default;
    FxLevel(const FxLevel& other) : Behaviour(other), _FxItem(other._FxItem), _Reserve(other._Reserve) {}
    ENGINE_CLONEABLE(FxLevel)

    // The device's effect quality, shared with the client core's quality setting.
    static EFxLevel& FxDeviceLevel() { return ROZazuvi::FxLevel::FxDeviceLevel; }

    const std::vector<FxItem>& GetFxItem() const { return _FxItem; }
    // This effect's own level: used by the set-up, or applied at once after it.
    void SetFxLevel(EFxLevel level);

    std::vector<FxItem> _FxItem;
    bool _Reserve = false;  // never more than the Low parts
    EFxLevel levelOverride() const { return mLevelOverride; }
    bool activated() const { return mActivated; }

protected:
    void awake() override;

private:
    void apply(EFxLevel level);

    EFxLevel mLevelOverride = EFxLevel::Invalid;
    bool mActivated = false;
};

// Holds the screen grab pass on while enabled, and moves its object tree to the grab layer.
class UseGrabPass : public engine::Behaviour {
public:
    static constexpr int kGrabPassLayer = 29;
    ENGINE_CLONEABLE(UseGrabPass)

protected:
    void onEnable() override;
    void onDisable() override;
};

// Renumbers the drawing order of an effect's particle renderers from a base order, keeping their
// authored relative order, and gives the authored orders back on request.
class ParticleSortingOrder : public engine::Behaviour {
public:
    struct ParticleData {
        int SortingOrder = 0;
        engine::Ref<engine::Renderer> RendererComponent;
    };

    ParticleSortingOrder() = default;
    ParticleSortingOrder(const ParticleSortingOrder& other) : Behaviour(other) {}
    ENGINE_CLONEABLE(ParticleSortingOrder)

    void SetOrders(int newOrder);
    void ResetOrders();
    const std::vector<ParticleData>& particleData() const { return mParticleData; }

protected:
    void awake() override;
    void onDestroy() override { bDisposed = true; }

private:
    std::vector<ParticleData> mParticleData;
    bool bDisposed = false;
};

// One authored number that nothing reads.
class MeshSortingOrder : public engine::Behaviour {
public:
    ENGINE_CLONEABLE(MeshSortingOrder)
    int SortingOrder = 0;
};

// Mirrors a fish model: flips the x scale of the listed transforms and tells the fish materials'
// lighting which way the model faces.
class QKEffScaleFollower : public engine::Behaviour {
public:
    static constexpr const char* kFishShader = "星河捕鱼-鱼/Fish-PBR";
    static constexpr const char* kMirrorLight = "_MirrorLight";

    QKEffScaleFollower() = default;
    QKEffScaleFollower(const QKEffScaleFollower& other) : Behaviour(other), trans(other.trans) {}
    ENGINE_CLONEABLE(QKEffScaleFollower)

    // Negative: faces left (mirrored); zero or positive: faces right.
    void SetScaleMirror(int mirror);

    std::vector<engine::Ref<engine::Transform>> trans;
    bool scaleRight() const { return mScaleRight; }
    int currentMirror() const { return mCurrentMirror; }

private:
    bool mScaleRight = true;
    bool mRenderersFound = false;
    std::vector<engine::Ref<engine::SkinnedMeshRenderer>> mSkinnedMeshRenderers;
    int mCurrentMirror = 1;
};

// Spins its object about its own axes for `_CD` seconds of each period; a period that ends starts the
// next one of `_ResetCDValue` seconds, skipping that frame.
class AutoRotate : public engine::Behaviour {
public:
    AutoRotate() = default;
    AutoRotate(const AutoRotate&) = default;
    ENGINE_CLONEABLE(AutoRotate)

    void SetAnimPause(bool bPause) { mIsPause = bPause; }
    bool paused() const { return mIsPause; }

    float x = 0, y = 0, z = 0;  // degrees a second
    float _CD = 0;
    float _ResetCDValue = 0;

protected:
    void update() override;

private:
    bool mIsPause = false;
};

}  // namespace Fishing
