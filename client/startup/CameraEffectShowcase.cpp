/*
 * Builds a timed tour of camera effects and then plays it. The builder fills the volumes' profiles
 * with switched-off effects and generated textures, then hangs a child object with disabled
 * drivers and the running showcase on the effect camera. On start the showcase saves two gradient
 * presets; after that its update adds up frame time and enters the stages in order, each one
 * undoing the look before it. Drivers are found on the showcase's own object, while the speed
 * lines are switched in the global volume's profile. Stages are meant to be entered in sequence,
 * since each cleans up only after its predecessor.
 */
#include "client/startup/CameraEffectShowcase.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameCaptureRequest.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Volume.h"
#include "render/cameras/CameraBloom.h"
#include "render/cameras/CameraColorGradientMappingEffect.h"
#include "render/cameras/CameraVolumeEffects.h"
#include "render/features/SceneHelpers.h"
#include "render/postprocessing/QKPostProcessingManager.h"

ENGINE_REGISTER_COMPONENT(CameraEffectShowcase);

namespace {
// The cell noise and the flow map's centring are worked out from this size.
constexpr int kSide = 64;
constexpr const char* kFlowName = "_DemoFlowMap";

// A texture of kSide x kSide from fn(x, y) -> RGBA in 0..1, owned by the engine.
template <class F>
engine::Texture2D* generated(const char* name, F fn) {
    // Pixels are stored row by row, four bytes each: pixel (3, 2) starts at byte (2 * 64 + 3) * 4
    // = 524.
    engine::DecodedImage img;
    img.width = img.height = kSide;
    img.rgba.resize(static_cast<std::size_t>(kSide) * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const engine::Color c = fn(x, y);
            uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * kSide + x) * 4];
            // Reads the colour's four channels as an array, which relies on r, g, b and a lying
            // next to each other in that order. The clamp keeps the byte in range, and the added
            // 0.5 rounds to nearest: 0.5 becomes 128, not 127.
            for (int k = 0; k < 4; ++k)
                p[k] = static_cast<uint8_t>(std::clamp((&c.r)[k], 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    auto tex = std::make_unique<engine::Texture2D>(name, kSide, kSide);
    tex->SetImage(std::move(img));
    // Repeat lets an effect sample outside 0..1, with the picture tiling instead of smearing its
    // edge.
    tex->wrapMode = engine::TextureWrapMode::Repeat;
    return static_cast<engine::Texture2D*>(engine::Object::Adopt(std::move(tex)));
}

// A hash of the coordinates instead of a random generator, so each run draws the same picture. The
// unsigned products may overflow and simply wrap. The low sixteen bits divided by 65535 give 0 to
// 1 with both ends possible; (0, 0) gives exactly 0.
float hashNoise(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

// Two switches are set in opposite ways: the effect itself is enabled, but the component stays
// inactive, so nothing shows until active is turned on, as stage 3 does for the speed lines.
template <class T>
T* effectOn(engine::VolumeProfile& p) {
    T* c = p.Add<T>();
    c->enableEffect.Override(true);
    c->active = false;
    return c;
}

// Sets the colour keys alone; the gradient's other members keep the values they are created with.
engine::Gradient gradientOf(std::vector<engine::GradientColorKey> keys) {
    engine::Gradient g;
    g.colorKeys = std::move(keys);
    return g;
}

// Each look lasts a fraction of a capture interval: the next frame, which shows it, is asked for.
void log(const std::string& line) {
    engine::Debug::Log("[showcase] " + line);
    // The capture carries the same text as the log line, so a picture can be matched to its stage.
    engine::FrameCaptureRequest::Request("showcase: " + line);
}
}  // namespace

void buildEffectShowcase(engine::GameObject* globalVolume, engine::GameObject* effectCamera) {
    // Without either object, or without a volume on the first, nothing is built and no showcase
    // runs.
    if (!globalVolume || !effectCamera) return;
    auto* volume = globalVolume->GetComponent<engine::Volume>();
    if (!volume) return;
    // A profile already present is kept and extended, so its other effects stay.
    if (!volume->profile) volume->profile = std::make_shared<engine::VolumeProfile>();
    engine::VolumeProfile& profile = *volume->profile;

    // Generated inputs: value noise for the channel split, a normal map of cracks for the broken
    // glass, a swirl for the flow map (found by its global name).
    engine::Texture2D* noise = generated("DemoNoise", [](int x, int y) {
        // The integer division gives each block of 4 x 4 pixels one value, so the 64 x 64 texture
        // shows 16 x 16 grey cells.
        const float v = hashNoise(x / 4, y / 4);
        return engine::Color{v, v, v, 1};
    });
    engine::Texture2D* normal = generated("DemoCracks", [](int x, int y) {
        // Sine and cosine run from -1 to 1, so red and green stay between 0.1 and 0.9, around the
        // 0.5 that stands for no tilt in a normal map.
        const float d = std::sin(static_cast<float>(x + 2 * y) * 0.4f),
                    e = std::cos(static_cast<float>(3 * x - y) * 0.3f);
        return engine::Color{0.5f + 0.4f * d, 0.5f + 0.4f * e, 1, 1};
    });
    engine::Texture2D* flow = generated("DemoFlow", [](int x, int y) {
        // Half a pixel is added so that u and v are measured from the texture's centre: column 0
        // gives about -0.492 and column 63 about 0.492. The stored offset from 0.5 is (-v, u), at
        // right angles to (u, v), which makes the directions circle the centre.
        const float u = (static_cast<float>(x) + 0.5f) / kSide - 0.5f,
                    v = (static_cast<float>(y) + 0.5f) / kSide - 0.5f;
        return engine::Color{0.5f - v, 0.5f + u, 1, 1};
    });
    // The flow effect refers to the texture by this name and not by pointer, so both places must
    // use the same constant.
    engine::Shader::SetGlobalTexture(kFlowName, flow);

    effectOn<QKPostProcessing::ColorGradientMapping>(profile);
    effectOn<QKPostProcessing::RGSplit>(profile)->noiseTex.Override(noise);
    auto* line = effectOn<QKPostProcessing::Line>(profile);
    line->intervalType.Override(QKPostProcessing::IntervalType::Infinite);
    line->JitterIndensity.Override(0.35f);
    effectOn<QKPostProcessing::RadialBlur3>(profile);
    effectOn<QKPostProcessing::KawaseBlur>(profile);
    // Present for the look-up by name and texture; switched off in the showcase.
    auto* glass = effectOn<QKPostProcessing::BrokenGlass>(profile);
    glass->bumpTexture.Override(normal);
    glass->enableEffect.Override(false);
    auto* flowmap = effectOn<QKPostProcessing::Flowmap>(profile);
    flowmap->flowMapTexNameID.Override(kFlowName);
    flowmap->enableEffect.Override(false);

    // Names already on the manager's list are skipped, so a renderer configured elsewhere is not
    // listed twice.
    if (auto* manager = globalVolume->GetComponent<QKPostProcessing::QKPostProcessingManager>())
        for (const char* r :
             {"ColorGradientMappingRenderer", "RGSplitRenderer", "LineRenderer", "RadialBlurRenderer3",
              "KawaseBlurRenderer", "BrokenGlassRenderer", "FlowmapRenderer"})
            if (std::find(manager->renderers.begin(), manager->renderers.end(), r) ==
                manager->renderers.end())
                manager->renderers.emplace_back(r);

    auto* bloomVolume =
        engine::GameObject::Create(CameraBloomEffect::kBloomVolumeName)->AddComponent<engine::Volume>();
    // This profile starts empty; the bloom's threshold and intensity are set on the driver further
    // down.
    bloomVolume->profile = std::make_shared<engine::VolumeProfile>();

    if (!effectCamera->GetComponent<EnableCameraPostProcessing>())
        effectCamera->AddComponent<EnableCameraPostProcessing>();
    if (auto* data = effectCamera->GetComponent<engine::AdditionalCameraData>())
        data->renderPostProcessing = true;

    // The drivers sit on a child of the camera, made inactive so that none runs before its turn.
    auto* drivers = engine::GameObject::Create("EffectDrivers");
    drivers->transform()->SetParent(effectCamera->transform(), false);
    drivers->SetActive(false);
    auto* gradient = drivers->AddComponent<CameraColorGradientMappingEffect>();
    // Each driver is disabled while the object is still inactive, so activating the object at the
    // end does not start it.
    gradient->setEnabled(false);
    auto* split = drivers->AddComponent<CameraRGSplitEffect>();
    // Red and blue are moved by equal and opposite amounts, which puts the colour fringes on both
    // sides of an edge.
    split->ROffset = {0.012f, 0.004f};
    split->BOffset = {-0.012f, -0.004f};
    split->setEnabled(false);
    auto* blur = drivers->AddComponent<CameraBlurEffect>();
    blur->RadialBlurOffset = 0.3f;
    blur->RadialBlurIteration = 3;
    blur->KawaseBlurIteration = 2;
    // Must stay below kBlurSeconds: 2 s of blur in a stage of 2.4 s leaves 0.4 s in which its end
    // can be noticed and captured.
    blur->Duration = 2;
    blur->setEnabled(false);
    auto* bloom = drivers->AddComponent<CameraBloomEffect>();
    bloom->Threshold = 0.6f;
    bloom->Intensity = 1.5f;
    bloom->setEnabled(false);
    drivers->AddComponent<ActiveStageBloom>()->setEnabled(false);
    // The one component here that is left enabled; it switches the others on.
    drivers->AddComponent<CameraEffectShowcase>();
    // Comes last, once the drivers are configured and disabled. A driver added after this line
    // could run before its settings are in place.
    drivers->SetActive(true);
}

void CameraEffectShowcase::start() {
    auto* g = gameObject()->GetComponent<CameraColorGradientMappingEffect>();
    // Without the gradient driver both preset ids stay at -1.
    if (!g) return;
    const engine::Color black{0, 0, 0, 1}, white{1, 1, 1, 1};
    g->CurrentGradient = gradientOf(
        {{black, 0}, {engine::Color{0.9f, 0.3f, 0.1f, 1}, 0.45f}, {engine::Color{1, 0.9f, 0.4f, 1}, 1}});
    presetA_ = g->SaveCurrentAsPreset("Sunset");
    g->CurrentGradient = gradientOf({{engine::Color{0.02f, 0.05f, 0.2f, 1}, 0},
                                     {engine::Color{0.1f, 0.5f, 0.8f, 1}, 0.4f},
                                     {engine::Color{0.6f, 0.9f, 1, 1}, 0.75f},
                                     {white, 1}});
    // Set before the second save and put back below, so Sunset is saved at the driver's initial
    // smoothness.
    g->Smoothness = 0.5f;
    presetB_ = g->SaveCurrentAsPreset("Ice");
    // The current gradient served as a scratch area for the two saves; resetting it keeps Ice from
    // remaining as the driver's own setting.
    g->CurrentGradient = CameraColorGradientMappingEffect::CreateDefaultGradient();
    g->Smoothness = CameraColorGradientMappingEffect::DefaultSmoothness;
}

void CameraEffectShowcase::enter(int stage) {
    // Recorded before any look-up, so a stage whose components are missing still counts as entered
    // and the clock moves on.
    stage_ = stage;
    engine::GameObject* go = gameObject();
    auto* gradient = go->GetComponent<CameraColorGradientMappingEffect>();
    auto* split = go->GetComponent<CameraRGSplitEffect>();
    auto* blur = go->GetComponent<CameraBlurEffect>();
    auto* bloom = go->GetComponent<CameraBloomEffect>();
    auto* marker = go->GetComponent<ActiveStageBloom>();
    auto* global = engine::GameObject::Find(EnableCameraPostProcessing::kGlobalVolumeName);
    auto* volume = global ? global->GetComponent<engine::Volume>() : nullptr;
    // The speed lines have no driver on this object, so their component is fetched from the global
    // volume's profile and switched directly. It is null if the object, its volume, the profile or
    // the effect is absent.
    QKPostProcessing::Line* line =
        volume && volume->profile ? volume->profile->TryGet<QKPostProcessing::Line>() : nullptr;
    switch (stage) {
        case 0:
            if (!gradient) return;
            gradient->PresetId = presetA_;
            gradient->setEnabled(true);
            log("gradient mapping, preset " + std::to_string(presetA_) + " \"Sunset\"");
            break;
        case 1:
            // The driver is still enabled from stage 0, so changing the id is enough.
            if (gradient) gradient->PresetId = presetB_;
            log("gradient mapping, preset " + std::to_string(presetB_) + " \"Ice\"");
            break;
        case 2:
            if (gradient) gradient->setEnabled(false);
            if (split) split->setEnabled(true);
            log("channel split");
            break;
        case 3:
            if (split) split->setEnabled(false);
            if (line) line->active = true;
            log("speed lines");
            break;
        case 4:
            // Turns off the shared profile's component before the blur starts; otherwise the lines
            // would stay over the later looks.
            if (line) line->active = false;
            if (blur) blur->setEnabled(true);
            log("blur for 2 s");
            break;
        case 5:
            if (blur) blur->setEnabled(false);
            if (marker) marker->setEnabled(true);
            if (bloom) bloom->setEnabled(true);
            log("stage bloom on \"Bloom Volume\"");
            break;
        // Stage 5 is the last: no later stage follows to switch the bloom off, so it stays on.
        default:
            break;
    }
}

void CameraEffectShowcase::update() {
    // The clock starts with the scripts, so that they see every look, the first one included.
    if (stage_ < 0 && !ROZazuvi::LuaScriptManager::Instance().bInitedLua()) return;
    // Once stage 0 has been entered, the script check above is no longer consulted, so the clock
    // keeps running whatever the scripts do later.
    elapsed_ += engine::Time::deltaTime();
    // When each stage ends, in seconds from the start.
    constexpr float kEnds[] = {kStepSeconds, 2 * kStepSeconds, 3 * kStepSeconds, 4 * kStepSeconds,
                               4 * kStepSeconds + kBlurSeconds};
    // Stage 0 is entered before the loop, so it is logged even after a long frame. The ends are
    // 0.4, 0.8, 1.2, 1.6 and 4.0 s; if elapsed_ jumps from 0.1 to 1.0, the loop enters stages 1
    // and 2 in one frame and stops before 1.2. The bound of 5 also keeps the index inside the
    // table.
    if (stage_ < 0) enter(0);
    while (stage_ >= 0 && stage_ < 5 && elapsed_ > kEnds[stage_]) enter(stage_ + 1);
    // The timed blur switches its look off by itself; the frame after shows the picture without it.
    if (stage_ == 4 && !blurEnded_)
        if (auto* blur = gameObject()->GetComponent<CameraBlurEffect>();
            blur && blur->Duration > 0 && blur->mAnimTime > blur->Duration) {
            // Set so the end is logged once; without it, each remaining frame of the stage would
            // log again and ask for another capture.
            blurEnded_ = true;
            // The cast prints "2"; std::to_string of the float would print "2.000000".
            log("blur ended after " + std::to_string(static_cast<int>(blur->Duration)) + " s");
        }
}
