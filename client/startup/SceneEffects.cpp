#include "client/startup/SceneEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "game/scene/EffectComponents.h"
#include "render/cameras/MainCamera.h"
#include "render/cameras/PIPCameras.h"
#include "render/features/AdditionalMaterials.h"
#include "render/features/GrabPassRendererFeature.h"
#include "render/features/LaserEffect.h"
#include "render/features/OutlineEffect.h"
#include "render/features/SceneShaders.h"
#include "render/features/SmoothTrail.h"

// A small fish swimming an ellipse in front of the big one, so that its trail shows.
class DemoSwim : public engine::Behaviour {
public:
    engine::Vector3 centre{5, 1.5f, 9};
    float radius = 2.5f, speed = 2;  // radians a second
    ENGINE_CLONEABLE(DemoSwim)

protected:
    void update() override {
        const float a = engine::Time::time() * speed;
        transform()->setPosition(centre + engine::Vector3(std::cos(a), 0.6f * std::sin(a), 0) * radius);
    }
};
ENGINE_REGISTER_COMPONENT(DemoSwim);

// A screen in the main scene showing the staged view's texture once the scripts have started it.
class DemoPIPScreen : public engine::Behaviour {
public:
    engine::Ref<PIPCameraManager> manager;
    ENGINE_CLONEABLE(DemoPIPScreen)

protected:
    void update() override {
        auto* renderer = gameObject()->GetComponent<engine::MeshRenderer>();
        engine::Material* m = renderer ? renderer->sharedMaterial() : nullptr;
        if (!m) return;
        PIPCameraManager* pip = manager.get();
        engine::RenderTexture* texture = pip && pip->IsPIPActive() ? pip->renderTexture() : nullptr;
        renderer->enabled = texture != nullptr;
        if (texture && m->GetTexture("_MainTex") != texture) m->SetTexture("_MainTex", texture);
    }
};
ENGINE_REGISTER_COMPONENT(DemoPIPScreen);

namespace {
constexpr engine::Color kMainOutlineColour{1, 0.1f, 1, 1};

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
    // The main camera outlines the shell too, in magenta, through a second outline feature on its
    // post-processing renderer, so that its captured pictures show the look.
    if (auto* base = engine::GameObject::Find(MainCamera::kBaseCameraName)) {
        auto* renderer =
            engine::PipelineAsset::current().renderer(engine::PipelineAsset::kPostProcessingRenderer);
        if (renderer && std::none_of(renderer->rendererFeatures.begin(), renderer->rendererFeatures.end(),
                                     [](const auto& f) {
                                         return dynamic_cast<OutlineEffectRendererFeature*>(f.get());
                                     })) {
            auto feature = std::make_shared<OutlineEffectRendererFeature>();
            feature->m_LayerMask = 1 << shell->layer();
            renderer->rendererFeatures.push_back(std::move(feature));
        }
        auto* outline = base->AddComponent<OutlineEffect>();
        outline->setEnabled(false);
        outline->_rendererDataIndex = engine::PipelineAsset::kPostProcessingRenderer;
        outline->_compositeAnimation.Color = kMainOutlineColour;
        // A rim one texel of a quarter-size texture wide: four pixels of the full picture.
        outline->OutlineRTSize = RTSize::Quarter;
        outline->OutlineMaterial =
            engine::Ref<engine::Material>(material("Hidden/Outline/Silhouette", {1, 1, 1, 1}));
        outline->CompositeMaterial =
            engine::Ref<engine::Material>(material("Hidden/Outline/Composite", kMainOutlineColour));
        outline->setEnabled(true);
    }
    if (auto* stage = engine::GameObject::Find("StageCamera")) {
        auto* outline = stage->AddComponent<OutlineEffect>();
        outline->setEnabled(false);
        outline->OutlineMaterial =
            engine::Ref<engine::Material>(material("Hidden/Outline/Silhouette", {1, 1, 1, 1}));
        outline->CompositeMaterial =
            engine::Ref<engine::Material>(material("Hidden/Outline/Composite", {1, 1, 0.2f, 1}));
        outline->setEnabled(true);
    }

    // The haze: it reads the grabbed picture behind it, so the pipeline grabs after the opaques,
    // before the transparent queue draws the haze.
    for (const auto& renderer : engine::PipelineAsset::current().rendererDataList())
        for (const auto& feature :
             renderer ? renderer->rendererFeatures : decltype(renderer->rendererFeatures){})
            if (auto* grab = dynamic_cast<GrabPassRendererFeature*>(feature.get());
                grab && grab->_timing != GrabPhase::AfterOpaques) {
                grab->_timing = GrabPhase::AfterOpaques;
                grab->Create();
            }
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

    // The staged view on a screen at the top left of the main scene, drawn once the view runs.
    auto* screen = quad("PIPScreen", material(SceneShaders::kUnlit, {1, 1, 1, 1}), {-6.5f, 3.2f, 10}, 1);
    screen->transform()->setLocalScale({5, 2.5f, 1});
    screen->GetComponent<engine::MeshRenderer>()->enabled = false;
    screen->AddComponent<DemoPIPScreen>()->manager = engine::Ref<PIPCameraManager>(manager);

    // The swimming fish and its trail: the trail's line on a child, so that the fish's quad and
    // the line stay two objects' renderers. Tension 0 gives the plain Catmull-Rom curve through
    // the sampled points.
    auto* swimmer =
        quad("TrailFish", material(SceneShaders::kUnlit, {1, 0.35f, 0.6f, 1}), {7.5f, 1.5f, 9}, 0.6f);
    swimmer->AddComponent<DemoSwim>();
    auto* trailObject = engine::GameObject::Create("TrailFishTrail");
    trailObject->SetActive(false);
    trailObject->transform()->SetParent(swimmer->transform(), false);
    auto* line = trailObject->AddComponent<engine::LineRenderer>();
    line->setSharedMaterials({material(SceneShaders::kTransparent, {1, 1, 1, 1})});
    line->startColor = {0.4f, 1, 0.9f, 1};
    line->endColor = {0.4f, 1, 0.9f, 0};
    line->startWidth = 0.35f;
    line->endWidth = 0.05f;
    auto* trail = trailObject->AddComponent<SmoothTrail>();
    trail->m_TrailRenderer = engine::Ref<engine::LineRenderer>(line);
    trail->m_Tension = 0;
    trail->m_MaxLifetime = 1.5f;
    trailObject->SetActive(true);
}
