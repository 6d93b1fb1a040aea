/*
 * Builds the surface kernels of the scene shaders and registers them by name during static
 * initialisation. A kernel works in two stages: the outer function reads the material's colours,
 * numbers and images, and the function it returns shades one surface point from those captured
 * values. The inner functions therefore look up no properties, and a missing image is settled
 * beforehand by returning a different inner function or a plain tint.
 */
#include "render/features/SceneShaders.h"

#include <cmath>

#include "engine/render/SurfaceShaders.h"

namespace {
using namespace engine;

Color mul(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

SurfaceKernel unlit() {
    return [](const KernelInput& in) -> SurfaceFunction {
        const Color tint = in.material.HasProperty("_Color") ? in.ColorOf("_Color") : Color{1, 1, 1, 1};
        const SampledImage tex = in.Image("_MainTex");
        if (!tex) return [tint](const SurfaceInput&) { return tint; };
        // The v coordinate is flipped for material textures, so uv (0.25, 0) samples the image at
        // (0.25, 1). The screen-space reads in the kernels below are not flipped.
        return [tint, tex](const SurfaceInput& s) { return mul(tint, tex.sample(s.uv.x, 1.0f - s.uv.y)); };
    };
}

SurfaceKernel laser() {
    return [](const KernelInput& in) -> SurfaceFunction {
        const Color c = in.material.HasProperty("_Color") ? in.ColorOf("_Color") : Color{1, 0.2f, 0.1f, 1};
        const Vector3 hit(in.Vector("_HitPos"));
        const float r = in.Float("_Radius");
        // A zero, negative, infinite or NaN radius becomes 1, which keeps the division by it
        // defined.
        const float radius = r > 0 && std::isfinite(r) ? r : 1.0f;
        return [c, hit, radius](const SurfaceInput& s) {
            const float d = glm::length(s.position - hit) / radius;
            // Quadratic falloff: with radius 2, a point 0.5 away has d = 0.25 and keeps 0.5625 of
            // the alpha; from the radius outwards nothing is left.
            const float k = d >= 1 ? 0.0f : (1 - d) * (1 - d);
            return Color{c.r, c.g, c.b, c.a * k};
        };
    };
}

SurfaceKernel haze() {
    return [](const KernelInput& in) -> SurfaceFunction {
        const SampledImage grab = in.Image("_GrabbedTexture");
        const Color tint = in.material.HasProperty("_Color") ? in.ColorOf("_Color") : Color{1, 1, 1, 1};
        const float st = in.Float("_Strength");
        // An explicit strength of 0 also selects 0.01, while a negative one is kept and reverses
        // the shift.
        const float strength = st != 0 && std::isfinite(st) ? st : 0.01f;
        // Alpha 0 lets the alpha blend leave the background as it is when there is no grabbed
        // image.
        if (!grab) return [tint](const SurfaceInput&) { return Color{tint.r, tint.g, tint.b, 0}; };
        return [grab, tint, strength](const SurfaceInput& s) {
            // The factor 25 is in radians, so a uv range of 1 holds about four ripples (25 / 6.283
            // = 3.98).
            const float du = strength * std::sin(s.uv.y * 25.0f), dv = strength * std::cos(s.uv.x * 25.0f);
            const Color g = grab.sample(s.screen.x + du, s.screen.y + dv);
            return Color{g.r * tint.r, g.g * tint.g, g.b * tint.b, tint.a};
        };
    };
}

SurfaceKernel mirror() {
    return [](const KernelInput& in) -> SurfaceFunction {
        const Color tint = in.material.HasProperty("_Color") ? in.ColorOf("_Color") : Color{1, 1, 1, 1};
        const SampledImage reflection = in.Image("_PlanarReflectionTex");
        if (!reflection) return [tint](const SurfaceInput&) { return tint; };
        return [tint, reflection](const SurfaceInput& s) {
            return mul(tint, reflection.sample(s.screen.x, s.screen.y));
        };
    };
}

const SurfaceRegistration regUnlit(SceneShaders::kUnlit,
                                   {RenderQueue::kGeometry,
                                    {{ShaderTags::kForward, BlendMode::Off, true, true, unlit()}}});
const SurfaceRegistration regTransparent(SceneShaders::kTransparent,
                                         {RenderQueue::kTransparent,
                                          {{ShaderTags::kForward, BlendMode::Alpha, true, false, unlit()}}});
const SurfaceRegistration regLaser(SceneShaders::kLaser,
                                   {RenderQueue::kTransparent,
                                    {{ShaderTags::kForward, BlendMode::Additive, true, false, laser()}}});
const SurfaceRegistration regHaze(SceneShaders::kHaze,
                                  {RenderQueue::kTransparent,
                                   {{ShaderTags::kForward, BlendMode::Alpha, true, false, haze()}}});
const SurfaceRegistration regMirror(SceneShaders::kMirror,
                                    {RenderQueue::kGeometry,
                                     {{ShaderTags::kForward, BlendMode::Off, true, true, mirror()}}});
}  // namespace

// The extern declaration gives the constant external linkage, which a namespace-scope const lacks
// by default. Another translation unit that refers to it makes the linker take this object from a
// static library, and the registrations above come with it.
extern const bool fish_scene_shaders;
const bool fish_scene_shaders = true;
