/*
 * Builds a small overdraw test scene and runs a counter on it for one frame in every `interval`.
 * buildOverdrawShowcase makes the quads, their camera, the report canvas and the disabled monitor,
 * then hands monitor and camera to the showcase. From there update drives everything: it waits for
 * the setting, then alternates between a counted frame and a long idle stretch through
 * setSampling. The result of a counted frame is read at the next update, so switching on and
 * logging happen in different frames.
 */
#include "client/startup/OverdrawShowcase.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "client/core/app/GameManager.h"
#include "client/core/data/LocalSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/device/Input.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Material.h"
#include "engine/render/OverdrawKernels.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/UI.h"
#include "render/features/SceneShaders.h"

namespace ROZazuvi::startup {

namespace {

// Case is folded first, so "True", "TRUE" and "1" all pass; anything else, the empty string
// included, is false. The unsigned char cast keeps tolower defined for bytes above 127.
bool truthful(const std::string& value) {
    std::string v;
    for (char c : value) v.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return v == "true" || v == "1";
}

// No value means "ask again next frame", while false is final. A loaded config without the key
// gives false, not an empty result.
std::optional<bool> gameSetting() {
    if (!GameManager::HasInstance()) return std::nullopt;
    const auto config = GameManager::Instance().GameConfig();
    if (!config) return std::nullopt;
    return truthful(config->Get(OverdrawShowcase::kSetting).value_or(""));
}

// Relies on the letter key codes being numbered by their lowercase character codes.
constexpr auto keyOf(char letter) {
    return static_cast<engine::KeyCode>(letter);
}

// Only the monitored camera sees the quads: the others (some made later, by scripts) lose the layer.
void hideQuadsFromOtherCameras(const engine::Camera* monitored) {
    for (engine::Camera* c : engine::Camera::allCameras())
        if (c != monitored) c->cullingMask &= ~(1 << OverdrawShowcase::kLayer);
}

}  // namespace

void OverdrawShowcase::update() {
    if (!decided_) {
        // A `setting` function, when given, replaces the game's settings entirely.
        const std::optional<bool> wanted = setting ? setting() : gameSetting();
        if (!wanted) return;
        decided_ = true;
        on_ = *wanted;
        // The choice is made once: after this the component gets no more updates, so a later
        // change of the setting has no effect.
        if (!on_ || !monitor || !camera) {
            setEnabled(false);
            return;
        }
        engine::Debug::Log("fishclient: overdraw monitor on, a sample every " + std::to_string(interval) +
                           " frames");
    }
    auto* m = monitor.get();
    if (!m || !camera) return;
    if (engine::Input::GetKeyDown(keyOf('m'))) m->SetFullscreenMaskAllowance(!m->AllowFullscreenMask);
    if (engine::Input::GetKeyDown(keyOf('r'))) {
        m->ClearData();
        m->RefreshUi();
    }
    // Runs before the counter below. With interval 60 the 60th update starts a sample, the 61st
    // ends and logs it, and the next starts at the 120th. With interval 1 sampling goes off and on
    // again within one update, so every frame is counted.
    if (sampling_) {
        // The frame before was counted: its end-of-frame step rewrote both lines.
        setSampling(false);
        for (const auto& text : {m->OverDrawRatioText, m->OverDrawMaxRatioText})
            if (text) engine::Debug::Log("fishclient: overdraw " + text->text);
    }
    if (++frames_ >= std::max(interval, 1)) {
        frames_ = 0;
        setSampling(true);
    }
}

void OverdrawShowcase::setSampling(bool sampling) {
    sampling_ = sampling;
    // Repeated for each sample, because cameras created since the last one may have the layer in
    // their mask.
    if (sampling) hideQuadsFromOtherCameras(camera.get());
    // The camera stays in the walk whatever the setting (the walk changes only with the scene's own
    // cameras) and draws on the counted frame alone: in between it sees nothing and clears nothing.
    if (camera) {
        camera->cullingMask = sampling ? 1 << kLayer : 0;
        camera->clearFlags =
            sampling ? engine::CameraClearFlags::SolidColor : engine::CameraClearFlags::Nothing;
    }
    if (monitor) monitor->setEnabled(sampling);
}

void buildOverdrawShowcase() {
    using engine::GameObject;
    // The stack, back to front: a veil over the whole view, then three centred panes of 180 x 90,
    // 90 x 90 and 60 x 60 pixels (90 pixels a world unit at 180 rows).
    auto* glass = static_cast<engine::Material*>(
        engine::Object::Adopt(std::make_unique<engine::Material>(SceneShaders::kTransparent)));
    glass->SetColor("_Color", engine::Color(0.4f, 0.7f, 1.0f, 0.25f));
    struct Pane {
        float width, height, z;
    };
    // An orthographic size of 1 shows 2 units of height and, at 320 x 180, about 3.56 of width, so
    // the 4 x 2.2 veil overhangs every edge. The panes nest, so the centre is four layers deep; in
    // all 57600 + 16200 + 8100 + 3600 = 85500 pixels are drawn over 57600, about 1.48 layers a
    // pixel.
    const Pane panes[] = {{4.0f, 2.2f, 6}, {2.0f, 1.0f, 5}, {1.0f, 1.0f, 4}, {2.0f / 3.0f, 2.0f / 3.0f, 3}};
    auto* stack = GameObject::Create("OverdrawQuads");
    for (const Pane& p : panes) {
        auto* go = GameObject::Create("OverdrawQuad");
        go->setLayer(OverdrawShowcase::kLayer);
        go->transform()->SetParent(stack->transform());
        go->transform()->setPosition({0, 0, p.z});
        go->transform()->setLocalScale({p.width, p.height, 1});
        go->AddComponent<engine::MeshFilter>()->mesh = "Quad";
        go->AddComponent<engine::MeshRenderer>()->setSharedMaterials({glass});
    }

    auto* cameraObject = GameObject::Create("OverdrawCamera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = 1;
    // The same idle state that setSampling(false) restores.
    camera->clearFlags = engine::CameraClearFlags::Nothing;
    camera->cullingMask = 0;
    // After every other base camera: the counting texture ends the frame at this camera's size.
    camera->depth = 1000;
    auto* target =
        static_cast<engine::RenderTexture*>(engine::Object::Adopt(std::make_unique<engine::RenderTexture>(
            OverdrawShowcase::kTextureWidth, OverdrawShowcase::kTextureHeight, 24)));
    target->setName("OverdrawCameraTarget");
    target->Create();
    camera->setTargetTexture(target);
    cameraObject->AddComponent<engine::AdditionalCameraData>()->renderType = engine::CameraRenderType::Base;
    hideQuadsFromOtherCameras(camera);

    auto* canvas = GameObject::Create("OverDrawCanvas");
    canvas->AddComponent<engine::ui::Canvas>();
    auto child = [canvas](const char* name) {
        auto* go = GameObject::Create(name);
        go->transform()->SetParent(canvas->transform());
        return go;
    };
    auto* line1 = child("OverDrawRatioText")->AddComponent<engine::ui::Text>();
    auto* line2 = child("OverDrawMaxRatioText")->AddComponent<engine::ui::Text>();
    auto* tiers = child("EffQualityDropDown")->AddComponent<engine::ui::Dropdown>();
    tiers->options = {"Low", "Medium", "High"};
    // The monitor's start picks the high tier too, but only once it first runs.
    tiers->setValue(2);

    auto* m = canvas->AddComponent<OverDrawTools::OverDrawMonitor>();
    // Disabled before its fields are filled in, so that it first runs fully wired, at the first
    // sample.
    m->setEnabled(false);
    m->OverDrawRatioText = line1;
    m->OverDrawMaxRatioText = line2;
    m->EffQualityDropDown = tiers;
    m->Mask = 1 << OverdrawShowcase::kLayer;
    engine::OverdrawKernels::Register();
    m->OverdrawParallelReduction = static_cast<engine::ComputeShader*>(engine::Object::Adopt(
        std::make_unique<engine::ComputeShader>(engine::OverdrawKernels::kReductionShader)));
    engine::Ref<OverDrawTools::OverDrawMonitor> held(m);
    // Added after setValue(2), so the initial choice does not call the monitor. The reference is
    // checked on each call instead of keeping a raw pointer.
    tiers->onValueChanged.push_back([held](int value) {
        if (auto* monitor = held.get()) monitor->OnDropDownChanged(value);
    });

    // `setting` stays empty here, so the game's settings decide.
    auto* showcase = canvas->AddComponent<OverdrawShowcase>();
    showcase->monitor = m;
    showcase->camera = camera;
}

}  // namespace ROZazuvi::startup
