/*
 * Builds a private scene for each panel and shows it through the holder loader. ConstructFromXML
 * creates the root, wrapper and camera; the first time on stage with a usable width adds the
 * render texture, and leaving the stage only deactivates the scene. Models enter through SetModel,
 * which parents them to the wrapper and moves them to the camera's layer with Flush. A touch on
 * the panel hooks move and end listeners onto the stage until the drag ends. Dispose returns the
 * objects to the pool and drops the texture.
 */
#include "render/ui/ModelPanelExtension.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "client/core/helpers/PoolManager.h"
#include "client/core/helpers/Utility.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/UIPackage.h"

namespace ROZazuvi {

namespace ui = engine::ui;

void ModelPanelExtension::Register() {
    ui::UIObjectFactory::RegisterType(kTypeName, [] { return std::make_shared<ModelPanelExtension>(); });
}

namespace {
// Registered with the library, so that package items naming the class build it.
const bool registered = (ModelPanelExtension::Register(), true);

// Draws points in the cube from -1 to 1 until one lies in the unit ball: (0.9, 0.9, 0) has a
// squared length of 1.62 and is drawn again. About half of the draws pass, so the loop ends
// quickly.
engine::Vector3 insideUnitSphere() {
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_real_distribution<float> d(-1, 1);
    for (;;) {
        engine::Vector3 p{d(rng), d(rng), d(rng)};
        if (glm::dot(p, p) <= 1) return p;
    }
}
}  // namespace

ModelPanelExtension::~ModelPanelExtension() {
    // The stage's callbacks capture this, so a panel destroyed in mid-drag must take them off.
    // After a finished drag both ids are 0.
    if (moveListener_) ui::Stage::inst().onTouchMove.Remove(moveListener_);
    if (endListener_) ui::Stage::inst().onTouchEnd.Remove(endListener_);
}

bool ModelPanelExtension::ConstructFromXML(const std::string& description) {
    if (!GComponent::ConstructFromXML(description)) return false;
    onTouchBegin.Add([this](ui::EventContext& c) { OnTouchBegin(c); });
    // Null when the child is missing or is not a loader; later uses of holder therefore check it.
    holder = dynamic_cast<ui::GLoader*>(GetChild("holder"));

    const engine::Vector3 r = insideUnitSphere();
    auto* root = engine::GameObject::Create("UIModel");
    // Each coordinate of r lies in -1 to 1, so the root lands between -500 and -1500 on each axis:
    // 0.2 gives 2.2 * -500 = -1100. The random part keeps the scenes of several panels apart.
    root->transform()->setPosition((r + engine::Vector3(2)) * -500.0f);
    engine::Object::DontDestroyOnLoad(root);
    rootGo = root;

    auto* wrap = engine::GameObject::Create("Root");
    wrap->transform()->SetParent(root->transform(), false);
    wrap->transform()->setLocalPosition({0, -30, 400});
    wrap->transform()->setLocalScale({1, 1, 1});
    wrap->transform()->setLocalEulerAngles({1, 1, 1});
    wrapper = wrap;

    auto* camGo = engine::GameObject::Create("UICamera");
    camGo->transform()->SetParent(root->transform(), false);
    camGo->transform()->setLocalPosition({0, 0, 0});
    camGo->transform()->setLocalEulerAngles({0, 0, 0});
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->farClipPlane = 1000;
    cam->nearClipPlane = 3;
    cam->fieldOfView = 24;
    // The mask is fixed here, while Flush reads UIModelLayer on every call. Changing the layer
    // after a panel is built would put its models where this camera does not look.
    cam->cullingMask = 1 << UIModelLayer;
    camera = cam;

    if (holder) {
        holder->scaleX = holder->scaleY = 1;
        holder->x = holder->y = 0;
    }
    onAddedToStage.Add([this](ui::EventContext&) { OnAddedToStage(); });
    onRemovedFromStage.Add([this](ui::EventContext&) { OnRemovedFromStage(); });
    return true;
}

void ModelPanelExtension::OnAddedToStage() {
    engine::GameObject* root = rootGo.get();
    if (root && !root->activeSelf()) root->SetActive(true);
    // The texture is made once; a later return to the stage keeps its size even if the panel's
    // width has changed.
    if (rt) return;
    // initWidth picks the cap and the current width is held to it: width 1500 gives side 1500 when
    // initWidth is 1500, but 1024 when initWidth is 800.
    const int cap = initWidth > 1024 ? 2048 : 1024;
    const int side = std::min(static_cast<int>(width), cap);
    if (side < 1) {
        engine::Debug::LogWarning(fmt::format(
            "ModelPanelExtension \"{}\" is {} wide: no texture until it has a width", name, width));
        return;
    }
    const auto format = Utility::RenderQualityLevel() == ERenderQualityLevel::High
                            ? engine::RenderTextureFormat::ARGBHalf
                            : engine::RenderTextureFormat::ARGB32;
    engine::RenderTextureDescriptor desc(side, side, format, 16);
    desc.msaaSamples = std::max(antiAliasing, 1);
    auto texture = std::make_unique<engine::RenderTexture>(desc);
    texture->setName(name);
    // On failure rt stays null, so the next time on stage tries again.
    if (!texture->Create()) return;
    rt = static_cast<engine::RenderTexture*>(engine::Object::Adopt(std::move(texture)));
    if (engine::Camera* cam = camera.get()) cam->setTargetTexture(rt.get());
    if (holder) {
        texture_ = std::make_shared<ui::NTexture>(rt.get());
        holder->texture = texture_;
        holder->x = holder->y = 0;
        // The square image is scaled separately on each axis: a 1500 by 750 panel with side 1024
        // gets about 1.46 and 0.73.
        holder->scaleX = width / static_cast<float>(side);
        holder->scaleY = height / static_cast<float>(side);
        holder->AddSizeRelation(this);
    }
}

void ModelPanelExtension::OnRemovedFromStage() {
    engine::GameObject* root = rootGo.get();
    if (root && root->activeSelf()) root->SetActive(false);
}

void ModelPanelExtension::Put(engine::GameObject* obj) {
    if (obj) PoolManager::Put(obj);
}

void ModelPanelExtension::Place(engine::GameObject* model, float scale, float angle) {
    model->transform()->SetParent(wrapper->transform(), false);
    model->transform()->SetSiblingIndex(0);
    model->transform()->setLocalPosition({0, 0, 0});
    model->transform()->setLocalScale({scale, scale, scale});
    model->transform()->setLocalEulerAngles({0, angle, 0});
    model->SetActive(true);
}

// The panel takes the model over. Without a wrapper, as before construction or after Dispose, it
// goes straight to the pool.
void ModelPanelExtension::SetModel(engine::GameObject* model, float scale, float angle) {
    if (!wrapper) {
        Put(model);
        return;
    }
    // Passing the model already shown only places it again; pooling it first would give away an
    // object still in use.
    if (engine::GameObject* current = go.get(); current && current != model) Put(current);
    go = nullptr;
    if (model) {
        Place(model, scale, angle);
        go = model;
    }
    Flush();
}

// Slots are children of the wrapper found by name, so the model is renamed to its slot for the
// next call to find it. A null model empties the slot. go is untouched, so dragging does not turn
// slot models.
void ModelPanelExtension::SetModel(const std::string& slot, engine::GameObject* model, float scale,
                                   float angle) {
    if (!wrapper) {
        Put(model);
        return;
    }
    if (engine::Transform* found = wrapper->transform()->Find(slot); found && found->gameObject() != model)
        Put(found->gameObject());
    if (model) {
        Place(model, scale, angle);
        model->setName(slot);
        model->SetActive(true);
    }
    Flush();
}

// Ignores both numbers and removes only the model in go; slot models stay.
void ModelPanelExtension::SetModel(float, float) {
    Put(go.get());
    go = nullptr;
    Flush();
}

void ModelPanelExtension::Flush() {
    if (!wrapper || !rootGo) return;
    for (engine::Transform* t : rootGo->GetComponentsInChildren<engine::Transform>(true))
        t->gameObject()->setLayer(UIModelLayer);
}

void ModelPanelExtension::SetCameraPos(float x, float y, float z) {
    if (engine::Camera* cam = camera.get()) cam->transform()->setLocalPosition({x, y, z});
}

void ModelPanelExtension::SetModelColorBlack(bool isBlack) {
    if (holder) holder->color = isBlack ? engine::Color{0, 0, 0, 1} : engine::Color{1, 1, 1, 1};
}

void ModelPanelExtension::OnTouchBegin(const ui::EventContext& context) {
    // -1 means no drag is under way. A second touch that begins during a drag is ignored, or it
    // would overwrite the listener ids and leave the first pair on the stage.
    if (touchId != -1) return;
    touchId = context.touchId;
    auto& stage = ui::Stage::inst();
    moveListener_ = stage.onTouchMove.Add([this](ui::EventContext& c) { OnTouchMove(c); });
    endListener_ = stage.onTouchEnd.Add([this](ui::EventContext& c) { OnTouchEnd(c); });
    downX = context.x;
    downY = context.y;
}

void ModelPanelExtension::OnTouchMove(const ui::EventContext& context) {
    if (touchId == -1) return;
    const float dx = context.x - downX;
    // downX moves only when a delta is reported, so slow drags add up: three steps of 0.4 arrive
    // as one delta of 1.2.
    if (std::abs(dx) >= 1) {
        onChangeX.Call(dx, this);
        if (enableRotate)
            if (engine::GameObject* model = go.get()) model->transform()->Rotate({0, -dx, 0});
        downX = context.x;
    }
    const float dy = context.y - downY;
    if (std::abs(dy) >= 1) {
        onChangeY.Call(dy, this);
        downY = context.y;
    }
}

void ModelPanelExtension::OnTouchEnd(const ui::EventContext& context) {
    if (context.touchId != touchId) return;
    auto& stage = ui::Stage::inst();
    stage.onTouchMove.Remove(moveListener_);
    stage.onTouchEnd.Remove(endListener_);
    moveListener_ = endListener_ = 0;
    touchId = -1;
}

void ModelPanelExtension::Dispose() {
    if (isDisposed()) return;
    Put(go.get());
    Put(wrapper.get());
    Put(rootGo.get());
    go = wrapper = rootGo = nullptr;
    if (engine::RenderTexture* t = rt.get()) engine::Object::DestroyImmediate(t, true);
    rt = nullptr;
    if (texture_) texture_->Dispose();
    // Passing the current touchId satisfies OnTouchEnd's check, so a drag cut short by disposal
    // still releases its stage listeners.
    OnTouchEnd({"", nullptr, 0, touchId, 0, 0});
    GComponent::Dispose();
}

}  // namespace ROZazuvi
