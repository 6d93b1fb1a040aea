// The frame's camera walk: base cameras by depth, each followed by the overlays of its stack, with
// the renderer its index names, begin and end events per camera and the passes its features queue.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/device/Screen.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprites.h"

namespace {

using namespace engine;

// The player is declared before the log capture, so it is built first and torn down last. Each
// test starts with its own pair.
class CameraWalk : public ::testing::Test {
protected:
    Player player{Player::Options::fixed(0.02)};
    LogCapture log;

    // The camera is enabled as it is created, so the order of these calls is also the drawing
    // order among equal depths. Depth and type are both set before the next tick walks the
    // cameras.
    Camera* camera(const std::string& name, float depth, CameraRenderType type = CameraRenderType::Base) {
        auto* go = GameObject::Create(name);
        auto* c = go->AddComponent<Camera>();
        c->depth = depth;
        go->AddComponent<AdditionalCameraData>()->renderType = type;
        return c;
    }
    // Both lookups are dereferenced unchecked, so the camera must have render data that yields a
    // stack. The tests pass only base cameras made by camera().
    static CameraStack& stackOf(Camera* c) { return *AdditionalCameraData::Of(c)->cameraStack(); }

    // "name" for a base camera, "+name" for an overlay, in walk order.
    static std::vector<std::string> walked() {
        // Reads the record of the last finished frame, so changes to cameras show up here only
        // after another tick.
        std::vector<std::string> out;
        for (const RenderedCamera& r : RenderPipeline::lastFrame())
            out.push_back((r.overlay ? "+" : "") + r.name);
        return out;
    }
};

TEST_F(CameraWalk, BaseCamerasByDepthEachFollowedByTheUsableOverlaysOfItsStack) {
    Camera* ui = camera("UI", 100);
    Camera* game = camera("Game", 0);
    Camera* fx = camera("Fx", 50, CameraRenderType::Overlay);
    Camera* fish = camera("Fish", 10, CameraRenderType::Overlay);
    Camera* off = camera("Off", 20, CameraRenderType::Overlay);
    Camera* gone = camera("Gone", 30, CameraRenderType::Overlay);
    // Its type keeps it from being drawn as part of Game's stack, yet it is still walked as a base
    // camera at its own depth, between Game at 0 and UI at 100.
    Camera* notOverlay = camera("NotOverlay", 40);
    Camera* plain = GameObject::Create("Plain")->AddComponent<Camera>();  // no render data: a base camera
    plain->depth = -5;
    camera("Stray", 60, CameraRenderType::Overlay);  // an overlay in no stack draws nowhere
    // The cameras enter the stack while alive and enabled, and are disabled or destroyed
    // afterwards, so the walk meets stale entries. With the null at index 1 the stack holds six
    // entries, of which only Fx and Fish are drawn.
    for (Camera* c : {fx, fish, off, gone, notOverlay}) stackOf(game).Add(c);
    stackOf(game).Insert(1, nullptr);
    off->setEnabled(false);
    Object::DestroyImmediate(gone->gameObject());
    stackOf(ui).Add(fx);  // one camera may be an overlay of two bases

    player.tick();
    // An overlay's depth plays no part: Fx at 50 comes before Fish at 10 because the stack lists
    // it first.
    EXPECT_EQ(walked(),
              (std::vector<std::string>{"Plain", "Game", "+Fx", "+Fish", "NotOverlay", "UI", "+Fx"}));
    EXPECT_EQ(stackOf(game).size(), 6u) << "the walk skips entries but changes no stack";
    const auto& frame = RenderPipeline::lastFrame();
    // Fx appears twice in the frame, and only the recorded base camera tells the two entries
    // apart.
    EXPECT_EQ(frame[2].baseCamera.get(), game);
    EXPECT_EQ(frame[6].baseCamera.get(), ui);

    // Hiding UI also drops the Fx drawn on its behalf, while the one in Game's stack stays. Game's
    // overlays move with it when its depth puts it behind NotOverlay.
    ui->gameObject()->SetActive(false);
    game->depth = 200;
    player.tick();
    EXPECT_EQ(walked(), (std::vector<std::string>{"Plain", "NotOverlay", "Game", "+Fx", "+Fish"}));
}

TEST_F(CameraWalk, EqualDepthsDrawInTheOrderTheCamerasWereEnabled) {
    Camera* a = camera("A", 1);
    Camera* b = camera("B", 1);
    camera("C", 1);
    // Enabling again puts A at the back of its depth group, which shows that ties do not follow
    // creation order.
    a->setEnabled(false);
    a->setEnabled(true);
    player.tick();
    EXPECT_EQ(walked(), (std::vector<std::string>{"B", "C", "A"}));
    (void)b;
}

TEST_F(CameraWalk, OverlaysDrawIntoTheirBaseTargetWithTheirOwnRenderer) {
    Screen::setResolution(800, 600);
    RenderTexture rt(256, 128, 0);
    Camera* stage = camera("Stage", 0);
    stage->setTargetTexture(&rt);
    stage->rect = {0.5f, 0, 0.5f, 1};
    Camera* overlay = camera("Overlay", 1, CameraRenderType::Overlay);
    stackOf(stage).Add(overlay);
    Camera* screen = camera("Screen", 2);

    struct Case {
        int set, resolved;
    };
    // Three renderers exist, so 0 to 2 are usable indices. A negative index or one past the end
    // falls back to renderer 0, and a new index takes effect on the next tick.
    for (const Case c : {Case{-1, 0}, Case{1, 1}, Case{2, 2}, Case{3, 0}, Case{99, 0}}) {
        SCOPED_TRACE(c.set);
        AdditionalCameraData::Of(overlay)->SetRenderer(c.set);
        player.tick();
        const auto& frame = RenderPipeline::lastFrame();
        // A fatal check, because the lines below index into the frame.
        ASSERT_EQ(frame.size(), 3u);
        EXPECT_EQ(frame[1].rendererIndex, c.resolved);
        // The overlay's choice of renderer leaves its base camera's renderer alone.
        EXPECT_EQ(frame[0].rendererIndex, 0);
    }
    const auto& frame = RenderPipeline::lastFrame();
    EXPECT_EQ(frame[0].target.get(), &rt);
    EXPECT_EQ(frame[1].target.get(), &rt) << "an overlay draws into its base camera's target";
    EXPECT_EQ(frame[2].target.get(), nullptr) << "the screen";
    // The rect is scaled by the target texture, not by the 800 by 600 screen: x and width are 0.5
    // * 256 = 128, and the height is the full 128.
    EXPECT_EQ(stage->pixelRect(), (Rect{128, 0, 128, 128}));
    EXPECT_EQ(screen->pixelWidth(), 800);
    EXPECT_EQ(PipelineAsset::current().rendererDataList().size(), 3u);
    EXPECT_TRUE(PipelineAsset::current().renderer(1)->postProcessing());
}

// A feature that queues its passes and writes what ran where.
struct Probe final : RendererFeature {
    // Records itself before it throws, so a failing pass still leaves its trace. It keeps a
    // reference to the caller's vector, which must be alive whenever the pass runs.
    struct Pass final : RenderPass {
        Pass(std::string n, int e, std::vector<std::string>& out, bool fail)
            : RenderPass(std::move(n), e), out(out), fail(fail) {}
        void Execute(CameraRenderData& cam) override {
            out.push_back(name() + "@" + cam.camera->name());
            if (fail) throw std::runtime_error("pass failed");
        }
        std::vector<std::string>& out;
        bool fail;
    };
    // The passes are listed out of event order. Laser and outline share an event, so their order
    // in the result shows that ties keep the order of queuing.
    explicit Probe(std::vector<std::string>& out) : RendererFeature("Probe"), out(out) {
        passes.push_back(
            std::make_unique<Pass>("post", RenderPassEvent::BeforeRenderingPostProcessing, out, false));
        passes.push_back(std::make_unique<Pass>("grab", RenderPassEvent::AfterRenderingSkybox, out, true));
        passes.push_back(std::make_unique<Pass>("mask", RenderPassEvent::BeforeRenderingOpaques, out, false));
        passes.push_back(std::make_unique<Pass>("laser", RenderPassEvent::AfterRenderingOpaques, out, false));
        passes.push_back(
            std::make_unique<Pass>("outline", RenderPassEvent::AfterRenderingOpaques, out, false));
    }
    // The queue receives plain pointers while the feature keeps ownership, so the same pass
    // objects serve frame after frame and must not be freed while queued.
    void AddRenderPasses(RenderPassQueue& queue, CameraRenderData&) override {
        for (auto& p : passes) queue.EnqueuePass(p.get());
    }
    std::vector<std::unique_ptr<Pass>> passes;
    std::vector<std::string>& out;
};

TEST_F(CameraWalk, EventsBracketEachCameraAndFeaturesQueuePassesInEventOrder) {
    std::vector<std::string> seen;
    auto probe = std::make_shared<Probe>(seen);
    // The feature sits on renderer 1 only. Base stays on renderer 0, so nothing is recorded
    // between its begin and end events.
    PipelineAsset::current().renderer(1)->rendererFeatures.push_back(probe);
    Camera* base = camera("Base", 0);
    Camera* overlay = camera("Over", 1, CameraRenderType::Overlay);
    stackOf(base).Add(overlay);
    AdditionalCameraData::Of(overlay)->SetRenderer(1);
    // The listeners write to the same vector as the passes, which lets one comparison check how
    // events and passes interleave.
    RenderPipeline::beginCameraRendering().Add([&](Camera* c) { seen.push_back("begin " + c->name()); });
    RenderPipeline::endCameraRendering().Add([&](Camera* c) { seen.push_back("end " + c->name()); });
    RenderPipeline::endFrameRendering().Add([&] { seen.push_back("frame"); });

    player.tick();
    EXPECT_EQ(seen,
              (std::vector<std::string>{"begin Base", "end Base", "begin Over", "mask@Over", "laser@Over",
                                        "outline@Over", "grab@Over", "post@Over", "end Over", "frame"}));
    // The frame record lists grab although it threw, and post after it still ran.
    EXPECT_EQ(RenderPipeline::lastFrame()[1].passes,
              (std::vector<std::string>{"mask", "laser", "outline", "grab", "post"}));
    EXPECT_EQ(log.count(LogSeverity::Error, "pass failed"), 1u)
        << "a failing pass is logged, the walk goes on";

    // The vector keeps growing across frames, so it is emptied before the next one. An inactive
    // feature queues no passes, but the camera events are still raised.
    seen.clear();
    probe->SetActive(false);
    player.tick();
    EXPECT_EQ(seen, (std::vector<std::string>{"begin Base", "end Base", "begin Over", "end Over", "frame"}));
}

TEST_F(CameraWalk, AListenerThatDestroysACameraEndsThatCamerasTurnOnly) {
    Camera* base = camera("Base", 0);
    Camera* doomed = camera("Doomed", 1, CameraRenderType::Overlay);
    Camera* after = camera("After", 2, CameraRenderType::Overlay);
    stackOf(base).Add(doomed);
    stackOf(base).Add(after);
    Camera* later = camera("Later", 5);
    std::vector<std::string> ends;
    // Destroying Doomed during its own begin event leaves it without a frame entry or an end
    // event, and the walk goes on with After. The exception for Later stops only the remaining
    // begin listeners: that camera is still recorded and gets its end event.
    RenderPipeline::beginCameraRendering().Add([&](Camera* c) {
        if (c->name() == "Doomed")
            Object::DestroyImmediate(c->gameObject());
        else if (c->name() == "Later")
            throw std::runtime_error("listener failed");
    });
    // A second listener never sees the destroyed camera.
    std::vector<std::string> begins;
    // Must be added after the listener above, since listeners run in the order they were added and
    // this one shows what still gets through.
    RenderPipeline::beginCameraRendering().Add([&](Camera* c) { begins.push_back(c->name()); });
    RenderPipeline::endCameraRendering().Add([&](Camera* c) { ends.push_back(c->name()); });
    player.tick();
    EXPECT_EQ(walked(), (std::vector<std::string>{"Base", "+After", "Later"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"Base", "After", "Later"}));
    EXPECT_EQ(begins, (std::vector<std::string>{"Base", "After"})) << "the failing listener ends the raising";
    EXPECT_EQ(log.count(LogSeverity::Error, "listener failed"), 1u);
    (void)later;
}

}  // namespace

namespace {

// The render counters follow every change that decides what a camera draws, from one frame to the
// next, although the walk keeps its count of renderers while nothing changes.
TEST_F(CameraWalk, RenderCountersFollowActivityLayersParentsAndLifetimes) {
    // Clears bit 5 of the mask, so objects on layer 5 are not drawn by this camera.
    camera("Main", 0)->cullingMask = ~(1 << 5);
    RenderStats::Recorder draws("Draw Calls Count");
    std::vector<GameObject*> fish;
    for (int i = 0; i < 4; ++i) {
        fish.push_back(GameObject::Create("fish"));
        fish.back()->AddComponent<MeshRenderer>();
    }
    auto* holder = GameObject::Create("holder");
    // Filled in by steps further down and captured by reference, so the later steps depend on the
    // earlier ones having run.
    GameObject* clone = nullptr;
    GameObject* late = nullptr;
    // The template has a renderer but is not drawn itself: the first step expects 4 draw calls
    // although five mesh renderers exist. Its instance does count.
    auto* prefab = GameObject::CreateIn(nullptr, "template");
    prefab->AddComponent<MeshRenderer>();
    // The steps build on each other, and each number is the total after all changes so far. At the
    // end only fish 0 and fish 2 remain: fish 1 is on the hidden layer, fish 3 has lost its
    // renderer, and late and the clone are gone.
    const struct Step {
        const char* what;
        std::function<void()> change;
        int64_t drawCalls;
    } steps[] = {
        {"four drawn, the template is not", [] {}, 4},
        {"nothing changed", [] {}, 4},
        {"one deactivated", [&] { fish[0]->SetActive(false); }, 3},
        {"reactivated", [&] { fish[0]->SetActive(true); }, 4},
        {"one on a hidden layer", [&] { fish[1]->setLayer(5); }, 3},
        {"holder deactivated, one moved under it",
         [&] {
             // The holder is inactive before the fish arrives and the fish's own active flag is
             // never touched, so the count must follow the change of parent alone.
             holder->SetActive(false);
             fish[2]->transform()->SetParent(holder->transform());
         },
         2},
        {"moved back to the root", [&] { fish[2]->transform()->SetParent(nullptr); }, 3},
        {"its renderer destroyed at once",
         [&] { Object::DestroyImmediate(fish[3]->GetComponent<MeshRenderer>()); }, 2},
        {"a renderer added", [&] { (late = GameObject::Create("late"))->AddComponent<SpriteRenderer>(); }, 3},
        {"the template instantiated", [&] { clone = static_cast<GameObject*>(Object::Instantiate(prefab)); },
         4},
        {"a deferred destroy, counted until it is done", [&] { Object::Destroy(late); }, 4},
        {"after the end of that frame", [] {}, 3},
        {"the clone's object destroyed", [&] { Object::DestroyImmediate(clone); }, 2},
    };
    // Exactly one tick follows each change. The deferred destroy relies on that: late still counts
    // in the tick after the call, giving 4, and is gone in the next, giving 3.
    for (const Step& s : steps) {
        s.change();
        player.tick();
        EXPECT_EQ(draws.lastValue(), s.drawCalls) << s.what;
    }
}

}  // namespace
