#include "engine/render/Volume.h"

#include "engine/core/GameObject.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Volume);

std::vector<Volume*> Volume::GetVolumes(int layerMask) {
    std::vector<Volume*> out;
    for (Component* c : GameObject::FindObjectsOfType(ComponentType::of<Volume>())) {
        auto* v = static_cast<Volume*>(c);
        if (v->isActiveAndEnabled() && (layerMask & (1 << (v->gameObject()->layer() & 31))) != 0)
            out.push_back(v);
    }
    return out;
}

}  // namespace engine
