#include "engine/render/Shader.h"

#include <algorithm>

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
    std::erase_if(all, [](const Ref<Shader>& s) { return !s; });
    all.emplace_back(this);
}

Shader* Shader::Find(const std::string& name) {
    for (const auto& s : shaders())
        if (Shader* shader = s.get(); shader && shader->name() == name) return shader;
    return nullptr;
}

bool ShaderVariantCollection::WarmUpProgressively(int variantCount) {
    if (variantCount > 0) warmed_ = std::min(this->variantCount(), warmed_ + variantCount);
    return isWarmedUp();
}

}  // namespace engine
