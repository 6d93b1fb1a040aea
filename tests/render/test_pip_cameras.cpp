// Picture-in-picture views: the staged tree's cameras turned into one private stack that renders
// into a pooled texture, joined trees, hidden playback (its stripping and its silenced timeline
// outputs), and what scripts reach.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/anim/Skeleton.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/device/Quality.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/timeline/Director.h"
#include "engine/timeline/Timeline.h"
#include "game/timeline/ActionTrack.h"
#include "game/timeline/EventTrack.h"
#include "render/cameras/MainCamera.h"
#include "render/cameras/PIPCameras.h"
#include "render/features/OutlineEffect.h"
#include "render/features/SceneShaders.h"
#include "tests/lua/LuaTestSupport.h"

namespace {

using engine::Camera;

// A clip whose node counts the frames it is processed in.
struct CountingClip : engine::PlayableAsset {
    struct Behaviour : engine::PlayableBehaviour {
        // Points at the counter in the clip, so a test can read it and set it back to zero while
        // the graph keeps running.
        int* frames = nullptr;
        void ProcessFrame(engine::Playable, const engine::FrameData&, engine::Object*) override { ++*frames; }
    };
    int frames = 0;
    engine::Playable CreatePlayable(engine::PlayableGraph graph, engine::GameObject*) override {
        Behaviour b;
        // Set before the node is created from this local behaviour; ProcessFrame writes through
        // the pointer without a check. The counter belongs to the clip, so the clip has to outlive
        // the graph.
        b.frames = &frames;
        return engine::ScriptPlayable<Behaviour>::Create(graph, b);
    }
};
// Derived from an action track, so kept too; takes the counting clips as well.
struct StagedActionTrack : RAZoro::Timeline::ActionTrack {
    // Lets AddClip take a counting clip, which is no action clip.
    bool accepts(const engine::PlayableAsset&) const override { return true; }
};
// The same for the event track: kept in hidden playback through its base class, and open to any
// clip.
struct AnyEventTrack : RAZoro::Timeline::EventTrack {
    bool accepts(const engine::PlayableAsset&) const override { return true; }
};
using engine::Color;
using engine::GameObject;

// Builds staged trees by hand and checks what starting a view, joining other trees and hidden
// playback do to their cameras, tracks and textures. The base fixture supplies the player that
// runs the frames and the Lua state of the last test. The two materials differ in colour, so one
// pixel tells which scene was drawn.
class PIPCameras : public luatest::LuaFixture {
protected:
    engine::LogCapture log;
    engine::Material red{SceneShaders::kUnlit}, green{SceneShaders::kUnlit};

    PIPCameras() {
        red.SetColor("_Color", {1, 0, 0, 1});
        green.SetColor("_Color", {0, 1, 0, 1});
    }
    ~PIPCameras() override {
        // The quality level is global and one test ends on level 3; later tests must start from
        // level 0 again. The pipeline is reset while the materials are still alive.
        engine::QualitySettings::SetQualityLevel(0, false);
        engine::RenderPipeline::reset();
    }

    Camera* cameraOn(GameObject* parent, const std::string& name, float depth) {
        auto* go = GameObject::Create(name);
        // Without a parent the camera stands at the root, outside any staged tree.
        if (parent) go->transform()->SetParent(parent->transform());
        auto* c = go->AddComponent<Camera>();
        c->depth = depth;
        c->orthographic = true;
        c->orthographicSize = 1;
        c->clearFlags = engine::CameraClearFlags::SolidColor;
        c->backgroundColor = {0, 0, 0, 1};
        return c;
    }
    GameObject* quad(engine::Material& m, int layer) {
        auto* q = engine::CreatePrimitive(engine::PrimitiveType::Quad);
        q->transform()->setPosition({0, 0, 5});
        q->setLayer(layer);
        q->GetComponent<engine::MeshRenderer>()->setSharedMaterials({&m});
        return q;
    }
    // A staged tree: the root with its manager, the view camera and two overlays.
    PIPCameraManager* stage() {
        auto* root = GameObject::Create("Stage");
        // Inactive while it is put together, so the manager wakes only when its view camera and
        // overlays are assigned.
        root->SetActive(false);
        auto* manager = root->AddComponent<PIPCameraManager>();
        Camera* view = cameraOn(root, "View", 0);
        manager->PIPCamera = engine::Ref<PIPMainCamera>(view->gameObject()->AddComponent<PIPMainCamera>());
        Camera* late = cameraOn(root, "Late", 5);
        Camera* early = cameraOn(root, "Early", 2);
        // Two components that an overlay must lose when the view starts.
        early->gameObject()->AddComponent<OutlineEffect>();
        early->gameObject()->AddComponent<InsertOverlayCameras>();
        late->cullingMask = early->cullingMask = 1 << PIPCameraManager::kPIPLayer;
        // Deliberately in the wrong order, depth 5 before depth 2, so a missing sort would show in
        // the stack.
        manager->OverlayCameras = {engine::Ref<Camera>(late), engine::Ref<Camera>(early)};
        root->SetActive(true);
        return manager;
    }
    static Color at(const engine::RenderTexture& rt, int x, int y) {
        // Four floats a pixel: in a texture 16 wide, (8, 8) starts at (8 * 16 + 8) * 4 = 544.
        const float* p = &rt.pixels()[(static_cast<std::size_t>(y) * rt.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(PIPCameras, BadStartsLogOneErrorAndChangeNothing) {
    // A manager without a view camera: the sizes are fine, so the one error is about the camera.
    auto* bare = GameObject::Create("Bare")->AddComponent<PIPCameraManager>();
    EXPECT_EQ(bare->StartPIP(64, 64, nullptr), nullptr);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "PIPCamera is not assigned."), 1u);
    PIPCameraManager* manager = stage();
    EXPECT_FALSE(manager->PIPCamera->gameObject()->activeSelf()) << "the view camera waits for the start";
    // Taken before the refused starts; the same count after them shows that none kept a texture
    // from the pool.
    const std::size_t inUse = engine::RenderTexturePool::inUseCount();
    // Zero, a negative, and two that are too large, one in width and one in height. The last is a
    // single pixel over the limit.
    for (auto [w, h] : {std::pair{0, 64}, {64, -1}, {5000, 64}, {64, engine::RenderTexture::kMaxSize + 1}}) {
        // Counted anew for each size, so every refusal must log exactly one error of its own.
        const std::size_t errors = log.count(engine::LogSeverity::Error);
        EXPECT_EQ(manager->StartPIP(w, h, nullptr), nullptr) << w << " x " << h;
        EXPECT_EQ(log.count(engine::LogSeverity::Error), errors + 1);
    }
    EXPECT_FALSE(manager->IsPIPActive());
    EXPECT_FALSE(manager->PIPCamera->gameObject()->activeSelf());
    EXPECT_EQ(engine::RenderTexturePool::inUseCount(), inUse);
}

TEST_F(PIPCameras, StartTurnsTheTreeIntoOnePrivateStackOverAPooledTexture) {
    struct Case {
        int quality;
        engine::RenderTextureFormat format;
    } cases[] = {{2, engine::RenderTextureFormat::RGB111110Float},
                 {0, engine::RenderTextureFormat::Default},
                 {1, engine::RenderTextureFormat::Default},
                 {3, engine::RenderTextureFormat::Default}};
    for (const Case& c : cases) {
        // The level has to be set before the start, which picks the texture's format by it. Only
        // level 2 gets the packed float format; its neighbours 1 and 3 keep the default.
        engine::QualitySettings::SetQualityLevel(c.quality, false);
        PIPCameraManager* manager = stage();
        engine::RenderTexture* rt = manager->StartPIP(96, 48, nullptr);
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(rt->format(), c.format) << c.quality;
        EXPECT_EQ(rt->width, 96);
        EXPECT_EQ(rt->height, 48);
        EXPECT_EQ(rt->depth(), 24);
        EXPECT_TRUE(manager->IsPIPActive());
        EXPECT_EQ(manager->OverlayCameraCount(), 2);
        Camera* view = manager->PIPCamera->gameObject()->GetComponent<Camera>();
        EXPECT_TRUE(view->isActiveAndEnabled());
        EXPECT_EQ(view->targetTexture(), rt);
        // The overlays are listed in the stack of the view camera and draw over it in that order,
        // so depth 2 has to come before depth 5.
        const engine::CameraStack* stack = engine::AdditionalCameraData::Of(view)->cameraStack();
        ASSERT_EQ(stack->size(), 2u);
        EXPECT_EQ(stack->at(0)->name(), "Early") << "by ascending depth";
        EXPECT_EQ(stack->at(1)->name(), "Late");
        player.tick();  // removed components go at the frame's end
        // The manager still refers to the same cameras; they were changed in place, not replaced
        // by copies.
        for (const auto& o : manager->OverlayCameras) {
            auto* data = engine::AdditionalCameraData::Of(o.get());
            EXPECT_EQ(data->renderType, engine::CameraRenderType::Overlay);
            EXPECT_FALSE(data->renderShadows);
            EXPECT_FALSE(data->renderPostProcessing);
            EXPECT_EQ(o->targetTexture(), rt);
            EXPECT_EQ(o->gameObject()->GetComponent<OutlineEffect>(), nullptr);
            EXPECT_EQ(o->gameObject()->GetComponent<InsertOverlayCameras>(), nullptr);
            EXPECT_NE(o->gameObject()->GetComponent<RenderTextureCleaner>(), nullptr);
        }
        // A second start hands the first texture back once the cameras use the new one.
        const std::size_t inUse = engine::RenderTexturePool::inUseCount();
        // One texture is taken and one given back, so the pool's count stays the same. The view
        // must already point at the new one, or it would draw into a texture that the pool may
        // lend to someone else.
        engine::RenderTexture* second = manager->StartPIP(32, 32, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(view->targetTexture(), second);
        EXPECT_EQ(engine::RenderTexturePool::inUseCount(), inUse);
        // The manager owns the texture it took, so destroying its object brings the count down by
        // one without an explicit stop.
        GameObject::DestroyImmediate(manager->gameObject());
        EXPECT_EQ(engine::RenderTexturePool::inUseCount(), inUse - 1) << "destruction releases the texture";
    }
}

TEST_F(PIPCameras, TheTimelineTracksFollowTheirPrefixes) {
    PIPCameraManager* manager = stage();
    auto timeline = std::make_shared<engine::TimelineAsset>();
    // A track marked [PIP] is unmuted and one marked [!PIP] is muted. Both start in the opposite
    // state, so the change is visible; the two unmarked tracks cover both states and must keep
    // theirs.
    struct Case {
        const char* name;
        bool mutedBefore, mutedAfter;
    } cases[] = {{"[PIP] view", true, false},
                 {"[!PIP] main", false, true},
                 {"plain", true, true},
                 {"other", false, false}};
    for (const Case& c : cases) {
        auto track = std::make_shared<engine::TrackAsset>();
        track->name = c.name;
        track->muted = c.mutedBefore;
        timeline->AddTrack(track);
    }
    // The director sits on the manager's own object, and the start finds the timeline through it.
    manager->gameObject()->AddComponent<engine::PlayableDirector>()->setPlayableAsset(timeline);
    ASSERT_NE(manager->StartPIP(16, 16, nullptr), nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(timeline->GetRootTracks()[i]->muted, cases[i].mutedAfter) << cases[i].name;
}

TEST_F(PIPCameras, TheTextureShowsItsTreeAndTheObjectsReturnToTheirLayers) {
    engine::RenderTexture screen(16, 16, 24);
    ASSERT_TRUE(screen.Create());
    // Depth -1 draws this camera before the others, and its own target keeps the main picture
    // apart from the view's texture.
    cameraOn(nullptr, "Main", -1)->setTargetTexture(&screen);
    GameObject* mainScene = quad(red, 0);
    // At 4 it hides the staged quad at 5 from any camera that sees both. A view that failed to
    // keep the main scene out would therefore show red instead of green.
    mainScene->transform()->setPosition({0, 0, 4});  // in front of the staged object
    PIPCameraManager* manager = stage();
    GameObject* staged = quad(green, 3);
    staged->transform()->setPosition({0, 0, 5});
    auto* viewCam = manager->PIPCamera.get();
    // The renderers listed here are moved to the view's layer for its own drawing only. The quad
    // is on layer 3, outside the mask 1 << 7, so without the move the view would stay empty.
    viewCam->renderers = {engine::Ref<engine::Renderer>(staged->GetComponent<engine::MeshRenderer>())};
    engine::RenderTexture* rt = manager->StartPIP(16, 16, nullptr);
    ASSERT_NE(rt, nullptr);
    player.tick();
    player.tick();
    EXPECT_EQ(viewCam->selfCamera()->cullingMask, 1 << 7);
    EXPECT_EQ(at(*rt, 8, 8), (Color{0, 1, 0, 1})) << "the staged object";
    EXPECT_EQ(at(screen, 8, 8), (Color{1, 0, 0, 1})) << "the main scene";
    EXPECT_EQ(staged->layer(), 3) << "back on the layer it had";
    (void)mainScene;
}

TEST_F(PIPCameras, InterfaceOverlaysDrawTheirRootsOnTheirLayerAndAreOffWithoutRoots) {
    Camera* ui = cameraOn(nullptr, "UICamera", 100);
    // Position and field of view are given unusual values, so finding them on the overlay below
    // proves that they came from this camera.
    ui->transform()->setPosition({1, 2, 3});
    ui->fieldOfView = 40;
    Camera* lone = cameraOn(nullptr, "Lone", 1);
    // Has no roots, so it has nothing to draw.
    lone->gameObject()->AddComponent<PIPOverlayCamera>();
    Camera* cam = cameraOn(nullptr, "Hud", 2);
    auto* root = GameObject::Create("Hud root");
    auto* leaf = GameObject::Create("leaf");
    // The leaf is what the test watches: its layer changes only if the whole tree below the root
    // is moved, not just the root.
    leaf->transform()->SetParent(root->transform());
    root->setLayer(5);
    leaf->setLayer(5);
    auto* overlay = cam->gameObject()->AddComponent<PIPOverlayCamera>();
    overlay->uiRoots = {engine::Ref<GameObject>(root)};
    overlay->cullingLayer = 39;  // modulo 32: layer 7
    // Stays -1 if the overlay never renders, so the check for 7 also proves that it was drawn.
    int seen = -1;
    // Called at the end of the camera's rendering, when the roots haven't been put back yet, so
    // the layer read here is the one they were drawn on.
    engine::RenderPipeline::endCameraRendering().Add([&](Camera* c) {
        if (c == cam) seen = leaf->layer();
    });
    player.tick();
    EXPECT_FALSE(lone->gameObject()->activeSelf()) << "no roots: the camera's object is off";
    EXPECT_EQ(cam->cullingMask, 1 << 7);
    EXPECT_EQ(cam->transform()->position(), engine::Vector3(1, 2, 3)) << "placed as the interface camera";
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
    player.tick();
    EXPECT_EQ(seen, 7) << "the roots with their descendants on the camera's layer while it renders";
    // The tree began on layer 5 but ends on 0: unlike the view's renderers, interface roots don't
    // return to the layer they had.
    EXPECT_EQ(leaf->layer(), 0) << "and on layer 0 after";
}

TEST_F(PIPCameras, JoinedTreesAndHiddenPlay) {
    PIPCameraManager* manager = stage();
    auto* extra = GameObject::Create("Extra");
    Camera* joined = cameraOn(extra, "Joined", 1);
    auto* empty = GameObject::Create("Empty");
    // The first load adds one camera to the two staged ones, the repeat adds none, and the root
    // without cameras adds none either, which makes three.
    manager->LoadAdditionalObject(extra);
    manager->LoadAdditionalObject(extra);
    manager->LoadAdditionalObject(empty);
    EXPECT_EQ(manager->OverlayCameraCount(), 3) << "the second load of a root changes nothing";
    EXPECT_EQ(joined->targetTexture(), nullptr) << "no texture before the start";
    engine::RenderTexture* rt = manager->StartPIP(16, 16, nullptr);
    // The joined camera had no texture while the view was idle; the start must hand it the same
    // one as the rest.
    EXPECT_EQ(joined->targetTexture(), rt);
    // Depth 1 puts it ahead of the staged overlays at 2 and 5, although it was added last.
    EXPECT_EQ(manager->OverlayCameras.front().get(), joined) << "sorted by depth";
    auto* body = quad(green, 0);
    body->transform()->SetParent(manager->transform());
    body->AddComponent<engine::SkinnedMeshRenderer>();
    body->AddComponent<engine::SkeletonAnimation>();
    // No frame runs before the checks below, so the components must be gone when the call returns,
    // not at the frame's end. The order matters: the skeleton animation needs the skinned renderer
    // beside it and has to be removed first.
    manager->StartHiddenPlay();
    EXPECT_EQ(manager->OverlayCameraCount(), 0);
    EXPECT_EQ(body->GetComponent<engine::SkeletonAnimation>(), nullptr) << "the skeleton before its renderer";
    EXPECT_EQ(body->GetComponent<engine::MeshRenderer>(), nullptr);
    EXPECT_EQ(body->GetComponent<engine::SkinnedMeshRenderer>(), nullptr);
    // The extra tree isn't a child of the manager, so it disappears only if the manager destroys
    // what it was given.
    GameObject::DestroyImmediate(manager->gameObject());
    EXPECT_EQ(GameObject::Find("Extra"), nullptr) << "joined roots go with the manager";
}

// A timeline of every kind of track, one counting clip each, on a director of the manager's object.
struct HiddenStage {
    struct Track {
        const char* kind;
        std::shared_ptr<engine::TrackAsset> track;
        bool kept;
        // The lists below give three values for each track; the fourth falls back to this
        // initializer, which runs once for each entry, so no two tracks share a counter.
        std::shared_ptr<CountingClip> clip = std::make_shared<CountingClip>();
    };
    std::vector<Track> tracks;
    std::shared_ptr<engine::TimelineAsset> timeline = std::make_shared<engine::TimelineAsset>();
    engine::PlayableDirector* director = nullptr;

    explicit HiddenStage(GameObject* on) {
        tracks.push_back({"action", std::make_shared<StagedActionTrack>(), true});
        tracks.push_back({"event", std::make_shared<AnyEventTrack>(), true});
        tracks.push_back({"plain", std::make_shared<engine::TrackAsset>(), false});
        tracks.push_back({"plain 2", std::make_shared<engine::TrackAsset>(), false});
        for (Track& t : tracks) {
            t.track->name = t.kind;
            // The clip runs from 0 to 10, long enough for the playhead to stay inside it during
            // the few frames of a test.
            EXPECT_NE(t.track->AddClip(t.clip, 0, 10), nullptr) << t.kind;
            timeline->AddTrack(t.track);
        }
        // The real kinds without clips, and a kind nobody registered.
        timeline->AddTrack(std::make_shared<RAZoro::Timeline::ActionTrack>());
        timeline->AddTrack(std::make_shared<RAZoro::Timeline::EventTrack>());
        director = on->AddComponent<engine::PlayableDirector>();
        // No graph may exist until a test calls Play, as several tests depend on the time before
        // it.
        director->playOnAwake = false;
        director->setPlayableAsset(timeline);
    }
    // The expected answer, worked out without the manager: the four listed tracks are found by
    // address and carry their flag, the two without clips are judged by their type.
    bool kept(const engine::PlayableAsset* reference) const {
        for (const Track& t : tracks)
            if (t.track.get() == reference) return t.kept;
        return dynamic_cast<const RAZoro::Timeline::ActionTrack*>(reference) ||
               dynamic_cast<const RAZoro::Timeline::EventTrack*>(reference);
    }
    // Every output: the kept ones connected with weight 1, the others cut with weight 0.
    void expectSilenced(bool silenced) const {
        engine::PlayableGraph graph = director->playableGraph();
        ASSERT_TRUE(graph.IsValid());
        // Four tracks with clips and two without. Being fatal, a wrong count ends this check
        // before the loop reads outputs that don't exist.
        ASSERT_EQ(graph.GetOutputCount(), 6);
        for (int i = 0; i < graph.GetOutputCount(); ++i) {
            engine::PlayableGraphOutput out = graph.GetOutput(i);
            // Only an output that isn't kept is silenced, and only after hidden playback was
            // applied; with false, all six must be untouched.
            const bool quiet = silenced && !kept(out.GetReferenceObject());
            engine::Playable root = out.GetSourcePlayable();
            SCOPED_TRACE(out.GetReferenceObject()->name);
            // Output i reads port i of its source playable, so the same index finds the branch
            // that feeds it.
            EXPECT_EQ(out.GetSourceOutputPort(), i);
            EXPECT_EQ(out.GetWeight(), quiet ? 0.0f : 1.0f);
            // The branch is cut as well as the output's weight. A weight of 0 alone would quiet
            // the result, but the clips behind it could still be processed.
            EXPECT_EQ(root.GetInputWeight(i), quiet ? 0.0f : 1.0f);
            EXPECT_EQ(root.GetInput(i).IsValid(), !quiet);
        }
    }
};

TEST_F(PIPCameras, HiddenPlaybackKeepsOnlyActionAndEventTracks) {
    PIPCameraManager* manager = stage();
    HiddenStage hidden(manager->gameObject());
    EXPECT_TRUE(PIPCameraManager::ShouldKeepTrackInHiddenPlayback(hidden.tracks[0].track.get()))
        << "derived from the action track";
    EXPECT_FALSE(PIPCameraManager::ShouldKeepTrackInHiddenPlayback(nullptr));
    EXPECT_FALSE(PIPCameraManager::TryApplyHiddenPlayback(hidden.director)) << "no graph before it plays";
    hidden.director->Play();
    player.tick();
    // All four must run first, or the zeros counted later would prove nothing.
    for (auto& t : hidden.tracks) EXPECT_GT(t.clip->frames, 0) << t.kind;
    // The director is already playing, so the graph exists and is changed within this call.
    manager->StartHiddenPlay();
    EXPECT_EQ(manager->OverlayCameraCount(), 0);
    EXPECT_EQ(manager->pendingHiddenPlaybackDirector(), nullptr) << "applied at once: nothing waits";
    hidden.expectSilenced(true);
    // Set back after the cut, so that only frames of hidden playback are counted.
    for (auto& t : hidden.tracks) t.clip->frames = 0;
    player.tick();
    player.tick();
    for (auto& t : hidden.tracks)
        if (t.kept)
            EXPECT_GT(t.clip->frames, 0) << t.kind << " keeps driving the game";
        else
            EXPECT_EQ(t.clip->frames, 0) << t.kind << " produces nothing";
    // Still returns true when there is nothing left to cut: the result says that the graph was
    // there, not that something changed.
    EXPECT_TRUE(PIPCameraManager::TryApplyHiddenPlayback(hidden.director)) << "a second pass changes nothing";
    hidden.expectSilenced(true);
}

TEST_F(PIPCameras, HiddenPlaybackWaitsForTheGraphOfOneDirectorAtATime) {
    PIPCameraManager* manager = stage();
    HiddenStage own(manager->gameObject());
    manager->StartHiddenPlay();
    EXPECT_EQ(manager->pendingHiddenPlaybackDirector(), own.director) << "no graph yet: it waits";
    // Play builds the graph, and the waiting manager silences it during this very call; no tick is
    // needed before the checks.
    own.director->Play();
    EXPECT_EQ(manager->pendingHiddenPlaybackDirector(), nullptr);
    own.expectSilenced(true);

    // A second director replaces the wait; the first then plays untouched.
    HiddenStage first(GameObject::Create("First")), second(GameObject::Create("Second"));
    // Waiting twice for the same director must count as one wait. Were a second listener left
    // behind, it would survive the switch to the other director, and the first one would be
    // silenced when it plays.
    manager->WaitForHiddenPlaybackGraph(first.director);
    manager->WaitForHiddenPlaybackGraph(first.director);
    manager->WaitForHiddenPlaybackGraph(second.director);
    EXPECT_EQ(manager->pendingHiddenPlaybackDirector(), second.director);
    // Its wait was replaced, so all its outputs stay connected, and the wait for the second goes
    // on.
    first.director->Play();
    first.expectSilenced(false);
    EXPECT_EQ(manager->pendingHiddenPlaybackDirector(), second.director);
    second.director->Play();
    second.expectSilenced(true);
    EXPECT_EQ(manager->pendingHiddenPlaybackDirector(), nullptr);

    // Cancelled: the director plays as it is.
    HiddenStage third(GameObject::Create("Third"));
    manager->WaitForHiddenPlaybackGraph(third.director);
    // Play comes after this, so a listener that was only marked as cancelled but still acted would
    // show up as cut outputs.
    manager->CancelPendingHiddenPlayback();
    third.director->Play();
    third.expectSilenced(false);

    // Destroying the manager ends the wait.
    HiddenStage fourth(GameObject::Create("Fourth"));
    manager->WaitForHiddenPlaybackGraph(fourth.director);
    // The director outlives the manager here. A listener left on it would be called by Play for an
    // object that no longer exists.
    GameObject::DestroyImmediate(manager->gameObject());
    fourth.director->Play();
    fourth.expectSilenced(false);
    // And a director destroyed while awaited is simply forgotten.
    PIPCameraManager* other = stage();
    HiddenStage fifth(GameObject::Create("Fifth"));
    other->WaitForHiddenPlaybackGraph(fifth.director);
    // The other way round: the awaited director goes first, and the manager must then report none
    // instead of a dead pointer.
    GameObject::DestroyImmediate(fifth.director->gameObject());
    EXPECT_EQ(other->pendingHiddenPlaybackDirector(), nullptr);
    // Must cope with a wait whose director is already gone, with nothing left to unsubscribe from.
    other->CancelPendingHiddenPlayback();
}

TEST_F(PIPCameras, ScriptsStartViewsAndSetLaserHitPoints) {
    lua.DoString(R"lua(
        pip = GameObject.New("pip"):AddComponent(PIPCameraManager)
        laser = GameObject.New("laser"):AddComponent(LaserEffect)
        mask = GameObject.New("mask"):AddComponent(OnHitMaskTex)
    )lua");
    // The third argument may be left out. This manager has no view camera, so the start gives nil
    // and the state stays idle; the results come back joined by commas.
    EXPECT_EQ(eval("pip:StartPIP(64, 64), pip.IsPIPActive, pip.OverlayCameraCount"), "nil,false,0");
    EXPECT_EQ(eval("pip:StartPIP(0, 64, nil)"), "nil");
    // The helper evaluates an expression, so the assignments are wrapped in a function that is
    // called on the spot.
    EXPECT_EQ(eval("(function() laser.HitPoint = Vector3.New(1, 2, 3); laser.LocalHitPoint = false; "
                   "return laser.HitPoint.y, laser.LocalHitPoint end)()"),
              "2.0,false");
    // In Lua 0/0 is not a number rather than an error, so the refusal has to come from the setter.
    EXPECT_NE(errorOf("laser.HitPoint = Vector3.New(0/0, 0, 0)").find("finite"), std::string::npos);
    EXPECT_EQ(eval("laser.HitPoint.x"), "1.0") << "a refused value leaves the old one";
    EXPECT_EQ(eval("(function() laser.BoneHitPoint = laser.transform; laser.UpdateMateral = true; "
                   "return laser.BoneHitPoint == laser.transform, laser.UpdateMateral end)()"),
              "true,true");
    // A reference that was never assigned reads as nil in the script.
    EXPECT_EQ(eval("mask.maskTex"), "nil");
}

}  // namespace
