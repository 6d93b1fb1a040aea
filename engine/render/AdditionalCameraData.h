#pragma once
// The forward renderer's data of one camera, a component beside the camera: whether it draws on its
// own (base) or over a base camera (overlay), the stack of overlay cameras a base camera draws after
// itself, which renderer of the pipeline asset draws it, the volume layers it blends, and its
// post-processing and shadow switches. The frame's camera walk (RenderPipeline) reads it.
#include <cstddef>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Camera.h"

namespace engine {

enum class CameraRenderType { Base = 0, Overlay = 1 };

// The ordered overlay cameras of a base camera. Entries are weak: an entry may be none (as authored)
// or a camera destroyed since; both keep their place until the stack is rebuilt.
class CameraStack {
public:
    std::size_t size() const { return cameras_.size(); }
    bool empty() const { return cameras_.empty(); }
    // Null for none, a destroyed camera or an index past the end.
    Camera* at(std::size_t index) const { return index < cameras_.size() ? cameras_[index].get() : nullptr; }
    bool Contains(const Camera* camera) const;
    void Add(Camera* camera) { cameras_.emplace_back(camera); }
    // At `index`, clamped to the end.
    void Insert(std::size_t index, Camera* camera);
    // The first entry holding the camera; false when there is none.
    bool Remove(const Camera* camera);
    void Clear() { cameras_.clear(); }

private:
    std::vector<Ref<Camera>> cameras_;
};

class AdditionalCameraData : public Component {
public:
    AdditionalCameraData() = default;
    AdditionalCameraData(const AdditionalCameraData& other) = default;
    ENGINE_CLONEABLE(AdditionalCameraData)

    // The data on the camera's object; null when it has none.
    static AdditionalCameraData* Of(const Camera* camera);

    CameraRenderType renderType = CameraRenderType::Base;
    // Null for an overlay camera: only base cameras have a stack.
    CameraStack* cameraStack() { return renderType == CameraRenderType::Base ? &stack_ : nullptr; }
    const CameraStack* cameraStack() const {
        return renderType == CameraRenderType::Base ? &stack_ : nullptr;
    }

    // -1: the pipeline asset's default renderer.
    int rendererIndex() const { return rendererIndex_; }
    void SetRenderer(int index) { rendererIndex_ = index < 0 ? -1 : index; }

    // The volume layers blended for this camera, one bit a layer (the default layer).
    int volumeLayerMask = 1;
    bool renderPostProcessing = false;
    bool renderShadows = true;
    // Whether the camera asks the pipeline for copies of its depth and of its opaque colour.
    bool requiresDepthTexture = false;
    bool requiresColorTexture = false;

private:
    CameraStack stack_;
    int rendererIndex_ = -1;
};

}  // namespace engine
