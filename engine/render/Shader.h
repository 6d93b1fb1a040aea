#pragma once
// Shaders as data, the engine's lookup of a loaded shader by name, and collections of shader variants
// that are compiled ("warmed up") ahead of their first use, all at once or a budget at a time.
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Texture;

// A shader: its name (what materials name) and the properties it declares.
class Shader : public Object {
public:
    explicit Shader(std::string name, std::vector<std::string> properties = {});
    std::vector<std::string> properties;

    // The first loaded shader of that name still alive; null when there is none.
    static Shader* Find(const std::string& name);

    // A process-wide id for a property name (the same name, the same id, from 1 up), and back;
    // an unknown id names the empty property.
    static int PropertyToID(const std::string& name);
    static const std::string& PropertyName(int id);

    // Process-wide textures by property name, for effects that find an input by name at recording
    // time; null for an unknown or empty name, or once the texture is gone.
    static void SetGlobalTexture(const std::string& name, Texture* texture);
    static Texture* GetGlobalTexture(const std::string& name);
};

class ShaderVariantCollection : public Object {
public:
    struct ShaderVariant {
        std::string shader;
        std::vector<std::string> keywords;
    };

    ShaderVariantCollection(std::string name, std::vector<ShaderVariant> variants)
        : Object(std::move(name)), variants_(std::move(variants)) {}

    const std::vector<ShaderVariant>& variants() const { return variants_; }
    int variantCount() const { return static_cast<int>(variants_.size()); }
    int warmedUpVariantCount() const { return warmed_; }
    bool isWarmedUp() const { return warmed_ >= variantCount(); }

    // Compiles at most `variantCount` more variants (in order); true once every variant is compiled.
    bool WarmUpProgressively(int variantCount);
    void WarmUp() { WarmUpProgressively(this->variantCount()); }

private:
    std::vector<ShaderVariant> variants_;
    int warmed_ = 0;
};

}  // namespace engine
