#pragma once
// A 3D model inside an interface panel. Each panel owns a small private scene far from the game's:
// a root, a wrapper holding the models, and a camera that renders only the interface-model layer
// into a square render texture that the panel's "holder" loader shows. Dragging across the panel
// turns the model and reports the deltas through onChangeX and onChangeY.
//
//   auto panel = engine::ui::UIPackage::CreateObject("UIModel", "ModelPanel");  // this class
//   static_cast<ModelPanelExtension*>(panel.get())->SetModel(fish, 1.5f, 180);
//
// Main thread only.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/UIToolkit.h"

namespace ROZazuvi {

class ModelPanelExtension : public engine::ui::GComponent {
public:
    static inline int antiAliasing = 1;
    static inline int UIModelLayer = 21;
    // The class name that package item extensions use.
    static constexpr const char* kTypeName = "ModelPanelExtension";
    // Registers the class with the toolkit's object factory (idempotent).
    static void Register();

    ~ModelPanelExtension() override;

    bool ConstructFromXML(const std::string& description) override;
    void OnUpdate() override { GComponent::OnUpdate(); }
    void Dispose() override;

    void SetModel(engine::GameObject* model, float scale, float angle);
    void SetModel(const std::string& name, engine::GameObject* model, float scale, float angle);
    void SetModel(float scale, float angle);
    void Flush();
    void SetCameraPos(float x, float y, float z);
    void SetModelColorBlack(bool isBlack);

    int touchId = -1;
    float downX = 0, downY = 0;
    engine::ui::EventListener onChangeX{"onChangeX"};
    engine::ui::EventListener onChangeY{"onChangeY"};
    engine::ui::GLoader* holder = nullptr;
    engine::Ref<engine::GameObject> rootGo, wrapper, go;
    bool enableRotate = true;
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::RenderTexture> rt;

private:
    void OnAddedToStage();
    void OnRemovedFromStage();
    void OnTouchBegin(const engine::ui::EventContext& context);
    void OnTouchMove(const engine::ui::EventContext& context);
    void OnTouchEnd(const engine::ui::EventContext& context);
    static void Put(engine::GameObject* obj);
    void Place(engine::GameObject* model, float scale, float angle);

    int moveListener_ = 0, endListener_ = 0;
    std::shared_ptr<engine::ui::NTexture> texture_;
};

}  // namespace ROZazuvi
