// The overdraw monitor: which cameras it measures, the counting pass and the tile reduction, the
// figures it keeps, its score and its two report lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "diagnostics/tools/OverDrawMonitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/OverdrawKernels.h"
#include "engine/render/Primitives.h"
#include "engine/render/Shader.h"
#include "engine/render/SurfaceShaders.h"

namespace {

using engine::GameObject;
using engine::LogSeverity;
using OverDrawTools::OverDrawMonitor;

// The registration below and the fixture's material use this same name, which is how quads drawn
// with `glass` reach the shader.
constexpr const char* kGlass = "Test/OverdrawGlass";

// A transparent surface shader for the quads the monitor counts.
const engine::SurfaceRegistration kGlassShader(kGlass, [] {
    engine::SurfaceShader s;
    // The queue decides whether a quad is counted at all: the monitor's pass filters from
    // `kOpaqueMax + 1` to `kMax`, so an opaque queue here would leave the measured figures at
    // zero.
    s.renderQueue = engine::RenderQueue::kTransparent;
    engine::SurfacePass p;
    p.blend = engine::BlendMode::Alpha;
    p.zWrite = false;
    p.kernel = [](const engine::KernelInput&) -> engine::SurfaceFunction {
        // The colour and alpha do not enter the expected figures, because the counting pass draws
        // with its own override material.
        return [](const engine::SurfaceInput&) { return engine::Color(1, 1, 1, 0.5f); };
    };
    s.passes.push_back(p);
    return s;
}());

// Shared scene for the tests: a player stepping at a fixed rate, captured log output, and helpers
// that build a monitor, cameras and quads. A frame test creates the monitor first, then cameras
// and quads, and calls `player.tick()` so the monitor measures through the real pipeline. Other
// tests call the monitor, its pass or the reduction kernel directly and need no frame.
struct Overdraw : ::testing::Test {
    engine::Player player{engine::Player::Options::fixed(1.0 / 30)};
    engine::LogCapture log;
    engine::ComputeShader reduction{engine::OverdrawKernels::kReductionShader};
    // Owns the camera targets, since cameras are handed raw pointers. Holding them through
    // `unique_ptr` keeps each texture's address fixed when the vector grows.
    std::vector<std::unique_ptr<engine::RenderTexture>> targets;
    std::shared_ptr<engine::Material> glass = std::make_shared<engine::Material>(kGlass);
    engine::ui::Text* line1 = nullptr;
    engine::ui::Text* line2 = nullptr;

    // Runs before each test, so `FindKernel("CSMain")` on `reduction` has a kernel to find;
    // registration therefore has to tolerate being repeated.
    void SetUp() override { engine::OverdrawKernels::Register(); }
    // The pipeline is reached through a static call and outlives one fixture, so it is reset to
    // keep a test's pipeline state from reaching the next one.
    void TearDown() override { engine::RenderPipeline::reset(); }

    // Builds a monitor wired to two fresh text components and the fixture's reduction shader.
    // `line1` and `line2` are overwritten on each call, so they refer to the latest monitor.
    // `diagnostics` turns on the per-frame log that explains why nothing was sampled.
    OverDrawMonitor* monitor(bool diagnostics = false) {
        auto* go = GameObject::Create("OverDrawCanvas");
        line1 = GameObject::Create("line1")->AddComponent<engine::ui::Text>();
        line2 = GameObject::Create("line2")->AddComponent<engine::ui::Text>();
        auto* m = go->AddComponent<OverDrawMonitor>();
        m->OverDrawRatioText = line1;
        m->OverDrawMaxRatioText = line2;
        m->OverdrawParallelReduction = &reduction;
        m->EnableFrameDiagnostics = diagnostics;
        return m;
    }
    // Makes an orthographic camera two world units high, so on a 32 x 32 target one unit spans 16
    // pixels. A width or height of zero leaves the camera without a target texture, and the
    // default mask of -1 has all bits set, hence every layer.
    engine::Camera* camera(const std::string& name, int w, int h, int cullingMask = -1,
                           engine::CameraRenderType type = engine::CameraRenderType::Base) {
        auto* c = GameObject::Create(name)->AddComponent<engine::Camera>();
        c->orthographic = true;
        c->orthographicSize = 1;
        c->clearFlags = engine::CameraClearFlags::SolidColor;
        c->cullingMask = cullingMask;
        if (w > 0 && h > 0) {
            targets.push_back(std::make_unique<engine::RenderTexture>(w, h, 24));
            EXPECT_TRUE(targets.back()->Create());
            c->setTargetTexture(targets.back().get());
        }
        // Added for each camera made here, because the monitor refuses a camera without this
        // component. A test that needs the refusal adds a bare `Camera` itself.
        c->gameObject()->AddComponent<engine::AdditionalCameraData>()->renderType = type;
        return c;
    }
    // A quad of glass at depth z, `size` world units wide (the orthographic view is 2 x 2), centred
    // at (x, y).
    void quad(float x, float y, float size, float z, int layer = 0) {
        auto* go = GameObject::Create("Quad");
        go->setLayer(layer);
        go->transform()->setPosition({x, y, z});
        go->transform()->setLocalScale({size, size, 1});
        go->AddComponent<engine::MeshFilter>()->mesh = "Quad";
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->setSharedMaterials({glass.get()});
    }
};

TEST_F(Overdraw, CamerasAreAcceptedOrSkippedWithTheirReason) {
    auto* plain = GameObject::Create("bare")->AddComponent<engine::Camera>();
    auto* odd = camera("odd", 0, 0);
    // A cast value outside the named render types exercises the refusal that reports the raw
    // number.
    engine::AdditionalCameraData::Of(odd)->renderType = static_cast<engine::CameraRenderType>(2);
    const struct {
        engine::Camera* camera;
        bool accepted;
        std::string reason;
    } cases[] = {
        {nullptr, false, "Camera 为 null"},
        {camera("SceneCamera", 8, 8), false, "相机名称 SceneCamera 被过滤"},
        {camera("Preview Camera", 8, 8), false, "相机名称 Preview Camera 被过滤"},
        {plain, false, "没有 engine.AdditionalCameraData"},
        {odd, false, "URP RenderType=2"},
        {camera("Main", 8, 8), true, ""},
        {camera("Ui", 8, 8, -1, engine::CameraRenderType::Overlay), true, ""},
    };
    for (const auto& c : cases) {
        // Starting from a non-empty text proves that the call overwrites the reason: an accepted
        // camera must leave it empty, not merely untouched.
        std::string reason = "stale";
        EXPECT_EQ(OverDrawMonitor::TryGetMonitorableCamera(c.camera, reason), c.accepted) << c.reason;
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_EQ(OverDrawMonitor::DescribeCamera(nullptr), "null");
    EXPECT_EQ(OverDrawMonitor::DescribeCamera(camera("Main", 40, 20)), "Main [Type=Game, URP=Base, 40x20]");
    EXPECT_NE(OverDrawMonitor::DescribeCamera(plain).find("URP=无 URP Data"), std::string::npos);
}

TEST_F(Overdraw, FilteredCamerasOnlyAreNotCollectedAndTheFrameIsLogged) {
    auto* m = monitor(true);
    camera("SceneCamera", 16, 16);
    camera("Preview Camera", 16, 16);
    quad(0, 0, 2, 5);
    player.tick();
    // Both cameras have a valid target and a quad in view, so only their names can keep them out.
    // With no camera accepted, the counting texture is not created either.
    EXPECT_FALSE(m->hasCollectedMetrics());
    EXPECT_EQ(m->renderTexture(), nullptr);
    const auto warnings = log.texts(LogSeverity::Warning);
    ASSERT_FALSE(warnings.empty());
    const std::string& w = warnings.back();
    EXPECT_NE(w.find("未采样：已入队 0 个，实际执行 Pass 0 个。\n"), std::string::npos) << w;
    // The same camera has to appear twice in the log, once in the list received at frame start and
    // once with the reason it was skipped.
    EXPECT_NE(w.find("SceneCamera [Type=Game, URP=Base, 16x16] => beginFrame 相机列表"), std::string::npos)
        << w;
    EXPECT_NE(w.find("SceneCamera [Type=Game, URP=Base, 16x16] => 跳过：相机名称 SceneCamera 被过滤"),
              std::string::npos)
        << w;
    EXPECT_NE(line1->text.find("暂无采样"), std::string::npos);
}

TEST_F(Overdraw, ResourcesCoverTheTextureInTilesOf32) {
    auto* m = monitor();
    const struct {
        int w, h, x, y;
    } cases[] = {{32, 32, 1, 1}, {33, 33, 2, 2}, {1920, 1080, 60, 34}, {1, 65, 1, 3}};
    // One monitor takes all the sizes in turn, so each call also has to replace the resources of
    // the previous size, including going from 60 x 34 tiles down to 1 x 3.
    for (const auto& c : cases) {
        m->EnsureResources(c.w, c.h);
        EXPECT_EQ(m->xGroups(), c.x);
        EXPECT_EQ(m->yGroups(), c.y);
        // Each tile has a record of six integers, and partial tiles count as whole ones: 33 x 33
        // gives 2 x 2 tiles and 24 integers, 1920 x 1080 gives 60 x 34 tiles and 12240.
        EXPECT_EQ(m->outputData().size(), static_cast<std::size_t>(c.x * c.y * 6));
        ASSERT_NE(m->resultBuffer(), nullptr);
        EXPECT_EQ(m->resultBuffer()->count(), c.x * c.y * 6);
        ASSERT_NE(m->renderTexture(), nullptr);
        EXPECT_EQ(m->renderTexture()->format(), engine::RenderTextureFormat::RFloat);
        EXPECT_EQ(m->renderTexture()->filterMode, engine::FilterMode::Point);
        ASSERT_NE(m->drawPass(), nullptr);
        EXPECT_TRUE(m->drawPass()->clearBeforeRender());
    }
    m->ReleaseResources();
    EXPECT_EQ(m->renderTexture(), nullptr);
    EXPECT_EQ(m->textureWidth(), 0);
    // A 0 x 0 camera before any texture exists makes nothing and queues nothing.
    auto* zero = camera("Zero", 0, 0);
    // Having no target texture is not enough to make the camera's size zero, so its viewport
    // rectangle is emptied as well.
    zero->rect = {0, 0, 0, 0};
    // The two callbacks are called by hand in frame order: the frame begins first, then the camera
    // is offered to the monitor.
    m->RenderPipelineManagerOnBeginFrameRendering(nullptr);
    m->RenderPipelineManagerOnBeginCameraRendering(zero);
    EXPECT_EQ(m->renderTexture(), nullptr);
    EXPECT_EQ(m->drawPass(), nullptr);
    EXPECT_EQ(m->acceptedCameraCount(), 0);
}

TEST_F(Overdraw, PassCarriesTheForwardTagsTheTransparentRangeAndTheCountingMaterial) {
    engine::RenderTexture rt(8, 8, 0, engine::RenderTextureFormat::RFloat);
    OverDrawTools::OverDrawPass pass("OverDrawMonitor", 1 << 3, &rt, false, nullptr);
    EXPECT_EQ(pass.renderPassEvent, 1000);
    EXPECT_EQ(pass.shaderTags(),
              (std::vector<std::string>{"SRPDefaultUnlit", "UniversalForward", "UniversalForwardOnly"}));
    // The range starts one past the last opaque queue, so opaque geometry is left out of the
    // count.
    EXPECT_EQ(pass.filteringSettings().renderQueueMin, engine::RenderQueue::kOpaqueMax + 1);
    EXPECT_EQ(pass.filteringSettings().renderQueueMax, engine::RenderQueue::kMax);
    EXPECT_EQ(pass.filteringSettings().layerMask, 1 << 3);
    ASSERT_NE(pass.overrideMaterial(), nullptr);
    EXPECT_EQ(pass.overrideMaterial()->shader, "Hidden/OverDrawMonitor/Overdraw-Transparent");
}

// Budgets as the tiers give them, and the score and both lines from known figures.
TEST_F(Overdraw, ScoreAndReportLines) {
    // Index 7 lies beyond the known tiers and still yields the high one, so an index out of range
    // gets a budget instead of failing.
    const auto low = OverDrawMonitor::GetBudget(0), mid = OverDrawMonitor::GetBudget(1),
               high = OverDrawMonitor::GetBudget(7);
    EXPECT_EQ(low.Name, "低档");
    EXPECT_EQ(low.NormalLayers, 10);
    EXPECT_EQ(low.PeakLayers, 30);
    EXPECT_EQ(mid.Name, "中档");
    EXPECT_FLOAT_EQ(mid.PeakFillRate, 4.0f);
    EXPECT_EQ(high.Name, "高档");
    EXPECT_EQ(high.PeakLayers, 50);

    auto* m = monitor();
    const struct {
        const char* what;
        int frames, hot;
        float fill, coverage, avgHot, avgFill;
        int peakHot;
        float peakFill;
        float score;
        std::string l1, l2;
    } cases[] = {
        {"within budget", 1, 3, 1.5f, 50, 3, 1.5f, 3, 1.5f, 25,
         "透明过绘（高档） 最新游戏相机采样：热点 3/30 层，填充 1.50/4；原始覆盖 50.0%；未豁免（按 M 切换）",
         "评分平均（1 帧）：热点 3.00/30 层，填充 1.50/4；峰值：热点 3/50 层，填充 "
         "1.50/5；通过，评分：100.0/100（按 R "
         "清空）"},
        {"average layers twice the budget", 2, 60, 1, 12.5f, 60, 1, 50, 2, 18.75f,
         "透明过绘（高档） 最新游戏相机采样：热点 <color=#FF4D4D>60</color>/30 层，填充 1.00/4；原始覆盖 "
         "12.5%；未豁免（按 M 切换）",
         "评分平均（2 帧）：热点 <color=#FF4D4D>60.00</color>/30 层，填充 1.00/4；峰值：热点 50/50 层，填充 "
         "2.00/5；超限，评分：75.0/100（按 R 清空）"},
        {"values equal to their budgets", 4, 30, 4, 100, 30, 4, 50, 5, 25,
         "透明过绘（高档） 最新游戏相机采样：热点 30/30 层，填充 4.00/4；原始覆盖 100.0%；未豁免（按 M "
         "切换）",
         "评分平均（4 帧）：热点 30.00/30 层，填充 4.00/4；峰值：热点 50/50 层，填充 "
         "5.00/5；通过，评分：100.0/100（按 "
         "R 清空）"},
    };
    for (const auto& c : cases) {
        // The figures are set directly, so the score and the texts can be checked without
        // rendering a frame.
        m->setFiguresForReport(c.frames, c.hot, c.fill, c.coverage, c.avgHot, c.avgFill, c.peakHot,
                               c.peakFill);
        // The score runs to 25 and the second line shows it times four. In the second case an
        // average of 60 layers against 30 gives a factor of 0.5, which costs 6.25 points: 18.75
        // here, 75.0/100 in the text.
        EXPECT_FLOAT_EQ(m->CalculateScore(high), c.score) << c.what;
        m->RefreshUi();
        // A figure turns red only when it exceeds its budget. The third case sits exactly on every
        // limit and must stay unmarked, pass, and score 100.
        EXPECT_EQ(line1->text, c.l1) << c.what;
        EXPECT_EQ(line2->text, c.l2) << c.what;
    }
    // The factor is budget over value, capped at 1: a value of 8 against 4 gives 0.5, while a
    // value at the budget or below zero gives 1.
    EXPECT_FLOAT_EQ(OverDrawMonitor::GetScoreFactor(4, 4), 1);
    EXPECT_FLOAT_EQ(OverDrawMonitor::GetScoreFactor(4, 8), 0.5f);
    EXPECT_FLOAT_EQ(OverDrawMonitor::GetScoreFactor(4, -1), 1);
    EXPECT_EQ(OverDrawMonitor::FormatMetric(2.5f, 2, "0.##"), "<color=#FF4D4D>2.5</color>");

    // A dropdown picks the tier; its change refreshes the report.
    auto* dropdown = GameObject::Create("tiers")->AddComponent<engine::ui::Dropdown>();
    dropdown->options = {"低", "中", "高"};
    dropdown->onValueChanged.push_back([m](int v) { m->OnDropDownChanged(v); });
    m->EffQualityDropDown = dropdown;
    // Going to 2 first makes the following move to 0 a real change, whatever value the dropdown
    // started with.
    dropdown->setValue(2);
    dropdown->setValue(0);
    // `rfind` with position 0 can match only at the start, so this checks that the line begins
    // with the low tier's title.
    EXPECT_EQ(line1->text.rfind("透明过绘（低档）", 0), 0u) << line1->text;
}

TEST_F(Overdraw, ChangingTheAllowanceClearsTheFiguresAndTheSameValueKeepsThem) {
    auto* m = monitor();
    m->setFiguresForReport(3, 5, 1, 40, 5, 1, 6, 1.2f);
    // The allowance is already off, so this call must change nothing; clearing here would throw
    // away collected samples for no reason.
    m->SetFullscreenMaskAllowance(false);
    EXPECT_EQ(m->sampleFrames(), 3);
    EXPECT_EQ(m->peakEffectiveHotspotLayers(), 6);
    m->SetFullscreenMaskAllowance(true);
    EXPECT_TRUE(m->AllowFullscreenMask);
    // Figures gathered with and without the allowance are not comparable, so averages and peaks
    // restart together. The texts below must show it at once, as no frame is ticked in between.
    EXPECT_EQ(m->sampleFrames(), 0);
    EXPECT_EQ(m->peakEffectiveHotspotLayers(), 0);
    EXPECT_FLOAT_EQ(m->averageEffectiveFillRate(), 0);
    EXPECT_NE(line1->text.find("暂无采样"), std::string::npos) << line1->text;
    EXPECT_NE(line1->text.find("已豁免 1 层全屏遮罩"), std::string::npos) << line1->text;
    EXPECT_EQ(line2->text.rfind("评分平均（0 帧）", 0), 0u) << line2->text;
}

// The kernel over textures of known counts: tiles partly outside, empty, and a full-screen layer.
TEST_F(Overdraw, ReductionGivesTheTileRecordsOnOneThreadAndOnThePool) {
    const int yOff = engine::Shader::PropertyToID("BufferYOffset"),
              wId = engine::Shader::PropertyToID("TextureWidth"),
              hId = engine::Shader::PropertyToID("TextureHeight"),
              aId = engine::Shader::PropertyToID("FullscreenMaskAllowance");
    // Dispatches the kernel over `rt` and folds the tile records into one result. `threads` of 1
    // stays on a single thread and 0 uses the pool; both must give the same numbers.
    auto run = [&](engine::RenderTexture& rt, int allowance, unsigned threads) {
        // Rounded up, so a leftover strip gets its own tile: 33 pixels make two tiles, 32 make
        // one.
        const int gx = (rt.width + 31) / 32, gy = (rt.height + 31) / 32;
        engine::ComputeBuffer out(gx * gy * 6, 4);
        reduction.threads = threads;
        const int k = reduction.FindKernel("CSMain");
        EXPECT_GE(k, 0);
        reduction.SetBuffer(k, engine::Shader::PropertyToID("Output"), &out);
        reduction.SetTexture(k, engine::Shader::PropertyToID("Overdraw"), &rt);
        // Despite the property's name, the value passed is the number of tiles in a row.
        reduction.SetInt(yOff, gx);
        reduction.SetInt(wId, rt.width);
        reduction.SetInt(hId, rt.height);
        reduction.SetInt(aId, allowance);
        EXPECT_TRUE(reduction.Dispatch(k, gx, gy, 1));
        std::vector<int32_t> data;
        EXPECT_TRUE(out.GetData(data));
        // E, H, F, C as the monitor sums them.
        int e = 0, h = 0, f = 0, c = 0;
        // Hotspots are maxima, so tiles combine by `max`, while fill and covered pixels add up.
        // Within a record, index 1 is covered pixels, 2 the raw hotspot, 3 the fill, 4 the pixels
        // inside the texture and 5 the hotspot after the allowance.
        for (std::size_t i = 0; i + 5 < data.size(); i += 6)
            e = std::max(e, data[i + 5]), h = std::max(h, data[i + 2]), f += data[i + 3], c += data[i + 1];
        return std::vector<int>{e, h, f, c, data.empty() ? -1 : data[4]};
    };
    auto texture = [&](int w, int h, auto count) {
        auto rt = std::make_unique<engine::RenderTexture>(w, h, 0, engine::RenderTextureFormat::RFloat);
        EXPECT_TRUE(rt->Create());
        // Pixels are stored as four floats each, and the count goes into the first one only.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) rt->pixels()[(static_cast<std::size_t>(y) * w + x) * 4] = count(x, y);
        return rt;
    };
    // 33 x 33: one hot pixel in the last, partial tile, 3 layers over the first tile's 32 x 32.
    auto partial = texture(
        33, 33, [](int x, int y) { return x == 32 && y == 32 ? 7.0f : (x < 32 && y < 32 ? 3.0f : 0.0f); });
    // With the allowance on, an empty texture must stay at zero and not drop to -1 layers.
    auto empty = texture(33, 33, [](int, int) { return 0.0f; });
    // A full-screen layer everywhere and a second one over 10 x 10.
    auto full = texture(40, 20, [](int x, int y) { return x < 10 && y < 10 ? 2.0f : 1.0f; });
    const struct {
        const char* what;
        engine::RenderTexture* rt;
        int allowance;
        std::vector<int> ehfc;  // E, H, F, C and the first tile's pixels inside
    } cases[] = {
        {"partial tiles", partial.get(), 0, {7, 7, 3 * 1024 + 7, 1025, 1024}},
        {"partial tiles, not every pixel covered", partial.get(), 1, {7, 7, 3 * 1024 + 7, 1025, 1024}},
        {"empty", empty.get(), 1, {0, 0, 0, 0, 1024}},
        {"full-screen layer, allowance off", full.get(), 0, {2, 2, 800 + 100, 800, 640}},
        {"full-screen layer, allowance on", full.get(), 1, {1, 2, 100, 800, 640}},
    };
    // In the partial case the first tile is fully covered, and so is the last, which has a single
    // pixel inside. The allowance still removes nothing, because 1025 of 1089 pixels are covered:
    // a full-screen layer is judged over the whole texture, not per tile.
    for (const auto& c : cases) {
        EXPECT_EQ(run(*c.rt, c.allowance, 1), c.ehfc) << c.what;
        EXPECT_EQ(run(*c.rt, c.allowance, 0), c.ehfc) << c.what << " (pool)";
    }
}

// Layered quads through the real pass in real frames, and a base camera and an overlay sharing the
// counting texture.
TEST_F(Overdraw, LayeredQuadsGiveTheirCoverageHotspotAndFill) {
    auto* m = monitor(true);
    camera("Main", 32, 32);
    quad(0, 0, 2, 5);      // the whole view
    quad(-0.5f, 0, 1, 4);  // the left half of the middle: 16 x 16
    quad(-0.5f, 0, 1, 3);
    player.tick();
    ASSERT_TRUE(m->hasCollectedMetrics())
        << (log.texts(LogSeverity::Warning).empty() ? "" : log.texts(LogSeverity::Warning).back());
    EXPECT_EQ(m->currentHotspotLayers(), 3);
    EXPECT_FLOAT_EQ(m->currentCoveragePercent(), 100);
    // The large quad covers all 1024 pixels and each small one 16 x 16 = 256, so the fill is 1536
    // / 1024 = 1.5 layers per pixel.
    EXPECT_FLOAT_EQ(m->currentEffectiveFillRate(), (1024 + 2 * 256) / 1024.0f);
    EXPECT_EQ(m->executedPassCount(), 1);
    EXPECT_EQ(m->sampleFrames(), 1);
    EXPECT_NE(line1->text.find("最新游戏相机采样：热点 3/30 层，填充 1.50/4；原始覆盖 100.0%"),
              std::string::npos)
        << line1->text;
    // Every pixel is covered, so the allowance applies: 1536 - 1024 leaves 512, a fill of 0.5, and
    // the effective hotspot falls from 3 to 2. The raw hotspot keeps its 3 layers.
    m->SetFullscreenMaskAllowance(true);
    player.tick();
    EXPECT_EQ(m->currentEffectiveHotspotLayers(), 2);
    EXPECT_FLOAT_EQ(m->currentEffectiveFillRate(), 0.5f);
    EXPECT_EQ(m->currentHotspotLayers(), 3);
    // Still one, since switching the allowance dropped the first frame's sample and the second
    // tick added its own.
    EXPECT_EQ(m->sampleFrames(), 1);
}

TEST_F(Overdraw, BaseAndOverlayCamerasShareOneTextureClearedByTheFirst) {
    auto* m = monitor();
    // Separate culling masks let each camera draw just one of the two quads, so both layers can
    // meet in the count only through the shared texture.
    auto* base = camera("Main", 32, 32, 1 << 1);
    auto* overlay = camera("Ui", 0, 0, 1 << 2, engine::CameraRenderType::Overlay);
    overlay->setTargetTexture(base->targetTexture());  // the pixel size of the stack
    engine::AdditionalCameraData::Of(base)->cameraStack()->Add(overlay);
    quad(0, 0, 2, 5, 1);
    quad(0, 0, 1, 4, 2);
    player.tick();
    ASSERT_TRUE(m->hasCollectedMetrics());
    EXPECT_EQ(m->acceptedCameraCount(), 2);
    EXPECT_EQ(m->executedPassCount(), 2);
    // Two layers prove that the overlay's pass adds to the base's counts. Had it cleared the
    // texture again, only its own 256 pixels would remain, with a hotspot of 1 and a fill of 0.25
    // in place of 1.25.
    EXPECT_EQ(m->currentHotspotLayers(), 2);
    EXPECT_FLOAT_EQ(m->currentEffectiveFillRate(), (1024 + 256) / 1024.0f);
    // A frame without an executed pass keeps the figures.
    base->gameObject()->SetActive(false);
    player.tick();
    EXPECT_EQ(m->sampleFrames(), 1);
    EXPECT_EQ(m->currentHotspotLayers(), 2);
}

TEST_F(Overdraw, AMissingKernelLeavesTheFrameUncollectedWithOneWarning) {
    engine::ComputeShader other("NotTheReduction");
    auto* m = monitor();
    m->OverdrawParallelReduction = &other;
    camera("Main", 16, 16);
    quad(0, 0, 2, 5);
    player.tick();
    // The second frame meets the same missing kernel and must not repeat the warning, otherwise
    // the log would fill at frame rate.
    player.tick();
    EXPECT_FALSE(m->hasCollectedMetrics());
    EXPECT_EQ(log.count(LogSeverity::Warning, "no kernel CSMain in compute shader NotTheReduction"), 1u);
    // Having no shader at all has to be tolerated in the same way: the frame runs and nothing is
    // collected.
    m->OverdrawParallelReduction = nullptr;
    player.tick();
    EXPECT_FALSE(m->hasCollectedMetrics());
}

TEST_F(Overdraw, StartSetsTheDropdownToTheHighTier) {
    auto* dropdown = GameObject::Create("tiers")->AddComponent<engine::ui::Dropdown>();
    dropdown->options = {"低", "中", "高"};
    auto* go = GameObject::Create("canvas");
    // The object stays inactive until the dropdown is assigned, so the monitor's start-up code
    // cannot run while the field is still null.
    go->SetActive(false);
    auto* m = go->AddComponent<OverDrawMonitor>();
    m->EffQualityDropDown = dropdown;
    go->SetActive(true);
    // The tier is checked after a tick because start-up work is tied to the frame loop, not to the
    // assignment.
    player.tick();
    EXPECT_EQ(dropdown->value(), 2);
}

}  // namespace
