#pragma once
// The CPU shaders: each shader name maps to one C++ kernel per pass. A pass kernel is prepared
// once per draw (it reads the material and global values it needs) and gives the function that
// computes one output pixel from its texture coordinate (u right, v down, texel centres at
// (x + 0.5) / width). Pixel functions must be pure: the executor calls them from several threads.
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Material.h"

namespace engine {

class RenderTexture;
class ScriptableRenderContext;

// A texture as kernels read it: RGBA floats (render textures), 8-bit RGBA or 8-bit alpha (Texture2D;
// an alpha texel reads as (0, 0, 0, a)).
struct SampledImage {
    const float* floats = nullptr;
    const unsigned char* bytes = nullptr;
    int channels = 4;  // of `bytes`: 4 or 1
    int width = 0, height = 0;
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrap = TextureWrapMode::Clamp;

    explicit operator bool() const { return (floats || bytes) && width > 0 && height > 0; }
    // The texel at integer coordinates after wrapping.
    Color texel(int x, int y) const;
    // A texel index in [0, n) for any index, by the wrap mode.
    static int wrapIndex(int i, int n, TextureWrapMode mode);
    // Bilinear filtering along one axis at `position` in texels (texel centres at i + 0.5): sets the
    // first of the two texels and gives the weight of the second, in steps of 1/256 as texture units
    // filter, so a position within half a step of a texel centre reads that texel alone.
    static float bilinearSplit(double position, int& first);
    // floor(x) as a texel index, without a library call; NaN and values beyond +-1e9 are held there.
    static int floorIndex(double x) {
        if (!(x > -1e9 && x < 1e9)) x = x > 0 ? 1e9 : -1e9;
        const int i = static_cast<int>(x);
        return x < i ? i - 1 : i;
    }
    // Point: the texel under (u, v); bilinear/trilinear: the four nearest texels weighted (see
    // bilinearSplit).
    Color sample(float u, float v) const;
    Color sample(float u, float v, FilterMode mode) const;

    static SampledImage of(const Texture* texture);
};

// What a pass reads while it is prepared.
class KernelInput {
public:
    KernelInput(const Material& material, const ScriptableRenderContext& context, SampledImage source,
                int width, int height)
        : material(material), context(context), source(source), width(width), height(height) {}
    const Material& material;
    const ScriptableRenderContext& context;
    SampledImage source;  // "_MainTex"
    int width, height;    // the output size

    // The material's value when it has one, else the global value of that name, else zero.
    float Float(const std::string& name) const;
    Vector4 Vector(const std::string& name) const;
    // The material's vector array; empty when it has none.
    const std::vector<Vector4>& VectorArray(const std::string& name) const {
        return material.GetVectorArray(name);
    }
    Color ColorOf(const std::string& name) const;
    // The material's texture, else the global texture; empty when neither exists.
    SampledImage Image(const std::string& name) const;
    bool Keyword(const std::string& keyword) const;
};

using PixelFunction = std::function<Color(float u, float v)>;
using PassKernel = std::function<PixelFunction(const KernelInput&)>;

// The row form of a pass, where one is registered: fills the output row y (width RGBA floats) with
// what the pixel function gives for that row, only faster. The executor runs it instead of the
// pixel function when the pass kernel gives one; an empty result falls back to the pixel function.
using RowFunction = std::function<void(int y, float* row)>;
using RowKernel = std::function<RowFunction(const KernelInput&)>;

class ShaderKernels {
public:
    // Replaces the shader's kernels.
    static void Register(const std::string& shader, std::vector<PassKernel> passes);
    // Null when the shader has no kernels.
    static const std::vector<PassKernel>* Find(const std::string& shader);
    // Row forms by pass (an empty entry: none for that pass); replaces the shader's row forms.
    static void RegisterRows(const std::string& shader, std::vector<RowKernel> passes);
    static const std::vector<RowKernel>* FindRows(const std::string& shader);
};

// Kernels and shaders register at start-up from static objects:
//   static const engine::KernelRegistration reg("Hidden/X", {pass0, pass1});
struct KernelRegistration {
    KernelRegistration(const std::string& shader, std::vector<PassKernel> passes) {
        ShaderKernels::Register(shader, std::move(passes));
    }
    KernelRegistration(const std::string& shader, std::vector<PassKernel> passes,
                       std::vector<RowKernel> rows) {
        ShaderKernels::Register(shader, std::move(passes));
        ShaderKernels::RegisterRows(shader, std::move(rows));
    }
};

}  // namespace engine
