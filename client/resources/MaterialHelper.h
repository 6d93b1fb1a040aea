#pragma once
// Layers an extra material onto a renderer or takes it off again (scripts only).
namespace engine {
class Material;
class Renderer;
class Texture;
}  // namespace engine

namespace ROZazuvi {

class MaterialHelper {
public:
    // Adds `material`, or a clone of it when bClone, and returns what was added (null for a null
    // renderer or material). A skinned mesh renderer takes it through its AdditionalMaterials
    // component (added when missing); any other renderer gets it as a last material slot, a clone
    // then with GPU instancing off.
    static engine::Material* AddMaterial(engine::Renderer* renderer, engine::Material* material, bool bClone);
    // Takes the first slot holding `material` off again; nothing when the renderer does not carry it.
    static void RemoveMaterial(engine::Renderer* renderer, engine::Material* material);
    // Sets "_MainTex" of the renderer's shared material.
    static void SetMainTexture(engine::Renderer* renderer, engine::Texture* texture);
};

}  // namespace ROZazuvi
