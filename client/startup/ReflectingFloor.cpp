#include "client/startup/ReflectingFloor.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Primitives.h"
#include "render/features/PlanarReflection.h"
#include "render/features/SceneShaders.h"

namespace ROZazuvi::startup {

namespace {
constexpr float kFloorHeight = -2.5f;
constexpr int kFloorLayer = 4;  // "Water": the floor is not in its own reflection
constexpr int kUILayer = 5;
constexpr int kPainterLayer = 8;  // the scene painter paints screen space, not geometry
}  // namespace

void buildReflectingFloor(engine::Camera* camera) {
    if (!camera) return;
    // The reflecting object stays upright: its up axis is the plane's normal.
    auto* floor = engine::GameObject::Create("ReflectingFloor");
    floor->transform()->setPosition({0, kFloorHeight, 0});

    auto* mirror = static_cast<engine::Material*>(
        engine::Object::Adopt(std::make_unique<engine::Material>(SceneShaders::kMirror)));
    mirror->SetColor("_Color", {0.75f, 0.8f, 0.9f, 1});

    // The quad faces -z; tipped forward it faces up, 12 wide and 16 deep in front of the camera.
    engine::GameObject* surface = engine::CreatePrimitive(engine::PrimitiveType::Quad);
    surface->setName("FloorSurface");
    surface->setLayer(kFloorLayer);
    surface->transform()->SetParent(floor->transform());
    surface->transform()->setPosition({0, kFloorHeight, 10});
    surface->transform()->setEulerAngles({90, 0, 0});
    surface->transform()->setLocalScale({12, 16, 1});
    surface->GetComponent<engine::MeshRenderer>()->setSharedMaterials({mirror});

    auto* reflection = floor->AddComponent<PlanarReflection>();
    reflection->TargetCamera = engine::Ref<engine::Camera>(camera);
    reflection->Settings.ReflectLayers = ~((1 << kFloorLayer) | (1 << kUILayer) | (1 << kPainterLayer));
    reflection->ReflectionMaterials.emplace_back(mirror);
}

}  // namespace ROZazuvi::startup
