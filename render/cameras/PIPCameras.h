#pragma once
// Picture-in-picture: a staged object tree whose root carries PIPCameraManager renders, through its
// own camera stack, into a temporary render texture that the interface shows. StartHiddenPlay is
// the opposite use: the tree keeps its logic and loses every visual part.
#include <functional>
#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace engine {
class PlayableDirector;
class TrackAsset;
}  // namespace engine

class PIPMainCamera;

class PIPCameraManager : public engine::Behaviour {
public:
    static constexpr int kPIPLayer = 7;

    PIPCameraManager() = default;
    PIPCameraManager(const PIPCameraManager& other);
    ENGINE_CLONEABLE(PIPCameraManager)

    engine::Ref<PIPMainCamera> PIPCamera;
    std::vector<engine::Ref<engine::Camera>> OverlayCameras;
    std::vector<engine::Ref<engine::Component>> PostProcessEffects;
    std::vector<engine::Ref<engine::Component>> FxLevels;  // effect-quality components of the tree
    std::vector<engine::Ref<engine::GameObject>> ExcludeInPIP;
    engine::Ref<engine::MeshRenderer> PIPBackgroundRenderer;

    // The view's texture (width x height, 24-bit depth; packed 11-11-10 floats at the High render
    // quality), or null: with no view camera, or a size below 1 or past the texture size limit
    // (one error line each, nothing changed).
    engine::RenderTexture* StartPIP(int width, int height, engine::Texture* background);
    void LoadAdditionalObject(engine::GameObject* root);
    void StartHiddenPlay();
    bool IsPIPActive() const { return isPIPActive; }
    int OverlayCameraCount() const { return static_cast<int>(OverlayCameras.size()); }
    engine::RenderTexture* renderTexture() const { return _renderTexture.get(); }

    // How an effect-quality component of the tree is set to its lowest level (the scene layer,
    // which owns that component, registers it).
    static void SetFxLevelLowering(const engine::ComponentType* type,
                                   std::function<void(engine::Component*)> lower);

    // Hidden playback: every output of the director's graph falls silent (weight 0, its track's
    // mixer cut from the root) except those of action and event tracks, which keep driving the
    // game. False while the graph is not valid.
    static bool TryApplyHiddenPlayback(engine::PlayableDirector* director);
    static bool ShouldKeepTrackInHiddenPlayback(const engine::TrackAsset* track);
    // Waits for the director's "played" event to apply hidden playback; one director at a time.
    void WaitForHiddenPlaybackGraph(engine::PlayableDirector* director);
    void CancelPendingHiddenPlayback();
    engine::PlayableDirector* pendingHiddenPlaybackDirector() const;

protected:
    void awake() override;
    void onDestroy() override;

private:
    void prepareOverlay(engine::Camera* camera);
    void replaceStack();
    static void lowerFxLevel(engine::Component* fx);
    void OnPlayableDirectorPlayed(engine::PlayableDirector* director);
    bool isPIPActive = false;
    engine::Ref<engine::RenderTexture> _renderTexture;
    std::vector<engine::Ref<engine::GameObject>> _AdditionalObjects;
    engine::Ref<engine::Object> _pendingHiddenPlaybackDirector;
    std::function<void(engine::PlayableDirector*)> _directorPlayedHandler;
    int pendingHandlerId_ = -1;
};

class PIPMainCamera : public engine::Behaviour {
public:
    PIPMainCamera() = default;
    PIPMainCamera(const PIPMainCamera& other) : Behaviour(other), renderers(other.renderers) {}
    ~PIPMainCamera() override;
    ENGINE_CLONEABLE(PIPMainCamera)

    engine::Camera* selfCamera() const { return selfCamera_.get(); }
    // The only renderers this camera draws when not empty.
    std::vector<engine::Ref<engine::Renderer>> renderers;

protected:
    void start() override;

private:
    engine::Ref<engine::Camera> selfCamera_;
    int beginHandle_ = -1, endHandle_ = -1;
    // The layers the renderers' objects had before this camera drew them.
    std::vector<std::pair<engine::Ref<engine::GameObject>, int>> saved_;
};

class PIPOverlayCamera : public engine::Behaviour {
public:
    enum class PosType { None = 0, UICamera = 1, WorldSpace = 2 };

    PIPOverlayCamera() = default;
    PIPOverlayCamera(const PIPOverlayCamera& other)
        : Behaviour(other),
          uiRoots(other.uiRoots),
          PositionType(other.PositionType),
          cullingLayer(other.cullingLayer) {}
    ~PIPOverlayCamera() override;
    ENGINE_CLONEABLE(PIPOverlayCamera)

    engine::Camera* selfCamera() const { return selfCamera_.get(); }
    std::vector<engine::Ref<engine::GameObject>> uiRoots;
    PosType PositionType = PosType::UICamera;
    int cullingLayer = PIPCameraManager::kPIPLayer;

protected:
    void start() override;

private:
    engine::Ref<engine::Camera> selfCamera_;
    int beginHandle_ = -1, endHandle_ = -1;
};
