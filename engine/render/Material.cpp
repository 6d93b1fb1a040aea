/*
 * Keeps the named properties of materials, the material lists of renderers, and registries of the
 * textures and renderers alive. Constructors enter an object in its registry and destructors take
 * it out, both under a mutex, so the lists can be read without searching scenes. Material setters
 * and getters work on one map per value type, keyed by property name. A renderer draws with shared
 * materials until materials() swaps its slots to copies of its own.
 */
#include "engine/render/Material.h"

#include "engine/core/GameObject.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "engine/render/Shader.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(MeshRenderer);
ENGINE_REGISTER_COMPONENT(SkinnedMeshRenderer);
ENGINE_REGISTER_COMPONENT(AdditionalMaterials);

namespace {
// Textures may be made on loading threads.
struct TextureRegistry {
    std::mutex mutex;
    // Plain pointers that own nothing; the destructor's erase is what keeps dead textures out.
    std::unordered_set<Texture*> live;
};
// Built on first use, inside the first texture's constructor, so it is ready for textures made
// during static initialisation and outlives static ones.
TextureRegistry& textures() {
    static TextureRegistry r;
    return r;
}
void enroll(Texture* t) {
    auto& r = textures();
    std::lock_guard lock(r.mutex);
    r.live.insert(t);
}
}  // namespace

Texture::Texture(std::string name, int width, int height)
    : Object(std::move(name)), width(width), height(height) {
    enroll(this);
}

// The fields are copied by hand, so a field added to Texture must be added here or copies get its
// default. The copy is a new object and needs its own registry entry.
Texture::Texture(const Texture& other) : Object(other) {
    width = other.width;
    height = other.height;
    mipmapCount = other.mipmapCount;
    filterMode = other.filterMode;
    wrapMode = other.wrapMode;
    anisoLevel = other.anisoLevel;
    mipMapBias = other.mipMapBias;
    enroll(this);
}

Texture::~Texture() {
    auto& r = textures();
    std::lock_guard lock(r.mutex);
    r.live.erase(this);
}

std::vector<Texture*> Texture::allLoaded() {
    std::vector<Texture*> out;
    {
        // The inner block drops the lock before the sort, which touches only the local list.
        auto& r = textures();
        std::lock_guard lock(r.mutex);
        for (Texture* t : r.live)
            if (!isNull(t)) out.push_back(t);
    }
    // A stable order: creation order.
    std::sort(out.begin(), out.end(),
              [](const Texture* a, const Texture* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return out;
}

namespace {
// The renderers alive, so that the render walk need not search the scenes for them; loading threads
// may make some.
struct RendererRegistry {
    std::mutex mutex;
    std::unordered_set<Renderer*> live;
};
RendererRegistry& renderers() {
    static RendererRegistry r;
    return r;
}
}  // namespace

Renderer::Renderer() {
    auto& r = renderers();
    std::lock_guard lock(r.mutex);
    r.live.insert(this);
}

// The instances are shared pointers, so a copy stays alive while the original or the clone still
// holds it, and the clone's materials() recognises it instead of copying again.
Renderer::Renderer(const Renderer& other)
    : Component(other),
      sortingOrder(other.sortingOrder),
      materials_(other.materials_),
      instances_(other.instances_) {
    auto& r = renderers();
    std::lock_guard lock(r.mutex);
    r.live.insert(this);
}

Renderer::~Renderer() {
    auto& r = renderers();
    std::lock_guard lock(r.mutex);
    r.live.erase(this);
}

std::vector<Renderer*> Renderer::allLive() {
    auto& r = renderers();
    std::lock_guard lock(r.mutex);
    // The lock covers only the copying of the set; the pointers handed out do not keep their
    // renderers alive.
    return {r.live.begin(), r.live.end()};
}

Texture* Material::GetTexture(const std::string& property) const {
    auto it = textures_.find(property);
    return it == textures_.end() ? nullptr : it->second.get();
}

float Material::GetFloat(const std::string& property) const {
    auto it = floats_.find(property);
    return it == floats_.end() ? 0.0f : it->second;
}

// The declared names only make HasProperty answer true; until a value is set, the getters still
// return their defaults.
Material::Material(const Shader& s) : Object(s.name()), shader(s.name()), declared_(s.properties) {}

Color Material::GetColor(const std::string& property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color{1, 1, 1, 1} : it->second;
}

Vector4 Material::GetVector(const std::string& property) const {
    // A vector wins over a colour of the same name. The fallback runs one way: GetColor does not
    // look among the vectors.
    if (auto it = vectors_.find(property); it != vectors_.end()) return it->second;
    if (auto it = colors_.find(property); it != colors_.end())
        return {it->second.r, it->second.g, it->second.b, it->second.a};
    return Vector4(0);
}

int Material::GetInt(const std::string& property) const {
    auto it = ints_.find(property);
    return it == ints_.end() ? 0 : it->second;
}

void Material::SetTexture(int id, Texture* texture) {
    SetTexture(Shader::PropertyName(id), texture);
}
void Material::SetFloat(int id, float value) {
    SetFloat(Shader::PropertyName(id), value);
}
void Material::SetColor(int id, const Color& value) {
    SetColor(Shader::PropertyName(id), value);
}
void Material::SetVector(int id, const Vector4& value) {
    SetVector(Shader::PropertyName(id), value);
}
void Material::SetInt(int id, int value) {
    SetInt(Shader::PropertyName(id), value);
}

void Material::EnableKeyword(const std::string& keyword) {
    // The test keeps each keyword in the list once.
    if (!IsKeywordEnabled(keyword)) keywords_.push_back(keyword);
}

void Material::DisableKeyword(const std::string& keyword) {
    std::erase(keywords_, keyword);
}

bool Material::IsKeywordEnabled(const std::string& keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

const std::vector<Vector4>& Material::GetVectorArray(const std::string& property) const {
    // Gives the reference something lasting to point at when the name is unset.
    static const std::vector<Vector4> none;
    auto it = vectorArrays_.find(property);
    return it == vectorArrays_.end() ? none : it->second;
}

bool Material::HasProperty(const std::string& property) const {
    // Being set is what counts, not the value: a texture property set to null is still there.
    return textures_.count(property) != 0 || floats_.count(property) != 0 || colors_.count(property) != 0 ||
           vectors_.count(property) != 0 || ints_.count(property) != 0 ||
           vectorArrays_.count(property) != 0 ||
           std::find(declared_.begin(), declared_.end(), property) != declared_.end();
}

std::vector<Material*> Renderer::sharedMaterials() const {
    std::vector<Material*> out;
    out.reserve(materials_.size());
    // Null entries are kept, so an index here is the slot's index.
    for (auto& m : materials_) out.push_back(m.get());
    return out;
}

void Renderer::setSharedMaterials(const std::vector<Material*>& materials) {
    // Instances of the former list stay in instances_ until the next materials() call drops them.
    materials_.assign(materials.begin(), materials.end());
}

Material* Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_.front().get();
}

std::vector<Material*> Renderer::materials() {
    std::vector<Material*> out;
    out.reserve(materials_.size());
    for (auto& slot : materials_) {
        Material* m = slot.get();
        // A slot already holding one of this renderer's instances is left alone, which is why
        // later calls return the same pointers.
        bool own = std::any_of(instances_.begin(), instances_.end(), [m](auto& i) { return i.get() == m; });
        if (m && !own) {
            // Copies are made per slot: if two slots share one material, the second still points
            // at the original when its turn comes and gets a separate copy.
            auto copy = std::make_shared<Material>(*m);
            copy->setName(m->name() + " (Instance)");
            instances_.push_back(copy);
            m = copy.get();
            slot = Ref<Material>(m);
        }
        out.push_back(m);
    }
    // Copies that no slot holds any more go.
    std::erase_if(instances_,
                  [&](auto& i) { return std::find(out.begin(), out.end(), i.get()) == out.end(); });
    return out;
}

Material* Renderer::material() {
    // This copies the materials of every slot, not just the first.
    auto list = materials();
    return list.empty() ? nullptr : list.front();
}

void Renderer::setMaterial(Material* material) {
    // An empty list gains one slot; otherwise the slots after the first stay as they are.
    if (materials_.empty())
        materials_.emplace_back(material);
    else
        materials_.front() = Ref<Material>(material);
}

void AdditionalMaterials::AddMaterial(Material* material) {
    // Null is ignored, but the same material can be added twice; RemoveMaterial then takes out the
    // first entry only.
    if (!isNull(material)) materials_.emplace_back(material);
}

void AdditionalMaterials::RemoveMaterial(Material* material) {
    auto it = std::find_if(materials_.begin(), materials_.end(),
                           [&](const Ref<Material>& m) { return m.get() == material; });
    if (it != materials_.end()) materials_.erase(it);
}

namespace {
std::function<AdditionalMaterials*(GameObject*)>& additionalMaker() {
    static std::function<AdditionalMaterials*(GameObject*)> maker;
    return maker;
}
}  // namespace

AdditionalMaterials* AdditionalMaterials::AddTo(GameObject* gameObject) {
    if (!gameObject) return nullptr;
    // The maker is tested because calling an empty std::function throws; giving SetMaker an empty
    // one therefore brings the plain component back.
    if (additionalMaker()) return additionalMaker()(gameObject);
    return gameObject->AddComponent<AdditionalMaterials>();
}

void AdditionalMaterials::SetMaker(std::function<AdditionalMaterials*(GameObject*)> maker) {
    additionalMaker() = std::move(maker);
}

std::vector<Material*> AdditionalMaterials::materials() const {
    std::vector<Material*> out;
    // Null entries are skipped here, so positions in the result can differ from those in the
    // stored list.
    for (auto& m : materials_)
        if (m) out.push_back(m.get());
    return out;
}

}  // namespace engine
