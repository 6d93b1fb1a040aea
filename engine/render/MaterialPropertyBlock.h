/*
 * Gathers named floats, vectors, textures and vector arrays in one map per kind, then lays them
 * over a copy of a material on request. A setter replaces an earlier value of the same name and
 * kind. ApplyTo replays the maps through the copy's own setters and takes the source as const, so
 * one block can serve many materials.
 */
#pragma once
// Values laid over a material for one draw, without changing the material.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Material.h"

namespace engine {

class MaterialPropertyBlock {
public:
    void SetFloat(const std::string& name, float value) { floats_[name] = value; }
    void SetVector(const std::string& name, const Vector4& value) { vectors_[name] = value; }
    // Colours share the vector map, so a colour and a vector set under one name replace each
    // other, and GetVector returns a colour as (r, g, b, a).
    void SetColor(const std::string& name, const Color& c) { SetVector(name, Vector4(c.r, c.g, c.b, c.a)); }
    void SetTexture(const std::string& name, Texture* texture) { textures_[name] = Ref<Texture>(texture); }
    void SetVectorArray(const std::string& name, std::vector<Vector4> values) {
        vectorArrays_[name] = std::move(values);
    }
    // Empty when unset.
    const std::vector<Vector4>& GetVectorArray(const std::string& name) const {
        // The static gives a miss something that outlives the call to refer to. A reference to a
        // stored array lasts only until Clear, and setting that name again changes what it shows.
        static const std::vector<Vector4> none;
        auto it = vectorArrays_.find(name);
        return it == vectorArrays_.end() ? none : it->second;
    }
    Vector4 GetVector(const std::string& name) const {
        auto it = vectors_.find(name);
        // An unset name reads the same as a stored zero vector.
        return it == vectors_.end() ? Vector4(0) : it->second;
    }
    Texture* GetTexture(const std::string& name) const {
        auto it = textures_.find(name);
        return it == textures_.end() ? nullptr : it->second.get();
    }
    bool isEmpty() const {
        // An array stored with no elements still makes the block non-empty, though GetVectorArray
        // cannot tell it from an unset one.
        return floats_.empty() && vectors_.empty() && textures_.empty() && vectorArrays_.empty();
    }
    void Clear() {
        floats_.clear();
        vectors_.clear();
        textures_.clear();
        vectorArrays_.clear();
    }
    // A copy of the material with the block's values set on it.
    std::shared_ptr<Material> ApplyTo(const Material& material) const {
        auto m = std::make_shared<Material>(material);
        for (const auto& [k, v] : floats_) m->SetFloat(k, v);
        for (const auto& [k, v] : vectors_) m->SetVector(k, v);
        for (const auto& [k, v] : textures_) m->SetTexture(k, v.get());
        for (const auto& [k, v] : vectorArrays_) m->SetVectorArray(k, v);
        return m;
    }

private:
    std::map<std::string, float> floats_;
    std::map<std::string, Vector4> vectors_;
    std::map<std::string, Ref<Texture>> textures_;
    std::map<std::string, std::vector<Vector4>> vectorArrays_;
};

}  // namespace engine
