/*
 * Gathers effect parameters into their components and blends the active volumes into one set of
 * settings. An update only marks the stack stale; the next component request finds and sorts the
 * volumes, then blends that component alone.
 */
#include "engine/render/Volume.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Volume);

namespace {
thread_local VolumeComponent* constructing = nullptr;
}

// Components are far smaller than this: a parameter inside that range after the component now
// being constructed is one of its members; any other parameter stays on its own.
constexpr std::size_t kMaxComponentBytes = 1 << 16;

VolumeComponent::VolumeComponent() {
    // Runs before the derived class's members are constructed, so each parameter member finds its
    // owner here and registers in declaration order.
    constructing = this;
}

VolumeComponent::~VolumeComponent() {
    // Keeps a later parameter from registering with a destroyed component.
    if (constructing == this) constructing = nullptr;
}

VolumeParameterBase::VolumeParameterBase() {
    const auto* at = reinterpret_cast<const char*>(this);
    const auto* owner = reinterpret_cast<const char*>(constructing);
    if (owner && at > owner && at < owner + kMaxComponentBytes) constructing->parameters_.push_back(this);
}

void VolumeComponent::SetAllOverridesTo(bool state) {
    for (VolumeParameterBase* p : parameters_) p->overrideState = state;
}

std::vector<Volume*> Volume::GetVolumes(int layerMask) {
    std::vector<Volume*> out;
    for (Component* c : GameObject::FindObjectsOfType(ComponentType::of<Volume>())) {
        auto* v = static_cast<Volume*>(c);
        // The layer is reduced to 0..31 to keep the shift in range: layer 33 tests bit 1.
        if (v->isActiveAndEnabled() && (layerMask & (1 << (v->gameObject()->layer() & 31))) != 0)
            out.push_back(v);
    }
    return out;
}

void VolumeStack::Update(int layerMask) {
    layerMask_ = layerMask;
    pending_ = true;
    volumes_.clear();
    // Destroys the blended components, so pointers from earlier GetComponent calls end here.
    components_.clear();
}

void VolumeStack::findVolumes() {
    pending_ = false;
    std::vector<Volume*> found = Volume::GetVolumes(layerMask_);
    std::stable_sort(found.begin(), found.end(),
                     [](const Volume* a, const Volume* b) { return a->priority < b->priority; });
    volumes_.assign(found.begin(), found.end());
    components_.clear();
}

void VolumeStack::blend(VolumeComponent& into,
                        const std::function<const VolumeComponent*(const VolumeProfile&)>& find) {
    auto& params = into.parameters();
    for (const Ref<Volume>& held : volumes_) {
        Volume* v = held.get();
        if (!v || !v->profile) continue;
        const VolumeComponent* from = find(*v->profile);
        // Parameters are paired by index, so both lists must have the same length.
        if (!from || !from->active || from->parameters().size() != params.size()) continue;
        const float w = std::clamp(v->weight, 0.0f, 1.0f);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const VolumeParameterBase* p = from->parameters()[i];
            if (!p->overrideState) continue;
            // Each volume blends from the result so far: 0.9 toward 0.5 at weight 0.5 gives 0.7,
            // then toward 0.1 at weight 1 gives 0.1.
            params[i]->Interp(*p, w);
            params[i]->overrideState = true;
        }
    }
}

VolumeStack& VolumeManager::stack() {
    static VolumeStack s;
    return s;
}

}  // namespace engine
