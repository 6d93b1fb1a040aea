#pragma once
// Materials, textures and renderers as data: a material is a shader name with named properties, a
// renderer draws its object with a list of materials. The renderer of the engine reads them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Shader;
class Mesh;

// How a texture is read between its texels, and beyond its edges.
enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror };

class Texture : public Object {
public:
    explicit Texture(std::string name = {}, int width = 0, int height = 0);
    Texture(const Texture& other);
    ~Texture() override;
    // Every texture alive now: loaded assets and those made at run time, in scenes or not.
    static std::vector<Texture*> allLoaded();
    int width = 0, height = 0;
    int mipmapCount = 1;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Clamp;
    int anisoLevel = 1;
    float mipMapBias = 0;
};

class Material : public Object {
public:
    explicit Material(std::string shaderName = {}) : Object(shaderName), shader(std::move(shaderName)) {}
    // A material on a shader that declares its properties (HasProperty knows them before they are set).
    explicit Material(const Shader& shader);
    Material(const Material& other) = default;

    std::string shader;
    bool enableInstancing = false;
    // The draw order of the material; -1 takes its shader's queue.
    int renderQueue = -1;

    void SetTexture(const std::string& property, Texture* texture) {
        textures_[property] = Ref<Texture>(texture);
    }
    // Null when unset or destroyed.
    Texture* GetTexture(const std::string& property) const;
    void SetFloat(const std::string& property, float value) { floats_[property] = value; }
    float GetFloat(const std::string& property) const;
    void SetColor(const std::string& property, const Color& value) { colors_[property] = value; }
    // Opaque white when unset.
    Color GetColor(const std::string& property) const;
    bool HasProperty(const std::string& property) const;
    void SetVector(const std::string& property, const Vector4& value) { vectors_[property] = value; }
    // A colour of that name reads as its vector; zero when neither is set.
    Vector4 GetVector(const std::string& property) const;
    void SetInt(const std::string& property, int value) { ints_[property] = value; }
    int GetInt(const std::string& property) const;
    // A list of vectors under one name (replaced as a whole); empty when unset.
    void SetVectorArray(const std::string& property, std::vector<Vector4> values) {
        vectorArrays_[property] = std::move(values);
    }
    const std::vector<Vector4>& GetVectorArray(const std::string& property) const;
    // Property ids (Shader::PropertyToID) name the same properties as their names.
    void SetTexture(int id, Texture* texture);
    void SetFloat(int id, float value);
    void SetColor(int id, const Color& value);
    void SetVector(int id, const Vector4& value);
    void SetInt(int id, int value);

    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
    bool IsKeywordEnabled(const std::string& keyword) const;
    const std::vector<std::string>& shaderKeywords() const { return keywords_; }

protected:
    std::unique_ptr<Object> cloneAsset() const override { return std::make_unique<Material>(*this); }

private:
    std::map<std::string, Ref<Texture>> textures_;
    std::map<std::string, float> floats_;
    std::map<std::string, Color> colors_;
    std::map<std::string, Vector4> vectors_;
    std::map<std::string, int> ints_;
    std::map<std::string, std::vector<Vector4>> vectorArrays_;
    std::vector<std::string> keywords_;
    std::vector<std::string> declared_;
};

class Renderer : public Component {
public:
    Renderer();
    Renderer(const Renderer& other);
    ~Renderer() override;
    // Every renderer alive now, templates and inactive ones included, in no particular order.
    static std::vector<Renderer*> allLive();

    // The material list as assigned (destroyed materials read as null).
    std::vector<Material*> sharedMaterials() const;
    void setSharedMaterials(const std::vector<Material*>& materials);
    // The first shared material, or null.
    Material* sharedMaterial() const;
    // The renderer's own copies of its materials: on first use each shared material is copied into an
    // instance ("<name> (Instance)") that this renderer keeps, and the list then holds the copies;
    // later calls give the same copies. Changing them changes only this renderer.
    std::vector<Material*> materials();
    // Assigning the materials replaces the list the renderer draws with.
    void setMaterials(const std::vector<Material*>& materials) { setSharedMaterials(materials); }
    // The first of `materials()`, or null; assigning sets the first slot.
    Material* material();
    void setMaterial(Material* material);

    // Drawing order among renderers of the same sorting layer; higher draws later.
    int sortingOrder = 0;
    // A disabled renderer draws nothing.
    bool enabled = true;

private:
    std::vector<Ref<Material>> materials_;
    // The instances made by `materials()`, shared with clones of this renderer.
    std::vector<std::shared_ptr<Material>> instances_;
};

class MeshRenderer : public Renderer {
public:
    ENGINE_CLONEABLE(MeshRenderer)
};

class SkinnedMeshRenderer : public Renderer {
public:
    // Drawn in its bind pose at the object's transform.
    std::shared_ptr<Mesh> sharedMesh;
    ENGINE_CLONEABLE(SkinnedMeshRenderer)
};

// Extra materials layered over a skinned mesh renderer on the same object. The render layer draws
// them: its class, registered with SetMaker, is what AddTo makes; without one only the list is kept.
class AdditionalMaterials : public Behaviour {
public:
    virtual void AddMaterial(Material* material);
    virtual void RemoveMaterial(Material* material);
    std::vector<Material*> materials() const;

    // Adds the component the registered maker makes (this plain one when none is registered).
    static AdditionalMaterials* AddTo(GameObject* gameObject);
    static void SetMaker(std::function<AdditionalMaterials*(GameObject*)> maker);

    ENGINE_CLONEABLE(AdditionalMaterials)

private:
    std::vector<Ref<Material>> materials_;
};

}  // namespace engine
