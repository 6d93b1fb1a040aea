#pragma once
// Particle systems as data: the main and emission settings that the framework reads. Simulation and
// drawing belong to the renderer.
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/AnimationCurve.h"
#include "engine/render/Material.h"

namespace engine {

class Sprite;

enum class ParticleSystemCurveMode { Constant = 0, Curve = 1, TwoCurves = 2, TwoConstants = 3 };

// A setting that is a constant, a curve (scaled by the multiplier), a random value between two
// curves, or a random value between two constants.
struct MinMaxCurve {
    ParticleSystemCurveMode mode = ParticleSystemCurveMode::Constant;
    float constant = 0;
    float constantMin = 0;
    float constantMax = 0;
    float curveMultiplier = 1;
    // `curveMax` is the curve of the Curve mode.
    AnimationCurve curveMin;
    AnimationCurve curveMax;

    MinMaxCurve() = default;
    MinMaxCurve(float value) : constant(value), constantMax(value) {}
    static MinMaxCurve Constant(float value) { return MinMaxCurve(value); }
    static MinMaxCurve TwoConstants(float min, float max);
    static MinMaxCurve Curve(float multiplier, AnimationCurve curve);
    static MinMaxCurve TwoCurves(float multiplier, AnimationCurve min, AnimationCurve max);
};

class ParticleSystem : public Component {
public:
    struct MainModule {
        float duration = 5;
        bool loop = true;
        MinMaxCurve startDelay{0};
        MinMaxCurve startLifetime{5};
    };
    struct EmissionModule {
        bool enabled = true;
        MinMaxCurve rateOverTime{10};
    };

    // Frames of the particles' sprite sheet: the sprites in slot order.
    struct TextureSheetAnimationModule {
        bool enabled = false;
        int spriteCount() const { return static_cast<int>(sprites.size()); }
        // Null for a slot out of range or a sprite that is gone.
        Sprite* GetSprite(int index) const;
        // Nothing for a slot out of range.
        void SetSprite(int index, Sprite* sprite);
        void AddSprite(Sprite* sprite);
        std::vector<Ref<Sprite>> sprites;
    };

    MainModule main;
    EmissionModule emission;
    TextureSheetAnimationModule textureSheetAnimation;

    // Starts emitting (this system and, with `withChildren`, the systems of its descendants). A system
    // that plays already goes on. Each call counts as one play request of every system it reaches.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    bool isPlaying() const { return playing_; }
    // Play requests so far: what effect players are checked against.
    int playCount() const { return playCount_; }
    // Particles alive now. This engine draws no particles: always 0.
    int particleCount() const { return 0; }

    ENGINE_CLONEABLE(ParticleSystem)

private:
    bool playing_ = false;
    int playCount_ = 0;
};

// Draws the particles of the particle system on the same object.
class ParticleSystemRenderer : public Renderer {
public:
    ENGINE_CLONEABLE(ParticleSystemRenderer)
};

}  // namespace engine
