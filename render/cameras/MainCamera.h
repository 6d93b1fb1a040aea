#pragma once
// The camera stack: components on the cameras of the scenes that make a scene's pieces (stages, skill
// effects, interface layers), each bringing its own cameras, draw as one base camera with a stack of
// overlay cameras.
//
// `MainCamera` keeps one process-wide main camera. Of the cameras whose `MainCamera` component is
// enabled, only the one of greatest depth renders (ties go to the newcomer); the others wait, with
// their cameras disabled, in a chain through `prevMain` of non-increasing depth, and take over in
// that order when the head goes away. A camera that renders into a texture is never a main camera.
// `InsertOverlayCameras` and `InsertUICamera` are main cameras that build their own stack once;
// `InsertToBaseCamera` puts an overlay camera into the stack of a base camera at the place its depth
// calls for. Nothing here logs: missing objects, cameras or render data end a step quietly.
// Main thread only.
#include <optional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "render/features/SceneHelpers.h"

class MainCamera : public engine::Behaviour {
public:
    static constexpr const char* kBaseCameraName = "BaseCamera";
    static constexpr const char* kMainOverlayTag = "MainOverlayCamera";

    MainCamera() = default;
    MainCamera(const MainCamera& other) : Behaviour(other), UsePostProcessing(other.UsePostProcessing) {}
    ENGINE_CLONEABLE(MainCamera)

    // The current main camera of the process (the static `main`); null when there is none.
    static engine::Camera* main();
    // The cached camera of the active object "BaseCamera", looked up when the cache is empty or its
    // camera was destroyed; null when there is no such object.
    static engine::Camera* GetBaseCamera();
    // Every main-camera component of the loaded scenes (derived kinds too), inactive ones included.
    static std::vector<MainCamera*> AllMainCameras();

    // The camera on this object, taken each time the component is enabled; empty for a camera that
    // renders into a texture.
    engine::Ref<engine::Camera> selfCamera;
    // The next main camera of lower or equal depth in the waiting chain.
    engine::Ref<MainCamera> prevMain;
    // Whether becoming main switches on the post-processing switch on this object.
    bool UsePostProcessing = true;
    engine::Ref<EnableCameraPostProcessing> mPPComp;

protected:
    // Registration (derived kinds run it first, then build their stack).
    void onEnable() override;
    // Release: hands the main role down the chain, or leaves the chain.
    void onDisable() override;

    void RegisterMainCamera();
    // The post-processing switch: found or added on first use, when `UsePostProcessing`.
    void OnCameraEnable();
    void OnCameraDisable();

private:
    bool inChain_ = false;  // registered and not yet released
};

// A main camera that, when enabled, makes itself a base camera and gathers the overlay cameras drawn
// over it: the base camera's overlays tagged "MainOverlayCamera", those registered for every main
// camera, and its own stack, each deeper than itself, in ascending depth.
class InsertOverlayCameras : public MainCamera {
public:
    InsertOverlayCameras() = default;
    InsertOverlayCameras(const InsertOverlayCameras& other) : MainCamera(other) {}
    ENGINE_CLONEABLE(InsertOverlayCameras)

    // `_AdditioanlOverlays`: overlay cameras that `InsertToBaseCamera` registers for every main
    // camera; no duplicates. None, or one already there, is not added.
    static void AddOverlayCamera(engine::Camera* camera);
    static void RemoveOverlayCamera(engine::Camera* camera);
    static std::vector<engine::Camera*> AdditionalOverlays();
    // `_AllOverlays`: the base camera's "MainOverlayCamera" overlays by ascending depth, gathered when
    // first needed and again when the base camera it came from is gone or another one is found;
    // nullopt before the first gathering.
    static std::optional<std::vector<engine::Camera*>> AllOverlays();

    // The stack of this camera has been built (once per component).
    bool mProcessed = false;

protected:
    void onEnable() override;
};

// A main camera that appends the interface camera ("PureUICamera", else "UICamera") to its stack once.
class InsertUICamera : public MainCamera {
public:
    static constexpr const char* kPureUICameraName = "PureUICamera";
    static constexpr const char* kUICameraName = "UICamera";

    InsertUICamera() = default;
    InsertUICamera(const InsertUICamera& other) : MainCamera(other) {}
    ENGINE_CLONEABLE(InsertUICamera)

    bool mProcessed = false;

protected:
    void onEnable() override;
};

// Sits on an overlay camera (a skill effect's, say) and inserts it, once, at start or after `delay`
// seconds of game time, into the stack of the scene's base camera, the current main camera, the
// full-screen interface camera or every main camera, before the first deeper camera of that stack;
// `AdditionalOverlayCamera` goes directly after it. Destruction takes the camera out again.
class InsertToBaseCamera : public engine::Behaviour {
public:
    // Depth above which an inserted camera gets the post-processing switch.
    static inline int PPLAYER = 95;
    static constexpr const char* kFullSceneCameraName = "UIFullScreenCamera";

    InsertToBaseCamera() = default;
    InsertToBaseCamera(const InsertToBaseCamera& other)
        : Behaviour(other),
          delay(other.delay),
          IgnorePostProcessing(other.IgnorePostProcessing),
          InsertToCurrentMain(other.InsertToCurrentMain),
          IntertToAllMain(other.IntertToAllMain),
          InsertToFullScene(other.InsertToFullScene),
          AdditionalOverlayCamera(other.AdditionalOverlayCamera) {}
    ENGINE_CLONEABLE(InsertToBaseCamera)

    engine::Ref<engine::Camera> _camera;
    // The base cameras whose stacks received this camera.
    std::vector<engine::Ref<engine::AdditionalCameraData>> _mainCameras;

    float delay = 0;
    bool IgnorePostProcessing = false;
    bool InsertToCurrentMain = false;
    bool IntertToAllMain = false;
    bool InsertToFullScene = false;
    engine::Ref<engine::Camera> AdditionalOverlayCamera;

    // The insertion itself (at start, or when the delay is over).
    void AddToBaseCamera();

protected:
    void start() override;
    void onDestroy() override;

private:
    engine::Routine insertLater();
    bool insertInto(engine::AdditionalCameraData* target, engine::Camera* camera);
};

// Detaches the camera on its object from its target texture when the object is destroyed.
class RenderTextureCleaner : public engine::Behaviour {
public:
    ENGINE_CLONEABLE(RenderTextureCleaner)

protected:
    void onDestroy() override;
};
