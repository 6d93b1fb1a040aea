/*
 * Holds the quality values in one State that s() creates on first use; the getters read a field
 * and the setters replace it, so a change shows in the next read. Only SetQualityLevel limits its
 * input, the other setters store what they are given. There is no lock, so callers on several
 * threads have to coordinate among themselves.
 */
#include "engine/device/Quality.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
struct State {
    int level = 2;
    int expensive = 0;
    float renderScale = 1.0f;
    // The largest int, so at the start no shader level of detail lies above the limit.
    int maximumLOD = 0x7FFFFFFF;
    int maximumLODLevel = 0;
    float lodBias = 1.0f;
    float shadowDistance = 150.0f;
    GraphicsDeviceType device = GraphicsDeviceType::Vulkan;
};
State& s() {
    static State st;
    return st;
}
}  // namespace

const std::vector<std::string>& QualitySettings::names() {
    static const std::vector<std::string> n{"Low", "Medium", "High", "VeryLow"};
    return n;
}

int QualitySettings::GetQualityLevel() {
    return s().level;
}

// Four names give the range 0 to 3: -1 becomes 0 and 7 becomes 3, which is "VeryLow", as the index
// does not rise with quality. The counter grows even when the level stays the same.
void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    s().level = std::clamp(index, 0, static_cast<int>(names().size()) - 1);
    if (applyExpensiveChanges) ++s().expensive;
}

int QualitySettings::expensiveSwitches() {
    return s().expensive;
}
float QualitySettings::renderScale() {
    return s().renderScale;
}
void QualitySettings::setRenderScale(float scale) {
    s().renderScale = scale;
}
int QualitySettings::globalMaximumLOD() {
    return s().maximumLOD;
}
void QualitySettings::setGlobalMaximumLOD(int lod) {
    s().maximumLOD = lod;
}
int QualitySettings::maximumLODLevel() {
    return s().maximumLODLevel;
}
void QualitySettings::setMaximumLODLevel(int level) {
    s().maximumLODLevel = level;
}
float QualitySettings::lodBias() {
    return s().lodBias;
}
void QualitySettings::setLodBias(float bias) {
    s().lodBias = bias;
}
float QualitySettings::shadowDistance() {
    return s().shadowDistance;
}
void QualitySettings::setShadowDistance(float distance) {
    s().shadowDistance = distance;
}
GraphicsDeviceType QualitySettings::graphicsDeviceType() {
    return s().device;
}
void QualitySettings::setGraphicsDeviceType(GraphicsDeviceType type) {
    s().device = type;
}
// The switch counter goes back to 0 as well.
void QualitySettings::reset() {
    s() = State{};
}

}  // namespace engine
