/*
 * Registers the sampling shader's single pass in two forms, per pixel and per row, both reading
 * the source bilinearly. Builtin makes the shader object under the same name.
 */
#include "engine/render/Sampling.h"

#include <memory>

#include "engine/render/Shader.h"
#include "engine/render/ShaderKernels.h"
#include "engine/render/TapKernels.h"

namespace engine {

namespace {
PassKernel halve() {
    return [](const KernelInput& in) -> PixelFunction {
        // Copied into the returned function, which can outlive the input reference.
        const SampledImage src = in.source;
        return [src](float u, float v) { return src.sample(u, v, FilterMode::Bilinear); };
    };
}

RowKernel halveRows() {
    return [](const KernelInput& in) {
        return TapRows(in.source, in.width, in.height, {Tap{}}, FilterMode::Bilinear);
    };
}

const KernelRegistration kSampling(SamplingShader::kName, {halve()}, {halveRows()});
}  // namespace

Shader* SamplingShader::Builtin() {
    static const std::unique_ptr<Shader> shader =
        std::make_unique<Shader>(kName, std::vector<std::string>{"_MainTex"});
    return shader.get();
}

}  // namespace engine
