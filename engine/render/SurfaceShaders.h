#pragma once
// The CPU shaders that draw meshes: each shader name maps to its render queue and its passes. A pass
// is tagged (which draws pick it), has its blend and depth switches, and a surface kernel: prepared
// once per draw from the material and global values (as the image kernels of ShaderKernels.h), it
// gives the function that colours one covered pixel from its interpolated world position and
// texture coordinate. Surface functions must be pure: the rasteriser calls them from several threads.
#include <functional>
#include <string>
#include <vector>

#include "engine/render/ShaderKernels.h"

namespace engine {

// Shader-pass tags of the forward renderer.
namespace ShaderTags {
inline constexpr const char* kDefaultUnlit = "SRPDefaultUnlit";
inline constexpr const char* kForward = "UniversalForward";
inline constexpr const char* kForwardOnly = "UniversalForwardOnly";
}  // namespace ShaderTags

// Render-queue values: opaque draws up to kOpaqueMax, transparent ones above it.
namespace RenderQueue {
inline constexpr int kGeometry = 2000, kOpaqueMax = 2500, kTransparent = 3000, kMax = 5000;
}

enum class BlendMode {
    Off,       // the source replaces the target
    Alpha,     // source over target by the source's alpha
    Additive,  // target + source x source alpha
};

struct SurfaceInput {
    Vector3 position{0};  // world
    Vector2 uv{0};        // the mesh's texture coordinate
    Vector2 screen{0};    // the pixel centre in the target (0..1, v down)
};

using SurfaceFunction = std::function<Color(const SurfaceInput&)>;
using SurfaceKernel = std::function<SurfaceFunction(const KernelInput&)>;

struct SurfacePass {
    std::string tag = ShaderTags::kForward;
    BlendMode blend = BlendMode::Off;
    bool zTest = true;   // draw only where nothing nearer was drawn
    bool zWrite = true;  // record the depth of what is drawn
    SurfaceKernel kernel;
};

struct SurfaceShader {
    int renderQueue = RenderQueue::kGeometry;
    std::vector<SurfacePass> passes;
};

class SurfaceShaders {
public:
    // Replaces the shader's passes.
    static void Register(const std::string& shader, SurfaceShader definition);
    // Null when the shader draws no meshes.
    static const SurfaceShader* Find(const std::string& shader);
    // The material's queue, else its shader's; -1 when the shader draws no meshes.
    static int QueueOf(const Material& material);
};

// Surface shaders register at start-up from static objects, as the image kernels do.
struct SurfaceRegistration {
    SurfaceRegistration(const std::string& shader, SurfaceShader definition) {
        SurfaceShaders::Register(shader, std::move(definition));
    }
};

}  // namespace engine
