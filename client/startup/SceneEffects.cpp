#include "client/startup/SceneEffects.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "game/scene/EffectComponents.h"
#include "render/cameras/PIPCameras.h"
#include "render/features/AdditionalMaterials.h"
#include "render/features/LaserEffect.h"
#include "render/features/OutlineEffect.h"
#include "render/features/SceneShaders.h"

namespace {
engine::Material* material(const char* shader, const engine::Color& c) {
    auto* m =
        static_cast<engine::Material*>(engine::Object::Adopt(std::make_unique<engine::Material>(shader)));
    m->SetColor("_Color", c);
    return m;
}

engine::GameObject* quad(const char* name, engine::Material* m, const engine::Vector3& at, float scale) {
    engine::GameObject* go = engine::CreatePrimitive(engine::PrimitiveType::Quad);
    go->setName(name);
    go->transform()->setPosition(at);
    go->transform()->setLocalScale(engine::Vector3(scale));
    go->GetComponent<engine::MeshRenderer>()->setSharedMaterials({m});
    return go;
}
}  // namespace

void buildSceneEffects() {
    // The fish: three bands, each with its own material, a blue sheen over all of them, and the
    // laser that the scripts sweep.
    auto* fish = engine::GameObject::Create("DemoFish");
    fish->transform()->setPosition({0, 0, 10});
    fish->transform()->setLocalScale({6, 3, 1});
    auto* body = fish->AddComponent<engine::SkinnedMeshRenderer>();
    body->sharedMesh = engine::Mesh::Grid(8, 6, 3);
    body->setSharedMaterials({material(SceneShaders::kUnlit, {0.9f, 0.5f, 0.1f, 1}),
                              material(SceneShaders::kUnlit, {0.95f, 0.8f, 0.2f, 1}),
                              material(SceneShaders::kUnlit, {0.8f, 0.3f, 0.1f, 1})});
    engine::AdditionalMaterials::AddTo(fish)->AddMaterial(
        material(SceneShaders::kTransparent, {0.2f, 0.4f, 1, 0.3f}));
    auto* laser = fish->AddComponent<LaserEffect>();
    laser->SharedMaterial = engine::Ref<engine::Material>(material(SceneShaders::kLaser, {1, 0.2f, 0.1f, 1}));
    laser->LocalHitPoint = false;
    laser->HitPoint = {0, 0, 10};

    // The outlined shell, seen by the stage camera, which draws the outline.
    auto* shell = engine::CreatePrimitive(engine::PrimitiveType::Cube);
    shell->setName("OutlinedShell");
    shell->setLayer(6);
    shell->transform()->setPosition({-3, 1, 8});
    shell->transform()->setEulerAngles({25, 35, 0});
    shell->GetComponent<engine::MeshRenderer>()->setSharedMaterials(
        {material(SceneShaders::kUnlit, {0.3f, 0.7f, 0.4f, 1})});
    if (auto* stage = engine::GameObject::Find("StageCamera")) {
        auto* outline = stage->AddComponent<OutlineEffect>();
        outline->setEnabled(false);
        outline->OutlineMaterial =
            engine::Ref<engine::Material>(material("Hidden/Outline/Silhouette", {1, 1, 1, 1}));
        outline->CompositeMaterial =
            engine::Ref<engine::Material>(material("Hidden/Outline/Composite", {1, 1, 0.2f, 1}));
        outline->setEnabled(true);
    }

    // The haze: it reads the grabbed picture behind it.
    auto* haze = quad("Haze", material(SceneShaders::kHaze, {0.9f, 0.95f, 1, 0.8f}), {3, -1, 7}, 2);
    haze->AddComponent<Fishing::UseGrabPass>();

    // The staged view: its camera draws only the staged fish, its overlay only the view's layer.
    auto* root = engine::GameObject::Create("PIPStage");
    root->SetActive(false);
    auto* manager = root->AddComponent<PIPCameraManager>();
    auto* viewObject = engine::GameObject::Create("PIPView");
    viewObject->transform()->SetParent(root->transform());
    viewObject->transform()->setPosition({0, 100, 0});
    auto* view = viewObject->AddComponent<engine::Camera>();
    view->clearFlags = engine::CameraClearFlags::SolidColor;
    view->backgroundColor = {0.05f, 0.1f, 0.2f, 1};
    viewObject->AddComponent<engine::AdditionalCameraData>();
    auto* pipMain = viewObject->AddComponent<PIPMainCamera>();
    auto* staged = quad("PIPFish", material(SceneShaders::kUnlit, {1, 0.6f, 0.2f, 1}), {0, 100, 4}, 2);
    staged->transform()->SetParent(root->transform());
    pipMain->renderers = {engine::Ref<engine::Renderer>(staged->GetComponent<engine::MeshRenderer>())};
    manager->PIPCamera = engine::Ref<PIPMainCamera>(pipMain);
    auto* overlayObject = engine::GameObject::Create("PIPOverlay");
    overlayObject->transform()->SetParent(root->transform());
    auto* overlay = overlayObject->AddComponent<engine::Camera>();
    overlay->depth = 5;
    overlay->cullingMask = 1 << PIPCameraManager::kPIPLayer;
    // An overlay in no stack draws nowhere until the view starts.
    overlayObject->AddComponent<engine::AdditionalCameraData>()->renderType =
        engine::CameraRenderType::Overlay;
    manager->OverlayCameras = {engine::Ref<engine::Camera>(overlay)};
    root->SetActive(true);
}
