#pragma once
// The forward renderer's built-in sampling shader. Its pass 0 halves a texture: each output texel is
// the bilinear read of the source at the texel's centre, which at half size is the mean of the 2 x 2
// source texels beneath it.
namespace engine {

class Shader;

struct SamplingShader {
    static constexpr const char* kName = "Hidden/Renderer/Sampling";
    // The built-in shader (made on first use, kept for the process): what the engine's lookup by
    // name finds under kName.
    static Shader* Builtin();
};

}  // namespace engine
