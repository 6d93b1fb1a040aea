// The scene rasteriser: meshes drawn into a camera's target with depth, near-plane clipping and
// perspective-correct interpolation; the walk's opaque and transparent stages among the passes.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/device/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Primitives.h"
#include "engine/render/Rasteriser.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/SceneFrame.h"
#include "engine/render/SceneRenderer.h"

namespace {

using namespace engine;

// Works in two steps: the outer function runs when a draw is set up and reads the material colour,
// the inner one runs per pixel and returns the captured copy.
SurfaceKernel flat() {
    return [](const KernelInput& in) -> SurfaceFunction {
        const Color c = in.ColorOf("_Color");
        return [c](const SurfaceInput&) { return c; };
    };
}
// Shows interpolated values as colour: texture coordinates in red and green, a tenth of the
// surface height in blue. A floor at y = -1 therefore reads -0.1, which the default format keeps.
SurfaceKernel uvColour() {
    return [](const KernelInput&) -> SurfaceFunction {
        return [](const SurfaceInput& s) { return Color{s.uv.x, s.uv.y, s.position.y * 0.1f, 1}; };
    };
}
const SurfaceRegistration regFlat("Test/Flat",
                                  {RenderQueue::kGeometry,
                                   {{ShaderTags::kForward, BlendMode::Off, true, true, flat()}}});
// Shares the kernel of the flat shader but blends by alpha, sits in the transparent queue and has
// its last flag off. These registrations are built at namespace scope, so the names are known
// before a test body runs.
const SurfaceRegistration regGlass("Test/Glass",
                                   {RenderQueue::kTransparent,
                                    {{ShaderTags::kForward, BlendMode::Alpha, true, false, flat()}}});
const SurfaceRegistration regUv("Test/UV",
                                {RenderQueue::kGeometry,
                                 {{ShaderTags::kForward, BlendMode::Off, true, true, uvColour()}}});

// Pixels lie row by row, four floats each, with row 0 at the top of the picture: (12, 3) in a
// 16-wide target starts at float (3 * 16 + 12) * 4 = 240.
Color at(const RenderTexture& rt, int x, int y) {
    const float* p = &rt.pixels()[(static_cast<std::size_t>(y) * rt.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Compares exactly, so it suits flat colours and blends whose values are exact binary fractions,
// such as 0.5.
int countOf(const RenderTexture& rt, const Color& c) {
    int n = 0;
    for (int y = 0; y < rt.height; ++y)
        for (int x = 0; x < rt.width; ++x) n += at(rt, x, y) == c;
    return n;
}

class SceneRaster : public ::testing::Test {
protected:
    Player player{Player::Options::fixed(0.02)};
    LogCapture log;
    RenderTexture target{16, 16, 24};
    void SetUp() override { ASSERT_TRUE(target.Create()); }

    // The orthographic size is half the view's height, so the 16 x 16 target shows 2 x 2 units at
    // 8 pixels a unit, and a unit quad covers 8 x 8 = 64 pixels.
    Camera* orthoCamera() {
        auto* c = GameObject::Create("Cam")->AddComponent<Camera>();
        c->orthographic = true;
        c->orthographicSize = 1;
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = {0, 0, 0, 1};
        c->setTargetTexture(&target);
        return c;
    }
    GameObject* quad(const std::string& shader, const Color& c, const Vector3& pos, float scale = 1) {
        GameObject* go = CreatePrimitive(PrimitiveType::Quad);
        auto mat = std::make_shared<Material>(shader);
        mat->SetColor("_Color", c);
        // The renderer is handed raw pointers, so the fixture keeps the material alive for the
        // frames the test draws.
        materials.push_back(mat);
        go->GetComponent<MeshRenderer>()->setSharedMaterials({mat.get()});
        go->transform()->setPosition(pos);
        go->transform()->setLocalScale(Vector3(scale));
        return go;
    }
    std::vector<std::shared_ptr<Material>> materials;
};

TEST_F(SceneRaster, AKnownQuadFillsItsPixelsAndNearerSurfacesWinByDepth) {
    orthoCamera();
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
    // World x = -0.5 lands on pixel (-0.5 + 1) * 8 = 4 and x = 0.5 on 12, the first pixel no
    // longer covered.
    quad("Test/Flat", red, {0, 0, 5});             // [-0.5, 0.5]: pixels 4..11
    quad("Test/Flat", green, {0.5f, 0.5f, 8}, 1);  // behind, overlapping the top right quarter
    player.tick();
    RenderPipeline::RenderFrame();
    EXPECT_EQ(countOf(target, red), 64);
    // The green quad covers x 8..15 and rows 0..7 (v down); the red one hides its corner 8..11 x 4..7.
    EXPECT_EQ(countOf(target, green), 64 - 16);
    EXPECT_EQ(at(target, 4, 4), red);
    EXPECT_EQ(at(target, 12, 3), green);
    EXPECT_EQ(at(target, 3, 3), (Color{0, 0, 0, 1})) << "outside both: the clear colour";
}

TEST_F(SceneRaster, AScreenCameraDrawsIntoTheScreenWithinItsRectWhileScreenDrawingIsOn) {
    Screen::setResolution(32, 16);
    auto* cam = GameObject::Create("ScreenCam")->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 1;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 0, 1};
    cam->rect = {0.5f, 0, 0.5f, 1};  // the right half: 16 x 16 pixels
    cam->setAspect(1);
    const Color red{1, 0, 0, 1};
    quad("Test/Flat", red, {0, 0, 5});
    struct Case {
        bool on;
        int red;
    } cases[] = {{true, 64}, {false, 0}, {true, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on);
        RenderTexture* screen = RenderPipeline::screenTarget();
        ASSERT_NE(screen, nullptr);
        // Green marks pixels that were not drawn, and refilling it each round keeps one case's
        // picture out of the next.
        screen->Fill({0, 1, 0, 1});
        SceneFrame::drawScreenCameras = c.on;
        player.tick();
        // The switch is static and would carry over into other tests, so it goes back on straight
        // after the tick.
        SceneFrame::drawScreenCameras = true;
        EXPECT_EQ(countOf(*screen, red), c.red);
        if (!c.on) {
            EXPECT_EQ(countOf(*screen, {0, 1, 0, 1}), 32 * 16) << "switched off: the screen untouched";
            continue;
        }
        // The quad's 8 x 8 pixels in the middle of the right half, the rest of that half cleared.
        EXPECT_EQ(at(*screen, 20, 4), red);
        // The right half starts at x = 16, so the quad spans 16 + 4 = 20 to 27 across and rows 4
        // to 11: the two red checks are its opposite corners and x = 19 is just outside.
        EXPECT_EQ(at(*screen, 27, 11), red);
        EXPECT_EQ(at(*screen, 19, 4), (Color{0, 0, 0, 1}));
        EXPECT_EQ(countOf(*screen, {0, 0, 0, 1}), 16 * 16 - 64);
        EXPECT_EQ(countOf(*screen, {0, 1, 0, 1}), 16 * 16) << "the left half is outside the camera";
    }
    Screen::setResolution(1920, 1080);
}

TEST_F(SceneRaster, TransparentsBlendBackToFrontOverOpaquesAndPassesSeeTheirStage) {
    Camera* cam = orthoCamera();
    quad("Test/Flat", {1, 0, 0, 1}, {0, 0, 5});
    quad("Test/Glass", {0, 0, 1, 0.5f}, {0, 0, 3});
    quad("Test/Glass", {0, 1, 0, 0.5f}, {0, 0, 4});  // farther: drawn first
    struct Probe : RenderPass {
        Probe(int e, RenderTexture& t) : RenderPass("probe" + std::to_string(e), e), target(t) {}
        // Samples the centre while the frame is still being built, so the colour tells which
        // stages have already drawn; a later frame overwrites it.
        void Execute(CameraRenderData&) override { seen = at(target, 8, 8); }
        RenderTexture& target;
        Color seen;
    };
    // Owns its passes and queues them as raw pointers, so it has to live until the frame is
    // finished.
    struct Feature : RendererFeature {
        explicit Feature(RenderTexture& t) : RendererFeature("probes") {
            // The events fall before the opaques, between the two stages, after the transparents
            // and later still; the probes keep this order, which the checks by index rely on.
            for (int e : {250, 300, 500, 1000}) probes.push_back(std::make_unique<Probe>(e, t));
        }
        void AddRenderPasses(RenderPassQueue& q, CameraRenderData&) override {
            for (auto& p : probes) q.EnqueuePass(p.get());
        }
        std::vector<std::unique_ptr<Probe>> probes;
    };
    auto feature = std::make_shared<Feature>(target);
    auto& list = PipelineAsset::current().renderer(0)->rendererFeatures;
    list.push_back(feature);
    (void)cam;
    player.tick();
    RenderPipeline::RenderFrame();
    // The list belongs to the shared pipeline asset; a feature left in it would go on reading this
    // test's target after it is gone.
    std::erase(list, feature);
    // Red, then green over it at half, then blue over that at half.
    const Color blended{0.25f, 0.25f, 0.5f, 1};
    // Step by step the centre goes (1, 0, 0), (0.5, 0.5, 0), (0.25, 0.25, 0.5). With the nearer
    // blue quad drawn first it would end at (0.25, 0.5, 0.25).
    EXPECT_EQ(feature->probes[0]->seen, (Color{0, 0, 0, 1})) << "250: before the opaques";
    EXPECT_EQ(feature->probes[1]->seen, (Color{1, 0, 0, 1})) << "300: after the opaques";
    EXPECT_EQ(feature->probes[2]->seen, blended) << "500: after the transparents";
    EXPECT_EQ(feature->probes[3]->seen, blended);
    EXPECT_EQ(at(target, 8, 8), blended);
}

TEST_F(SceneRaster, NearPlaneClippingAndPerspectiveCorrectTextureCoordinates) {
    // A floor quad running from behind the camera far ahead: clipped at the near plane, its
    // coordinates interpolated in world space, not in screen space.
    auto mesh = std::make_shared<Mesh>();
    // The floor is 20 units long from z = -2, so its second texture coordinate at depth z is (z +
    // 2) / 20, which the checks below compare with green.
    mesh->vertices = {{-1, -1, -2}, {1, -1, -2}, {-1, -1, 18}, {1, -1, 18}};
    mesh->uv = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    mesh->subMeshes = {{0, 2, 1, 2, 3, 1}};
    Material mat("Test/UV");
    SurfacePass pass = SurfaceShaders::Find("Test/UV")->passes[0];
    RenderTexture rt(64, 64, 24);
    ASSERT_TRUE(rt.Create());
    GameObject* camGo = GameObject::Create("Cam");
    auto* cam = camGo->AddComponent<Camera>();
    cam->nearClipPlane = 0.5f;
    const Matrix4x4 vp = CameraProjectionMatrix(*cam, 1.0f) * CameraViewMatrix(*cam);
    KernelInput input(mat, ScriptableRenderContext::current(), {}, 64, 64);
    RasterTarget t{&rt, &rt.depthValues(), {}};
    ASSERT_TRUE(Rasteriser::Draw(t, *mesh, 0, Matrix4x4(1.0f), vp, pass, pass.kernel(input), 1));
    const float tanHalf = std::tan(glm::radians(30.0f));
    int checked = 0;
    // Rows from 33 on lie below the horizon, where ndcY is negative and the ray can reach the
    // floor.
    for (int y = 33; y < 64; y += 5)
        for (int x = 2; x < 64; x += 7) {
            const Color c = at(rt, x, y);
            // Vertices behind the camera cannot simply be divided by their depth; without clipping
            // they could give infinite or mirrored coordinates.
            ASSERT_TRUE(std::isfinite(c.r) && std::isfinite(c.g));
            // The ray through the pixel centre meets the floor y = -1 at depth z.
            const float ndcX = (x + 0.5f) / 32 - 1, ndcY = 1 - (y + 0.5f) / 32;
            // In row 38, ndcY is 1 - 38.5 / 32 = -0.203, so z is about 8.5 and green should be
            // about 0.53.
            const float z = -1 / (ndcY * tanHalf), wx = ndcX * tanHalf * z;
            // Leaves out pixels close to the floor's sides and far edge, and those beyond it, such
            // as row 33, whose ray meets y = -1 at a depth of about 37.
            if (std::abs(wx) > 0.95f || z > 17.5f) continue;
            EXPECT_NEAR(c.g, (z + 2) / 20, 2e-3) << x << "," << y;
            EXPECT_NEAR(c.r, (wx + 1) / 2, 2e-3) << x << "," << y;
            EXPECT_NEAR(c.b, -0.1f, 1e-4) << "world y interpolated";
            ++checked;
        }
    // Keeps the test from passing because every pixel was skipped.
    EXPECT_GT(checked, 10);
    EXPECT_EQ(at(rt, 10, 5), (Color{0, 0, 0, 0})) << "above the horizon nothing is drawn";
}

TEST_F(SceneRaster, PixelsOnSharedEdgesAreDrawnOnce) {
    // A half-transparent grid of many small triangles: any pixel drawn twice would read 0.75,
    // a hole 0 inside the covered area.
    auto grid = Mesh::Grid(13, 11);
    const SurfacePass& pass = SurfaceShaders::Find("Test/Glass")->passes[0];
    Material m("Test/Glass");
    m.SetColor("_Color", {1, 1, 1, 0.5f});
    // No depth buffer, since a depth test could hide a second draw of the same pixel.
    RenderTexture rt(64, 64, 0);
    ASSERT_TRUE(rt.Create());
    rt.Fill({0, 0, 0, 0});
    KernelInput input(m, ScriptableRenderContext::current(), {}, 64, 64);
    // glm multiplies on the right, so the grid is turned first and scaled afterwards. The area
    // does not depend on that order: 1.3 * 1.1 = 1.43 of the 4 square units in view is 0.3575,
    // about 1464 pixels, with 40 allowed for the edges.
    const Matrix4x4 model =
        glm::rotate(glm::scale(Matrix4x4(1.0f), Vector3(1.3f, 1.1f, 1)), 0.5f, Vector3(0, 0, 1));
    ASSERT_TRUE(
        Rasteriser::Draw({&rt, nullptr, {}}, *grid, 0, model, Matrix4x4(1.0f), pass, pass.kernel(input), 1));
    int half = 0, other = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float r = at(rt, x, y).r;
            half += r == 0.5f;
            other += r != 0.5f && r != 0.0f;
        }
    EXPECT_EQ(other, 0);
    // The rotated rectangle covers 1.3 x 1.1 of the 2 x 2 view: about 36 % of the pixels.
    EXPECT_NEAR(half, 0.3575 * 64 * 64, 40);
    EXPECT_EQ(at(rt, 32, 32).r, 0.5f);
}

TEST_F(SceneRaster, OneThreadAndThePoolGiveTheSameBits) {
    auto grid = Mesh::Grid(100, 100, 3);  // 20,000 triangles
    EXPECT_EQ(grid->triangleCount(), 20000u);
    EXPECT_EQ(grid->subMeshCount(), 3);
    Material mat("Test/UV");
    const SurfacePass& pass = SurfaceShaders::Find("Test/UV")->passes[0];
    GameObject* camGo = GameObject::Create("Cam");
    auto* cam = camGo->AddComponent<Camera>();
    const Matrix4x4 vp = CameraProjectionMatrix(*cam, 4.0f / 3) * CameraViewMatrix(*cam);
    const Matrix4x4 model = glm::rotate(glm::translate(Matrix4x4(1.0f), Vector3(0, 0, 1.2f)), 0.7f,
                                        glm::normalize(Vector3(1, 1, 0.3f)));
    std::vector<float> images[2];
    // Zero stands for the pool and one for a single thread; the value is also the index of the
    // image.
    for (unsigned threads : {0u, 1u}) {
        RenderTexture rt(160, 120, 24);
        ASSERT_TRUE(rt.Create());
        KernelInput input(mat, ScriptableRenderContext::current(), {}, 160, 120);
        RasterTarget t{&rt, &rt.depthValues(), {}};
        for (int s = 0; s < 3; ++s)
            ASSERT_TRUE(Rasteriser::Draw(t, *grid, s, model, vp, pass, pass.kernel(input), threads));
        images[threads] = rt.pixels();
        EXPECT_GT(countOf(rt, Color{0, 0, 0, 0}), 0);
        EXPECT_LT(countOf(rt, Color{0, 0, 0, 0}), 160 * 120);
    }
    EXPECT_TRUE(images[0] == images[1]);
}

TEST_F(SceneRaster, TheCubeAndOutOfRangeDrawsAndCulledLayers) {
    const Mesh* cube = Mesh::Builtin("Cube").get();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->triangleCount(), 12u);
    EXPECT_EQ(Mesh::Builtin("Sphere"), nullptr);
    Camera* cam = orthoCamera();
    GameObject* go = CreatePrimitive(PrimitiveType::Cube);
    Material m("Test/Flat");
    m.SetColor("_Color", {1, 1, 0, 1});
    go->GetComponent<MeshRenderer>()->setSharedMaterials({&m});
    go->transform()->setPosition({0, 0, 5});
    go->transform()->setEulerAngles({30, 40, 0});
    go->setLayer(3);
    player.tick();
    RenderPipeline::RenderFrame();
    EXPECT_GT(countOf(target, {1, 1, 0, 1}), 64) << "a turned cube shows more than one face's square";
    cam->cullingMask = ~(1 << 3);
    RenderPipeline::RenderFrame();
    EXPECT_EQ(countOf(target, {1, 1, 0, 1}), 0) << "its layer is culled";
    SceneDrawState state = ScriptableRenderContext::current().scene;
    auto* r = go->GetComponent<MeshRenderer>();
    // The cube has one sub-mesh and its shader one pass, so sub-mesh 1 and pass 2 are refused;
    // pass -1 is accepted.
    EXPECT_FALSE(SceneRenderer::DrawRenderer(state, *r, m, 1, 0, ScriptableRenderContext::current()));
    EXPECT_FALSE(SceneRenderer::DrawRenderer(state, *r, m, 0, 2, ScriptableRenderContext::current()));
    EXPECT_TRUE(SceneRenderer::DrawRenderer(state, *r, m, 0, -1, ScriptableRenderContext::current()));
}

TEST_F(SceneRaster, CommandBuffersBindTargetsClearSetViewportsAndDrawMeshesWithPropertyBlocks) {
    RenderTexture other(8, 8, 0);
    ASSERT_TRUE(other.Create());
    Material m("Test/Flat");
    m.SetColor("_Color", {1, 0, 0, 1});
    MaterialPropertyBlock block;
    block.SetColor("_Color", {0, 1, 0, 1});
    CommandBuffer cmd("scene");
    cmd.SetRenderTarget(&other);
    cmd.ClearRenderTarget(true, true, {0, 0, 1, 1});
    // Viewports count from the bottom left while rows are stored from the top, so this is columns
    // 0 to 3 of rows 4 to 7: pixel (1, 6) is inside and (1, 1) is not. The clear comes before it
    // and fills the whole target.
    cmd.SetViewport({0, 0, 4, 4});  // the bottom left quarter
    cmd.SetViewProjectionMatrices(Matrix4x4(1.0f), Matrix4x4(1.0f));
    // A full-screen quad: clip space [-1, 1] from a quad scaled by two.
    const Matrix4x4 full = glm::scale(Matrix4x4(1.0f), Vector3(2, 2, 1));
    cmd.DrawMesh(Mesh::Builtin("Quad"), full, &m, 0, 0, &block);
    cmd.DrawMesh(Mesh::Builtin("Quad"), full, &m, 0, 5);  // no pass 5: nothing
    ScriptableRenderContext context;
    context.ExecuteCommandBuffer(cmd);
    EXPECT_EQ(m.GetColor("_Color"), (Color{1, 0, 0, 1})) << "the block leaves the material alone";
    EXPECT_EQ(at(other, 1, 6), (Color{0, 1, 0, 1}));
    EXPECT_EQ(at(other, 5, 6), (Color{0, 0, 1, 1})) << "outside the viewport: the clear";
    EXPECT_EQ(at(other, 1, 1), (Color{0, 0, 1, 1}));
    EXPECT_EQ(countOf(other, {0, 1, 0, 1}), 16);
}

// Lines: a camera-facing ribbon through the positions, u along the length, v across.
class LineRaster : public SceneRaster {
protected:
    RenderTexture wide{32, 32, 24};  // 16 pixels a unit under the orthographic camera
    // The base creates its own target first; the camera is then pointed at the wider one.
    void SetUp() override {
        SceneRaster::SetUp();
        ASSERT_TRUE(wide.Create());
        orthoCamera()->setTargetTexture(&wide);
    }
    LineRenderer* line(const std::string& shader, const Color& c, std::vector<Vector3> points, float width) {
        auto* l = GameObject::Create("Line")->AddComponent<LineRenderer>();
        auto mat = std::make_shared<Material>(shader);
        mat->SetColor("_Color", c);
        materials.push_back(mat);
        l->setSharedMaterials({mat.get()});
        l->setPositionCount(static_cast<int>(points.size()));
        l->SetPositions(points);
        l->startWidth = l->endWidth = width;
        return l;
    }
    // The rows in which any pixel has colour `c`, and the pixels of that colour.
    std::pair<std::vector<int>, int> rowsOf(const Color& c) const {
        std::vector<int> rows;
        int n = 0;
        for (int y = 0; y < wide.height; ++y) {
            int inRow = 0;
            for (int x = 0; x < wide.width; ++x) inRow += at(wide, x, y) == c;
            if (inRow) rows.push_back(y);
            n += inRow;
        }
        return {rows, n};
    }
};

TEST_F(LineRaster, AHorizontalLineCoversItsBandAndNothingOutside) {
    const Color yellow{1, 1, 0, 1};
    struct Case {
        float width, y;
        bool worldSpace;
        std::vector<int> rows;
    } cases[] = {
        {0.25f, 0, true, {14, 15, 16, 17}},  // y in [-0.125, 0.125]
        {0.5f, 0, true, {12, 13, 14, 15, 16, 17, 18, 19}},
        {0.125f, 0.5f, true, {7, 8}},     // y in [0.4375, 0.5625]
        {0.25f, 0, false, {6, 7, 8, 9}},  // positions moved by the object up 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The line is twice as long as the 2 units in view, so its ends stay outside and a covered
        // row has all 32 pixels. The band's rows follow from (1 - y) * 16: y from 0.125 to -0.125
        // gives 14 to 18, hence rows 14..17.
        LineRenderer* l = line("Test/Flat", yellow, {{-2, c.y, 5}, {0, c.y, 5}, {2, c.y, 5}}, c.width);
        l->useWorldSpace = c.worldSpace;
        // Moves the object 0.5 up, or 8 rows. It must have no effect on world-space positions; in
        // the local case it shifts rows 14..17 to 6..9.
        l->transform()->setPosition({0, 0.5f, 0});
        player.tick();
        RenderPipeline::RenderFrame();
        const auto [rows, pixels] = rowsOf(yellow);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(pixels, static_cast<int>(c.rows.size()) * 32) << "every pixel of the band, across the view";
        EXPECT_EQ(pixels + countOf(wide, {0, 0, 0, 1}), 32 * 32) << "the rest is the clear";
        // Destruction is completed by the tick that follows, so the next case starts without this
        // line.
        GameObject::Destroy(l->gameObject());
        player.tick();
    }
}

TEST_F(LineRaster, ColourAndWidthRunAlongTheLine) {
    // The flat kernel returns the material colour alone, so the ramp comes from the line's own
    // colours combined with it; white leaves them unchanged.
    LineRenderer* l = line("Test/Flat", {1, 1, 1, 1}, {{-1, 0, 5}, {1, 0, 5}}, 0.25f);
    l->startColor = {1, 0, 0, 1};
    l->endColor = {0, 0, 1, 1};
    player.tick();
    RenderPipeline::RenderFrame();
    for (int x : {0, 7, 16, 31}) {
        // u at the pixel centre: (x + 0.5) / 32 along the two units of the view.
        const float u = (static_cast<float>(x) + 0.5f) / 32;
        const Color c = at(wide, x, 15);
        EXPECT_NEAR(c.r, 1 - u, 1e-4) << x;
        EXPECT_NEAR(c.b, u, 1e-4) << x;
    }
    // A gradient replaces the two colours; a width curve the two widths (wide at the start).
    Gradient g;
    g.SetKeys({{{0, 1, 0, 1}, 0}, {{0, 1, 0, 1}, 1}}, {{1, 0}, {1, 1}});
    l->colorGradient = g;
    l->widthCurve = AnimationCurve({Keyframe(0, 1), Keyframe(1, 0)});
    RenderPipeline::RenderFrame();
    EXPECT_EQ(at(wide, 2, 15), (Color{0, 1, 0, 1}));
    // Row 9's centre is 6.5 pixels, about 0.41 units, above the line, so it is covered where the
    // width exceeds about 0.81. That holds at x = 2, near the curve's 1, and fails at x = 29, near
    // its 0.
    EXPECT_EQ(at(wide, 2, 9), (Color{0, 1, 0, 1})) << "near the start the line is almost a unit wide";
    EXPECT_EQ(at(wide, 29, 9), (Color{0, 0, 0, 1})) << "near the end it is thin";
    l->widthMultiplier = 0;
    RenderPipeline::RenderFrame();
    EXPECT_EQ(countOf(wide, {0, 1, 0, 1}), 0) << "no width, nothing covered";
}

TEST_F(LineRaster, DepthAndTheMaterialsQueueDecideWhatShows) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    quad("Test/Flat", red, {0, 0, 5});  // pixels 8..23 both ways
    struct Case {
        const char* shader;
        float z, alpha;
        Color overlap;  // at the centre, where the quad is
    } cases[] = {
        {"Test/Flat", 8, 1, red},                          // behind the quad: hidden by depth
        {"Test/Flat", 3, 1, blue},                         // in front
        {"Test/Glass", 3, 0.5f, Color{0.5f, 0, 0.5f, 1}},  // transparent: blended over the quad
        {"Test/Glass", 8, 0.5f, red},                      // behind, still depth-tested
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shader) + " at " + std::to_string(c.z));
        LineRenderer* l = line(c.shader, {0, 0, 1, c.alpha}, {{-2, 0, c.z}, {2, 0, c.z}}, 0.25f);
        player.tick();
        RenderPipeline::RenderFrame();
        // Pixel (16, 15) lies in both the quad and the line's band, so depth and blending decide
        // its colour: half blue over red is (0.5, 0, 0.5).
        EXPECT_EQ(at(wide, 16, 15), c.overlap);
        // Beside the quad the background is black, so the half-transparent line leaves (0, 0, 0.5)
        // there, at either depth.
        const Color outside = c.alpha == 1 ? blue : Color{0, 0, 0.5f, 1};
        EXPECT_EQ(at(wide, 2, 15), outside) << "beside the quad the line shows";
        EXPECT_EQ(at(wide, 16, 20), red) << "the quad outside the band";
        l->enabled = false;
        RenderPipeline::RenderFrame();
        EXPECT_EQ(at(wide, 2, 15), (Color{0, 0, 0, 1})) << "a disabled renderer draws nothing";
        GameObject::Destroy(l->gameObject());
        player.tick();
    }
}

TEST_F(LineRaster, OneThreadAndThePoolGiveTheSameBitsUnderPerspective) {
    std::vector<Vector3> points;
    // Waves up and down while running from depth 4 to 10, so its 119 segments differ in direction
    // and in size on screen.
    for (int i = 0; i < 120; ++i) {
        const float t = static_cast<float>(i) / 119;
        points.emplace_back(-3 + 6 * t, std::sin(t * 9) * 1.5f, 4 + 6 * t);
    }
    LineRenderer* l = line("Test/UV", {1, 1, 1, 1}, points, 0.3f);
    l->startColor = {1, 0.5f, 0, 1};
    l->endColor = {0, 0.5f, 1, 0.5f};
    auto* cam = GameObject::Create("Eye")->AddComponent<Camera>();
    cam->transform()->setPosition({0.3f, 0.5f, -1});
    cam->transform()->setEulerAngles({10, 5, 0});
    player.tick();
    std::vector<float> images[2];
    for (unsigned threads : {0u, 1u}) {
        RenderTexture rt(200, 120, 24);
        ASSERT_TRUE(rt.Create());
        rt.Fill({0, 0, 0, 0});
        SceneDrawState state;
        state.target = {&rt, &rt.depthValues(), {}};
        state.view = CameraViewMatrix(*cam);
        state.projection = CameraProjectionMatrix(*cam, 200.0f / 120);
        state.cameraPosition = cam->transform()->position();
        ScriptableRenderContext context;
        context.threads = threads;
        EXPECT_EQ(SceneRenderer::DrawRenderers(state, -1, {}, FilteringSettings::Opaque(), context), 1);
        images[threads] = rt.pixels();
        const int empty = countOf(rt, Color{0, 0, 0, 0});
        EXPECT_GT(empty, 200 * 120 / 2);
        EXPECT_LT(empty, 200 * 120 - 500) << "the line covers a good many pixels";
        // The image was copied before these extra draws, so they do not enter the comparison.
        EXPECT_TRUE(SceneRenderer::DrawRenderer(state, *l, *l->sharedMaterial(), 0, -1, context));
        EXPECT_FALSE(SceneRenderer::DrawRenderer(state, *l, *l->sharedMaterial(), 1, 0, context))
            << "a line has one sub-mesh";
    }
    EXPECT_TRUE(images[0] == images[1]);
}

TEST(LineMesh, FewerThanTwoDistinctOrUnfinitePositionsBuildNothing) {
    Player player{Player::Options::fixed(0.02)};
    auto* l = GameObject::Create("Line")->AddComponent<LineRenderer>();
    Mesh mesh;
    struct Case {
        std::vector<Vector3> points;
        bool built;
    } cases[] = {
        {{}, false},
        {{{1, 2, 3}}, false},
        {{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, false},
        {{{0, 0, 0}, {NAN, 0, 0}}, false},
        {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, true},  // a repeated point keeps a facing side
        {{{0, 0, 5}, {0, 0, 10}}, true},            // seen end-on
    };
    for (const Case& c : cases) {
        l->setPositionCount(static_cast<int>(c.points.size()));
        l->SetPositions(c.points);
        // The last case runs straight away from the viewer, where the line and the line of sight
        // are parallel and give no sideways direction by themselves; a mesh must still be built.
        EXPECT_EQ(l->BuildMesh({0, 0, 0}, {0, 0, 1}, false, mesh), c.built) << c.points.size();
        if (!c.built) {
            EXPECT_TRUE(mesh.vertices.empty());
            continue;
        }
        // Two vertices per position and two triangles per segment, repeated positions included:
        // three points give 6 vertices and 4 triangles.
        ASSERT_EQ(mesh.vertices.size(), 2 * c.points.size());
        EXPECT_EQ(mesh.subMeshCount(), 1);
        EXPECT_EQ(mesh.triangleCount(), 2 * (c.points.size() - 1));
        // One NaN or infinity in any component makes the sum non-finite, so a single test covers
        // all three.
        for (const Vector3& v : mesh.vertices) EXPECT_TRUE(std::isfinite(v.x + v.y + v.z));
    }
}

TEST(RenderTextureFormats, R8AndPackedFloatsAreQuantisedAsTheyAreWritten) {
    struct Case {
        RenderTextureFormat format;
        Color in, out;
    } cases[] = {
        {RenderTextureFormat::R8, {0.5f, 0.7f, 0.2f, 0.3f}, {128.0f / 255, 0, 0, 1}},
        {RenderTextureFormat::RGB111110Float,
         {1.0f / 3, 100000.0f, -2.0f, 0.5f},
         {0.33203125f, 65024.0f, 0, 1}},
        {RenderTextureFormat::RGB111110Float, {1.0f, 0.5f, 0.1f, 1}, {1.0f, 0.5f, 0.099609375f, 1}},
        {RenderTextureFormat::Default, {0.1234f, 2.0f, -1.0f, 0.5f}, {0.1234f, 2.0f, -1.0f, 0.5f}},
    };
    // R8 rounds 0.5 * 255 = 127.5 to 128, drops the other colours and sets alpha to 1. In the
    // packed format red keeps 6 fraction bits and blue 5: 1/3 becomes (1 + 21/64) / 4 = 0.33203125
    // and 0.1 becomes (1 + 19/32) / 16 = 0.099609375. The 100000 in green stops at 65024 and the
    // negative blue becomes 0.
    for (const Case& c : cases) {
        const Color q = RenderTexture::Quantise(c.in, c.format);
        EXPECT_FLOAT_EQ(q.r, c.out.r);
        EXPECT_FLOAT_EQ(q.g, c.out.g);
        EXPECT_FLOAT_EQ(q.b, c.out.b);
        EXPECT_FLOAT_EQ(q.a, c.out.a);
        RenderTexture rt(2, 2, 0, c.format);
        ASSERT_TRUE(rt.Create());
        rt.Fill(c.in);
        EXPECT_EQ(at(rt, 1, 1), q) << "a fill lands quantised";
        // A write through pixels() keeps the raw value until UpdateColorBuffer applies the format.
        rt.pixels()[0] = c.in.r;
        rt.UpdateColorBuffer();
        EXPECT_FLOAT_EQ(rt.pixels()[0], q.r) << "a draw lands quantised";
    }
}

}  // namespace
