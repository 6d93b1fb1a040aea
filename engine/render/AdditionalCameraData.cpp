/*
 * Finds and edits overlay entries by camera identity, and reaches a camera's extra data through
 * the object that both components sit on.
 */
#include "engine/render/AdditionalCameraData.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(AdditionalCameraData);

bool CameraStack::Contains(const Camera* camera) const {
    // Entries that are none or destroyed also give null, so without this test a null camera would
    // match such a placeholder.
    if (isNull(camera)) return false;
    return std::any_of(cameras_.begin(), cameras_.end(),
                       [camera](const Ref<Camera>& c) { return c.get() == camera; });
}

void CameraStack::Insert(std::size_t index, Camera* camera) {
    // In a stack of two, index 5 becomes 2 and appends.
    cameras_.emplace(cameras_.begin() + static_cast<std::ptrdiff_t>(std::min(index, cameras_.size())),
                     camera);
}

bool CameraStack::Remove(const Camera* camera) {
    if (isNull(camera)) return false;
    auto it = std::find_if(cameras_.begin(), cameras_.end(),
                           [camera](const Ref<Camera>& c) { return c.get() == camera; });
    if (it == cameras_.end()) return false;
    cameras_.erase(it);
    return true;
}

AdditionalCameraData* AdditionalCameraData::Of(const Camera* camera) {
    if (isNull(camera)) return nullptr;
    return camera->gameObject()->GetComponent<AdditionalCameraData>();
}

}  // namespace engine
