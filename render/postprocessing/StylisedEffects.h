/*
 * Declares the parameter sets and renderers of a group of screen effects that run through the
 * volume framework. A renderer names its component as the template argument of VolumeRenderer, and
 * its Render takes an image in source to target using the values that component holds. Material
 * pointers start null, so Init has to come before Render. State that must outlive a frame, such as
 * the bullet-time timer or the noise texture latch, sits in the renderer. The one signal
 * travelling the other way is m_TimeReset, which is raised on the component and cleared by its
 * renderer.
 */
#pragma once
// Stylised full-screen effects of the "Else" menu folder: broken glass, a timed bullet-time flash,
// two-colour posterisation, a five-key colour gradient mapping, speed lines, a black-and-white
// transition, darkening of the dark areas first, a red/green channel split and flow-map
// distortion. Each is a volume component and a renderer; the kernels of their shaders are in
// StylisedEffects.cpp, each formula documented beside it.
#include <array>
#include <string>

#include "engine/render/Shader.h"
#include "render/postprocessing/VolumeFramework.h"

namespace QKPostProcessing {

// A text volume parameter; blends like an integer (the target's text once its weight is above 0).
class StringParameter : public engine::VolumeParameter<std::string> {
public:
    // Explicit, so a bare string does not silently turn into a parameter. Assigning text goes
    // through the base operator= brought in below, which this class's own implicit assignment
    // operators would otherwise hide.
    explicit StringParameter(std::string value = {}, bool overrideState = false)
        : engine::VolumeParameter<std::string>(std::move(value), overrideState) {}
    using engine::VolumeParameter<std::string>::operator=;
    // "{value} ({override})", as a debugger shows it.
    std::string ToString() const;
};

// ---- components

class BrokenGlass : public VolumeSetting {
public:
    engine::TextureParameter bumpTexture{nullptr};
    engine::Vector2Parameter bumpScale{engine::Vector2(1, 1)};
    // The arguments are the start value, the lowest and the highest: here 0 in a range of 0 to 1,
    // so an assigned 1.5 ends up as 1.
    engine::ClampedFloatParameter gray{0.0f, 0.0f, 1.0f};
    engine::FloatParameter strenth{1.0f};
};

// The parameters are blended by the volumes, but m_TimeReset is a plain bool without an override
// flag, so blending does not carry it. It has to be raised on the very instance the renderer
// reads.
class BulletTime : public VolumeSetting {
public:
    // Length of the flash on the renderer's timer, with a lower limit but no upper one. With the
    // default 5 and a steady frame time of 0.02, the effect stays active for about 250 frames. At
    // 0 it ends on the first frame that adds any time.
    engine::MinFloatParameter bulletTimesTime{5.0f, 0.0f};
    engine::MinFloatParameter bulletTimesBloomSpeed{1.0f, 0.0f};
    engine::ClampedFloatParameter bulletTimeRadialBlurPower{0.05f, 0.0f, 0.5f};
    engine::ClampedIntParameter bulletTimeRadialBlurQuality{5, 0, 10};
    engine::ColorParameter bulletTimeColor{engine::Color{1, 1, 1, 1}};
    // A request to restart the renderer's timer; the renderer clears it.
    bool m_TimeReset = false;
};

class ColorDichotomization : public VolumeSetting {
public:
    engine::ColorParameter color1{engine::Color{0, 0, 0, 1}};
    engine::ColorParameter color2{engine::Color{1, 1, 1, 1}};
    engine::ClampedFloatParameter threshold{0.5f, 0.0f, 1.0f};
    engine::ClampedFloatParameter smoothness{0.01f, 0.0f, 1.0f};
};

// color0 sits at 0 and color4 at 1; an interior colour's override flag is its on-switch.
class ColorGradientMapping : public VolumeSetting {
public:
    engine::ColorParameter color0{engine::Color{0, 0, 0, 1}, true};
    engine::ColorParameter color4{engine::Color{1, 1, 1, 1}, true};
    // The interior colours leave the override argument out, while both end colours and the
    // positions pass true. A position's flag therefore says nothing about whether its key is used.
    // With only color2 switched on, the keys lie at 0, 0.5 and 1; with all three on, at 0, 0.25,
    // 0.5, 0.75 and 1.
    engine::ColorParameter color1{engine::Color{0.5f, 0.5f, 0.5f, 1}};
    // The three positions are clamped to 0..1 one by one, not against one another, so keeping them
    // in ascending order is up to whoever sets them.
    engine::ClampedFloatParameter position1{0.25f, 0.0f, 1.0f, true};
    engine::ColorParameter color2{engine::Color{0.5f, 0.5f, 0.5f, 1}};
    engine::ClampedFloatParameter position2{0.5f, 0.0f, 1.0f, true};
    engine::ColorParameter color3{engine::Color{0.5f, 0.5f, 0.5f, 1}};
    engine::ClampedFloatParameter position3{0.75f, 0.0f, 1.0f, true};
    engine::ClampedFloatParameter threshold{0.5f, 0.0f, 1.0f, true};
    engine::ClampedFloatParameter smoothness{0.01f, 0.0f, 1.0f, true};
};

class Line : public VolumeSetting {
public:
    DirectionParameter JitterDirection{Direction::Horizontal};
    IntervalTypeParameter intervalType{IntervalType::Random};
    engine::ClampedFloatParameter frequency{0.0f, 0.0f, 100.0f};
    engine::ClampedFloatParameter JitterIndensity{0.1f, 0.0f, 1.0f};
    engine::ClampedFloatParameter slope{0.0f, -5.0f, 5.0f};
};

class QKBlackWhite : public VolumeSetting {
public:
    engine::ColorParameter addColor{engine::Color{1, 1, 1, 1}};
};

class QKDarken : public VolumeSetting {
public:
    // The renderer keeps no elapsed time for this effect, unlike the bullet-time one, so a gradual
    // change of this value has to come from the volume or from code that sets it.
    engine::ClampedFloatParameter darkenProgress{0.0f, 0.0f, 1.0f};
    engine::ClampedFloatParameter darkenSpeed{0.2f, 0.0f, 1.0f};
};

class RGSplit : public VolumeSetting {
public:
    engine::ClampedFloatParameter speedX{0.5f, -10.0f, 10.0f};
    engine::ClampedFloatParameter speedY{0.5f, -10.0f, 10.0f};
    engine::ClampedFloatParameter noiseScale{0.2f, 0.0f, 2.0f};
    engine::ClampedFloatParameter timeScale{0.0f, 0.0f, 10.0f};
    engine::Vector4Parameter rbAmplitude{engine::Vector4(0.03f, 0, -0.01f, 0)};
    // Taken up once: after the renderer has bound a texture, assigning or blending in another one
    // does not change the picture.
    engine::TextureParameter noiseTex{nullptr};
    engine::ClampedFloatParameter intensity{1.0f, 0.0f, 1.0f};
};

class Flowmap : public VolumeSetting {
public:
    // A texture here wins over the global texture named by flowMapTexNameID.
    engine::TextureParameter flowMapTex{nullptr};
    // Switches whole, not gradually: at a weight of 0.1 the target's name is already in force,
    // while a float such as flowSpeed has covered only a tenth of its way.
    StringParameter flowMapTexNameID{};
    engine::BoolParameter RGOnlyMap{true};
    engine::FloatParameter flowSpeed{0.0f};
    engine::BoolParameter panFlowMap{false};
    engine::Vector2Parameter panSpeed{engine::Vector2(0, 0.2f)};
    engine::FloatParameter uvOffsetScale{1.0f};
};

// ---- renderers

class BrokenGlassRenderer : public VolumeRenderer<BrokenGlass> {
public:
    static constexpr const char* PROFILER_TAG = "BrokenGlass";
    // Functions instead of static data, so including this header sets up no id during static
    // initialisation.
    struct ShaderIDs {
        static int BumpTex();
        static int Params();
    };
    const QKRendererMenu* menu() const override;
    void Init() override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int downSample) override;
    // A raw pointer with no destructor in this class to release it: destroying the renderer leaves
    // the material alone, and a copied renderer would share it.
    engine::Material* m_BlitMaterial = nullptr;
    // Lives in the renderer, so a component that Render does not rewrite keeps its value from the
    // previous call.
    engine::Vector4 _Params{0};
};

class BulletTimeRenderer : public VolumeRenderer<BulletTime> {
public:
    static constexpr const char* PROFILER_TAG = "Bullet Time";
    // This renderer does not override menu() as the others here do; it gives its shader name as a
    // constant instead.
    static constexpr const char* kShaderName = "Hidden/PostProcessing/Else/BulletTime";
    struct ShaderContants {
        static int OriginPos();
        static int BlurPower();
        static int BlurQuality();
        static int BulletTimeColor();
    };
    // Advances the timer by the frame time once per engine frame (later queries of the same frame
    // answer alike), answers false once it has passed bulletTimesTime; m_TimeReset restarts it.
    bool IsActive() const override;
    void Init() override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int downSample) override;
    engine::Material* m_BliteMaterial = nullptr;
    // Mutable because the const IsActive advances it. Asking is what moves the clock: in a frame
    // without a query it stands still. It starts at 0, so a new renderer begins with a full flash,
    // without any reset request.
    mutable float timeCount = 0;

private:
    // Number of the frame last added to the timer. The -1 matches no real frame, so the first
    // query always counts; without this guard, two queries in one frame would run the flash at
    // double speed.
    mutable long long countedFrame_ = -1;
    // Answer given again to later queries of the counted frame. The initial false is not handed
    // out, since the first query computes a fresh one.
    mutable bool frameAnswer_ = false;
};

class ColorDichotomizationRenderer : public VolumeRenderer<ColorDichotomization> {
public:
    static constexpr const char* PROFILER_TAG = "ColorDichotomization";
    struct ShaderIDs {
        static int Color1();
        static int Color2();
        static int Threshold();
        static int Smoothness();
    };
    const QKRendererMenu* menu() const override;
    void Init() override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int downSample) override;
    engine::Material* m_BlitMaterial = nullptr;
};

class ColorGradientMappingRenderer : public VolumeRenderer<ColorGradientMapping> {
public:
    static constexpr const char* PROFILER_TAG = "ColorGradientMapping";
    // Three interior keys plus the two fixed ends make the five colours that Color(index) covers,
    // so index must stay within 0 to 4. Changing this count also means changing the component's
    // fields and the shader.
    static constexpr int INTERIOR_KEY_COUNT = 3;
    struct ShaderIDs {
        static int Color(int index);  // "_Color0" .. "_Color4"
        static int Positions();
        static int Transition();
    };
    const QKRendererMenu* menu() const override;
    void Init() override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int downSample) override;
    engine::Material* m_BlitMaterial = nullptr;
    std::array<engine::Color, INTERIOR_KEY_COUNT> m_InteriorColors{};
    std::array<float, INTERIOR_KEY_COUNT> m_InteriorPositions{};
};

class LineRenderer : public VolumeRenderer<Line> {
public:
    static constexpr const char* PROFILER_TAG = "LineEffect";
    // Must match the keyword in the shader letter for letter, because it is looked up as text.
    static constexpr const char* kInfiniteKeyword = "USING_FREQUENCY_INFINITE";
    struct ShaderIDs {
        static int Params();
        static int Slope();
        static int MainTex();
    };
    const QKRendererMenu* menu() const override;
    void Init() override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int downSample) override;
    // The only renderer here that answers the framework's depth question itself; removing the
    // override falls back to the base class's answer.
    bool UseDepth() const override { return true; }
    engine::Material* m_BlitMaterial = nullptr;
    // Kept as a member so that a value chosen in one Render call is still there in the next; it is
    // 0 until first set.
    float randomFrequency = 0;
};

class QKBlackWhiteRenderer : public VolumeRenderer<QKBlackWhite> {
public:
    static constexpr const char* PROFILER_TAG = "QKBlackWhite";
    struct ShaderIDs {
        static int AddColor();
    };
    const QKRendererMenu* menu() const override;
    void Init() override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int downSample) override;
    engine::Material* m_BlitMaterial = nullptr;
};

class QKDarkenRenderer : public VolumeRenderer<QKDarken> {
public:
    static constexpr const char* PROFILER_TAG = "QKDarken";
    struct ShaderIDs {
        static int Params();
    };
    const QKRendererMenu* menu() const override;
    void Init() override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int downSample) override;
    engine::Material* m_BlitMaterial = nullptr;
};

class RGSplitRenderer : public VolumeRenderer<RGSplit> {
public:
    static constexpr const char* PROFILER_TAG = "RGSplit";
    struct ShaderIDs {
        static int Params();
        static int RBAmplitude();
        static int Intensity();
        static int NoiseTex();
    };
    const QKRendererMenu* menu() const override;
    void Init() override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int downSample) override;
    engine::Material* m_BlitMaterial = nullptr;
    // The first noise texture seen stays bound for the renderer's lifetime.
    bool setTex = false;
};

class FlowmapRenderer : public VolumeRenderer<Flowmap> {
public:
    static constexpr const char* PROFILER_TAG = "Flowmap";
    // These three names select shader variants on the material. A keyword stays set on a material
    // until it is cleared, so a switch going from true to false needs an explicit disable.
    static constexpr const char* kRGOnly = "_RG_ONLY";
    static constexpr const char* kAnimateOn = "_ANIMATE_ON";
    static constexpr const char* kPanOn = "_PAN_FLOWMAP_ON";
    struct ShaderContants {
        static int UVOffsetScale();
        static int Speed();
        static int FlowmapUVSpeed();
        static int Flowmap();
    };
    const QKRendererMenu* menu() const override;
    void Init() override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int downSample) override;
    engine::Material* m_Material = nullptr;
};

}  // namespace QKPostProcessing
