/*
 * Keeps one process-wide table from shader name to definition, which registration fills and
 * lookups by name or material read.
 */
#include "engine/render/SurfaceShaders.h"

#include <map>

namespace engine {

namespace {
std::map<std::string, SurfaceShader>& shaders() {
    // Built on first call, so static objects in other source files can register in whatever order
    // they are initialised.
    static std::map<std::string, SurfaceShader> s;
    return s;
}
}  // namespace

void SurfaceShaders::Register(const std::string& shader, SurfaceShader definition) {
    shaders()[shader] = std::move(definition);
}

const SurfaceShader* SurfaceShaders::Find(const std::string& shader) {
    auto it = shaders().find(shader);
    return it == shaders().end() ? nullptr : &it->second;
}

int SurfaceShaders::QueueOf(const Material& material) {
    const SurfaceShader* s = Find(material.shader);
    if (!s) return -1;
    return material.renderQueue >= 0 ? material.renderQueue : s->renderQueue;
}

}  // namespace engine
