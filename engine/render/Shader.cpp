/*
 * Holds the process-wide tables behind shaders: the list of shaders made, the ids of property
 * names and the global textures. Each table is a static inside a function, built on first use, so
 * static objects in other files can reach it during start-up. Warming up variants only advances a
 * count here.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

#include "engine/render/Material.h"

namespace engine {

namespace {
// Every shader made, oldest first; dead ones are dropped as lookups pass them.
std::vector<Ref<Shader>>& shaders() {
    static std::vector<Ref<Shader>> all;
    return all;
}
}  // namespace

Shader::Shader(std::string name, std::vector<std::string> properties)
    : Object(std::move(name)), properties(std::move(properties)) {
    auto& all = shaders();
    // Dead entries are removed when a new shader is made; Find just steps over them.
    std::erase_if(all, [](const Ref<Shader>& s) { return !s; });
    all.emplace_back(this);
}

Shader* Shader::Find(const std::string& name) {
    for (const auto& s : shaders())
        if (Shader* shader = s.get(); shader && shader->name() == name) return shader;
    return nullptr;
}

namespace {
struct PropertyIds {
    std::mutex mutex;
    std::map<std::string, int> ids;
    std::deque<std::string> names;  // index id - 1; a deque keeps references stable
};
PropertyIds& propertyIds() {
    static PropertyIds p;
    return p;
}
}  // namespace

int Shader::PropertyToID(const std::string& name) {
    PropertyIds& p = propertyIds();
    std::lock_guard lock(p.mutex);
    // The id is worked out from the names stored so far, so the first name gets 1 and the third
    // gets 3, kept at index 2. A known name keeps its id. Map and deque must grow together under
    // the lock.
    auto [it, added] = p.ids.try_emplace(name, static_cast<int>(p.names.size()) + 1);
    if (added) p.names.push_back(name);
    return it->second;
}

const std::string& Shader::PropertyName(int id) {
    static const std::string none;
    PropertyIds& p = propertyIds();
    std::lock_guard lock(p.mutex);
    // The reference outlives the lock, which holds because names are only ever appended.
    return id >= 1 && id <= static_cast<int>(p.names.size()) ? p.names[static_cast<std::size_t>(id - 1)]
                                                             : none;
}

namespace {
std::map<std::string, Ref<Texture>>& globalTextures() {
    static std::map<std::string, Ref<Texture>> t;
    return t;
}
}  // namespace

void Shader::SetGlobalTexture(const std::string& name, Texture* texture) {
    if (name.empty()) return;
    if (texture)
        globalTextures()[name] = Ref<Texture>(texture);
    else
        globalTextures().erase(name);
}

Texture* Shader::GetGlobalTexture(const std::string& name) {
    if (name.empty()) return nullptr;
    auto it = globalTextures().find(name);
    // An entry can remain after its texture is gone, and then the reference itself gives null.
    return it == globalTextures().end() ? nullptr : it->second.get();
}

bool ShaderVariantCollection::WarmUpProgressively(int variantCount) {
    // Capped at the total: 8 of 10 warmed plus a budget of 5 gives 10. A budget of zero or less
    // changes nothing.
    if (variantCount > 0) warmed_ = std::min(this->variantCount(), warmed_ + variantCount);
    return isWarmedUp();
}

}  // namespace engine
