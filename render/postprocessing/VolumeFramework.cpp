/*
 * Gives renderers their shader and material, mixes one drifting colour, and keeps the table of
 * renderer factories. Init comes before CreateMaterial, because the material is built on the
 * shader that Init finds. Registration objects fill the table, and Find and names read it.
 */
#include "render/postprocessing/VolumeFramework.h"

#include <algorithm>
#include <map>

#include "engine/core/Random.h"
#include "render/postprocessing/QKPostProcessingManager.h"

namespace QKPostProcessing {

void AbstractVolumeRenderer::Init() {
    const QKRendererMenu* m = menu();
    if (m && !m->shader.empty()) shader = QKPostProcessingManager::GetShader(m->shader);
}

engine::Material* AbstractVolumeRenderer::CreateMaterial() {
    // A second Init replaces the material of the first.
    material_.reset();
    if (shader) material_ = std::make_unique<engine::Material>(*shader);
    return material_.get();
}

int VolumeUtility::resetFrameCount = 0;
engine::Color VolumeUtility::srcColor{0, 0, 0, 0};
engine::Color VolumeUtility::dstColor{0, 0, 0, 0};

engine::Color VolumeUtility::RandomColor() {
    const float r = engine::Random::value(), g = engine::Random::value(), b = engine::Random::value(),
                a = engine::Random::value();
    return {r, g, b, a};
}

// srcColor is the target and dstColor the running result, both shared by every caller. With
// randomFrameCount 2 the counter runs 0, 1, 2, 0, so calls 1 and 4 draw a new target.
engine::Color VolumeUtility::GetRandomLerpColor(int randomFrameCount, float lerpSpeed) {
    if (resetFrameCount == 0) {
        const float r = engine::Random::value(), g = engine::Random::value(), b = engine::Random::value();
        srcColor = {r, g, b, 1};
    }
    const float t = std::clamp(lerpSpeed, 0.0f, 1.0f);
    dstColor = {dstColor.r + (srcColor.r - dstColor.r) * t, dstColor.g + (srcColor.g - dstColor.g) * t,
                dstColor.b + (srcColor.b - dstColor.b) * t, dstColor.a + (srcColor.a - dstColor.a) * t};
    resetFrameCount = resetFrameCount + 1 > randomFrameCount ? 0 : resetFrameCount + 1;
    return dstColor;
}

namespace {
// A function-local static is built on first use, so registrations from static initialisers
// elsewhere can run in any order.
std::map<std::string, RendererRegistry::Factory>& factories() {
    static std::map<std::string, RendererRegistry::Factory> f;
    return f;
}
}  // namespace

void RendererRegistry::Register(const std::string& typeName, Factory factory) {
    factories()[typeName] = std::move(factory);
}

const RendererRegistry::Factory* RendererRegistry::Find(const std::string& typeName) {
    auto it = factories().find(typeName);
    // Map nodes do not move, so the pointer stays valid when other names are registered later.
    return it == factories().end() ? nullptr : &it->second;
}

std::vector<std::string> RendererRegistry::names() {
    std::vector<std::string> out;
    for (auto& [name, f] : factories()) out.push_back(name);
    return out;
}

}  // namespace QKPostProcessing
