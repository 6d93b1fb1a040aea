#pragma once
// Post-processing volumes: a volume component carries a profile, a profile holds effect settings
// (bloom and the like). Only the data; the post-processing renderer reads it.
#include <memory>
#include <typeindex>
#include <vector>

#include "engine/core/Behaviour.h"

namespace engine {

class VolumeComponent {
public:
    virtual ~VolumeComponent() = default;
    bool active = true;
};

class Bloom : public VolumeComponent {
public:
    float intensity = 0.0f;
    float threshold = 0.9f;
};

class VolumeProfile {
public:
    template <class T>
    T* Add() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        components.push_back(std::move(c));
        return raw;
    }
    // The first effect of that type, or null.
    template <class T>
    T* TryGet() const {
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    bool Has() const {
        return TryGet<T>() != nullptr;
    }

    std::vector<std::unique_ptr<VolumeComponent>> components;
};

class Volume : public Behaviour {
public:
    bool isGlobal = true;
    float weight = 1.0f;
    // Shared between volumes that use the same profile asset.
    std::shared_ptr<VolumeProfile> profile;

    ENGINE_CLONEABLE(Volume)

    // Active and enabled volumes of the loaded scenes whose object's layer is in the mask.
    static std::vector<Volume*> GetVolumes(int layerMask);
};

}  // namespace engine
