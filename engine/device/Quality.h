#pragma once
// Render-quality state of the player: the quality level, the render pipeline's render scale, the
// global maximum shader level of detail and the graphics device. Only the values are kept here; the
// renderer reads them.
#include <string>
#include <vector>

namespace engine {

enum class GraphicsDeviceType { Null, OpenGLES2, OpenGLES3, Vulkan, OpenGLCore, Metal, Direct3D11 };

class QualitySettings {
public:
    // Level names by index: "Low", "Medium", "High", "VeryLow".
    static const std::vector<std::string>& names();
    static int GetQualityLevel();
    // Clamped to the known levels. Expensive changes (anti-aliasing and the like) are only counted.
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    // How many switches asked for the expensive changes.
    static int expensiveSwitches();

    // Render scale of the current render pipeline settings.
    static float renderScale();
    static void setRenderScale(float scale);
    // Shaders whose level of detail is above this are not used.
    static int globalMaximumLOD();
    static void setGlobalMaximumLOD(int lod);

    // The most detailed mesh level a level-of-detail group may use (0 the finest), and the factor on
    // the distances at which groups switch levels.
    static int maximumLODLevel();
    static void setMaximumLODLevel(int level);
    static float lodBias();
    static void setLodBias(float bias);

    // World distance up to which shadows are drawn.
    static float shadowDistance();
    static void setShadowDistance(float distance);

    static GraphicsDeviceType graphicsDeviceType();
    static void setGraphicsDeviceType(GraphicsDeviceType type);

    // Back to the start values (level 2, scale 1, no LOD limit, LOD level 0 and bias 1, shadows to
    // 150, Vulkan).
    static void reset();
};

}  // namespace engine
