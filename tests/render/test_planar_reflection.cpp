// The planar reflection: the mirror and clip-plane maths, the reflection texture's size and life,
// the lowered render settings, the blur at the end of the reflection camera, and the mirrored view
// drawn through the scene rasteriser. Also the engine's share: camera matrices, the oblique
// projection, copying a camera, and the single-camera render request.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/device/Quality.h"
#include "engine/device/Screen.h"
#include "engine/device/SystemInfo.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/SceneFrame.h"
#include "engine/render/Shader.h"
#include "render/features/PlanarReflection.h"
#include "render/features/SceneShaders.h"

namespace {

using engine::Camera;
using engine::Color;
using engine::GameObject;
using engine::Matrix4x4;
using engine::Vector3;
using engine::Vector4;
using Mult = PlanarReflection::ResolutionMulltiplier;

// Both constants are fragments of warning texts. LogCapture::count matches them against the
// captured log, so rewording either warning in the renderer means changing its fragment here.
constexpr const char* kNoPixels = "has no pixels";
constexpr const char* kNoBlurShader = "copied without blur";

// The usual path through a test: the helpers build a target camera and a PlanarReflection on a
// floor object, player.tick() runs one frame, and the test then reads the component's textures,
// the static reflection camera, the shader globals and the captured log. Some tests skip the frame
// and call UpdateReflectionCamera or the maths directly. Screen size, quality, fog and the
// reflection camera are static, so cases that loop within one test have to clean up after
// themselves.
class PlanarReflectionTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::LogCapture log;
    std::vector<std::shared_ptr<engine::Material>> materials;

    void SetUp() override { engine::Screen::setResolution(1920, 1080); }
    // These settings are static and outlive the fixture. A test that changes the fog, the render
    // scale or the format support would otherwise hand the changed value to whichever test runs
    // next.
    void TearDown() override {
        engine::RenderPipeline::reset();
        engine::QualitySettings::reset();
        engine::RenderSettings::setFog(false);
        engine::SystemInfo::setRenderTextureFormatSupported(engine::RenderTextureFormat::RGB111110Float,
                                                            true);
        engine::Screen::setResolution(1920, 1080);
    }

    // A perspective camera at `at` with pitch `pitch` degrees (positive looks down).
    static Camera* camera(const Vector3& at, float pitch = 0, engine::RenderTexture* target = nullptr) {
        auto* c = GameObject::Create("Real")->AddComponent<Camera>();
        c->transform()->setPosition(at);
        c->transform()->setEulerAngles({pitch, 0, 0});
        // A black, solid background means that a red, green or blue value in the pixel tests can
        // only come from a drawn object, so thresholds such as "r below 0.1" are meaningful.
        c->clearFlags = engine::CameraClearFlags::SolidColor;
        c->backgroundColor = {0, 0, 0, 1};
        // Without a target texture the camera takes its pixel size from the screen. The size tests
        // rely on this when they change the resolution; the pixel tests pass a small target
        // instead.
        if (target) c->setTargetTexture(target);
        return c;
    }
    // The component sits on an otherwise empty object whose height is the height of the mirror
    // plane. No mesh is attached, so the floor itself draws nothing and cannot hide objects in the
    // pixel tests. A null target is allowed.
    static PlanarReflection* reflection(Camera* target, float height = 0) {
        auto* go = GameObject::Create("Floor");
        go->transform()->setPosition({0, height, 0});
        auto* p = go->AddComponent<PlanarReflection>();
        p->TargetCamera = engine::Ref<Camera>(target);
        return p;
    }
    // The returned pointer does not own the material. The vector keeps it alive until the fixture
    // is destroyed, which covers the renderers and the component lists that refer to it during the
    // test.
    engine::Material* material(const std::string& shader, const Color& c = {1, 1, 1, 1}) {
        auto m = std::make_shared<engine::Material>(shader);
        m->SetColor("_Color", c);
        materials.push_back(m);
        return m.get();
    }
    GameObject* cube(const Vector3& at, const Color& c, int layer = 0) {
        GameObject* go = engine::CreatePrimitive(engine::PrimitiveType::Cube);
        go->setLayer(layer);
        go->transform()->setPosition(at);
        go->transform()->setLocalScale(Vector3(0.6f));
        // The unlit shader makes the pixel colour the one passed in, so the tests can compare
        // against nearly pure red or blue without placing a light.
        go->GetComponent<engine::MeshRenderer>()->setSharedMaterials({material(SceneShaders::kUnlit, c)});
        return go;
    }
    static Color at(const engine::RenderTexture& rt, int x, int y) {
        // Pixels are four floats each, stored row by row. For (31, 31) in a texture 32 wide the
        // index is (31 * 32 + 31) * 4 = 4092. The pixel tests flip y when they project, so row 0
        // is the top of the picture.
        const float* p = &rt.pixels()[(static_cast<std::size_t>(y) * rt.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// The w of the result is dropped without a divide, so this is right only for matrices that keep w
// at 1, such as views and reflections. The tests that use a projection multiply a Vector4 and
// divide by w themselves.
Vector3 transformPoint(const Matrix4x4& m, const Vector3& p) {
    return Vector3(m * Vector4(p, 1.0f));
}

// --- maths ------------------------------------------------------------------------------------

TEST(PlanarReflectionMaths, TheReflectionMatrixMirrorsPointsAcrossThePlane) {
    // The formula uses the normal without dividing by its length, so the tilted plane needs a unit
    // normal. With r = 1/sqrt(2), the point (1, 0, 0) goes to x = 1 - 2 * 0.5 = 0 and y = -2 * 0.5
    // = -1.
    const float r = 1 / std::sqrt(2.0f);
    struct Case {
        Vector4 plane;
        Vector3 point, mirrored;
    } cases[] = {
        {{0, 1, 0, 0}, {1, 2, 3}, {1, -2, 3}},    // the ground plane
        {{0, 1, 0, -1}, {0, 5, 0}, {0, -3, 0}},   // y = 1
        {{0, 1, 0, -1}, {2, 1, -4}, {2, 1, -4}},  // on the plane: stays
        {{1, 0, 0, -2}, {5, 1, 1}, {-1, 1, 1}},   // x = 2
        {{r, r, 0, 0}, {1, 0, 0}, {0, -1, 0}},    // tilted through the origin
        {{0, 0, -1, 3}, {0, 0, 1}, {0, 0, 5}},    // z = 3, normal towards -z
        {{0, 1, 0, -0.07f}, {0, 1, 0}, {0, -0.86f, 0}},
    };
    // The plane is (n, w) with n . p + w = 0, so y = 1 is written with w = -1. Its point y = 5
    // goes to (1 - 2) * 5 + 2 = -3. For z = 3 with the normal towards -z, w is +3 and z = 1 goes
    // to -1 + 6 = 5.
    for (const Case& c : cases) {
        Matrix4x4 m(7.0f);  // every element is written over
        PlanarReflection::CalculateReflectionMatrix(m, c.plane);
        const Vector3 got = transformPoint(m, c.point);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.mirrored[i], 1e-5f) << c.plane.x << c.plane.y << i;
        // Element by element: mRC = delta - 2 nR nC for the 3 x 3 part, -2 w nR in the last column.
        const float n[3] = {c.plane.x, c.plane.y, c.plane.z};
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                float want;
                if (row == 3)
                    want = col == 3 ? 1.0f : 0.0f;
                else if (col == 3)
                    want = -2 * c.plane.w * n[row];
                else
                    want = (row == col ? 1.0f : 0.0f) - 2 * n[row] * n[col];
                // Matrices are stored by column, so the element in row R and column C is m[C][R].
                // Swapping the indices would go unnoticed in the symmetric 3 x 3 part and show
                // only in the translation.
                EXPECT_FLOAT_EQ(m[col][row], want) << "m" << row << col;
            }
    }
}

TEST_F(PlanarReflectionTest, ObliqueProjectionPutsTheClipPlaneOnTheNearPlane) {
    struct Case {
        Vector3 position;
        float pitch;
        // n . p + d = 0, n towards what stays, away from the camera (the mirrored views' case).
        Vector4 worldPlane;
    } cases[] = {
        {{0, 5, 0}, 45, {0, -1, 0, 0}},
        {{0, 2, -3}, 30, {0, -1, 0, 0.5f}},
        {{1, 4, 0}, 60, {-0.6f, -0.8f, 0, 0}},
        {{0, 0, 0}, 0, {0, 0, 1, -10}},  // a plane across the view at z 10
    };
    for (const Case& c : cases) {
        Camera* cam = camera(c.position, c.pitch);
        const Matrix4x4 view = cam->worldToCameraMatrix();
        // The plane in camera space: planes transform by the inverse transpose.
        const Vector4 clip = glm::transpose(glm::inverse(view)) * c.worldPlane;
        // The plane has to be in camera space here, not in world space. Clip space runs from -1 to
        // 1 in z, so a point on the near plane has z / w = -1, which is what the checks below look
        // for.
        const Matrix4x4 oblique = cam->CalculateObliqueMatrix(clip);
        // Points on the plane in front of the camera: along the view axis, then sideways in the plane.
        const Vector3 n(c.worldPlane);
        const Vector3 forward = cam->transform()->rotation() * Vector3(0, 0, 1);
        // Distance along the view axis to the plane. In the first case n . position + w is -5 and
        // n . forward is 0.707, so t is 7.07 and the point is (0, 0, 5). In the last case t is
        // simply 10.
        const float t = -(glm::dot(n, c.position) + c.worldPlane.w) / glm::dot(n, forward);
        ASSERT_GT(t, 0) << "the plane is ahead";
        const Vector3 onPlane = c.position + forward * t;
        // The cross product with n is perpendicular to n and so lies in the plane. It vanishes
        // when the camera looks straight along the normal, as in the last case, and normalising it
        // would then divide by zero; the next line picks another direction.
        Vector3 side = glm::cross(n, forward);
        if (glm::length(side) < 1e-3f) side = glm::cross(n, Vector3(0, 1, 0));
        side = glm::normalize(side);
        // Points beside the axis are needed as well: a matrix that merely moved the ordinary near
        // plane to the right distance would pass for s = 0 but fail for a tilted plane.
        for (float s : {0.0f, 0.5f, -0.8f}) {
            const Vector4 clipPos = oblique * view * Vector4(onPlane + side * s, 1.0f);
            EXPECT_NEAR(clipPos.z / clipPos.w, -1.0f, 1e-3f) << c.pitch << " " << s;
        }
        // What stays is in front of the new near plane, what is beyond it behind.
        const Vector4 kept = oblique * view * Vector4(onPlane + n * 0.5f, 1.0f);
        const Vector4 cut = oblique * view * Vector4(onPlane - n * 0.5f, 1.0f);
        EXPECT_GT(kept.z / kept.w, -1.0f);
        // This is the clipping test itself, z < -w, and needs no divide. The point lies half a
        // unit from the plane on the camera's side, the part that the oblique near plane must
        // remove.
        EXPECT_LT(cut.z, -cut.w);
        // x and y of clip space are those of the projection.
        const Vector4 plain = cam->projectionMatrix() * view * Vector4(onPlane, 1.0f);
        EXPECT_NEAR(plain.x, (oblique * view * Vector4(onPlane, 1.0f)).x, 1e-4f);
        GameObject::DestroyImmediate(cam->gameObject());
    }
}

// The reflection camera is built on these rules: it copies the target camera, then gets its own
// view and projection. The test sets both matrices by hand, copies the camera, and finally resets
// the source to see the computed matrices return.
TEST_F(PlanarReflectionTest, CameraMatricesFollowTheTransformUntilSetAndCopyFromTakesEverything) {
    Camera* a = camera({1, 2, 3}, 20);
    const Matrix4x4 fromTransform = a->worldToCameraMatrix();
    // A null custom matrix means that the view is worked out from the transform. Setting a view
    // replaces that result until ResetWorldToCameraMatrix is called.
    EXPECT_EQ(a->customWorldToCameraMatrix(), nullptr);
    // The eye space looks down -z: a point ahead has negative z.
    EXPECT_LT(
        transformPoint(fromTransform, Vector3(1, 2, 3) + a->transform()->rotation() * Vector3(0, 0, 4)).z, 0);
    const Matrix4x4 set = glm::translate(Matrix4x4(1.0f), Vector3(0, 0, -7));
    a->setWorldToCameraMatrix(set);
    a->setProjectionMatrix(Matrix4x4(2.0f));
    EXPECT_EQ(a->worldToCameraMatrix(), set);
    EXPECT_EQ(a->projectionMatrix(), Matrix4x4(2.0f));
    a->fieldOfView = 35;
    a->cullingMask = 0x30;
    a->allowHDR = false;
    // The layer belongs to the GameObject and not to the Camera, so this checks that CopyFrom
    // reaches beyond the component's own fields. The same goes for the position tested below.
    a->gameObject()->setLayer(5);

    Camera* b = GameObject::Create("Copy")->AddComponent<Camera>();
    b->CopyFrom(*a);
    EXPECT_EQ(b->worldToCameraMatrix(), set);
    EXPECT_EQ(b->projectionMatrix(), Matrix4x4(2.0f));
    EXPECT_EQ(b->fieldOfView, 35);
    EXPECT_EQ(b->cullingMask, 0x30);
    EXPECT_FALSE(b->allowHDR);
    EXPECT_EQ(b->gameObject()->layer(), 5);
    EXPECT_NEAR(glm::length(b->transform()->position() - Vector3(1, 2, 3)), 0, 1e-5f);

    a->ResetWorldToCameraMatrix();
    a->ResetProjectionMatrix();
    EXPECT_EQ(a->worldToCameraMatrix(), fromTransform);
    // The field of view was changed to 35 while the custom projection was in place. After the
    // reset the matrix must come from the current fields, so it is compared with a fresh
    // computation and not with a value saved earlier.
    EXPECT_EQ(a->projectionMatrix(), engine::CameraProjectionMatrix(*a, a->aspect()));
}

// The pipeline asset and the quality settings are two ways to one value, so a write through either
// is read back through the other. The tests below change the render scale through QualitySettings
// alone.
TEST_F(PlanarReflectionTest, PipelineRenderScaleIsTheQualitySettingsOne) {
    engine::PipelineAsset::current().setRenderScale(0.75f);
    EXPECT_EQ(engine::QualitySettings::renderScale(), 0.75f);
    engine::QualitySettings::setRenderScale(1.25f);
    EXPECT_EQ(engine::PipelineAsset::current().renderScale(), 1.25f);
}

// --- sizes ------------------------------------------------------------------------------------

TEST_F(PlanarReflectionTest, ReflectionResolutionByMultiplierAndRenderScale) {
    struct Case {
        int width, height;
        float scale;
        int multiplier;
        float scaleValue;
        int w, h;
    } cases[] = {
        {1920, 1080, 1, 2, 0.33f, 633, 356},  // 633.6 and 356.4, truncated
        {1920, 1080, 1, 1, 0.5f, 960, 540},
        {1920, 1080, 1, 0, 1, 1920, 1080},
        {1920, 1080, 1, 3, 0.25f, 480, 270},
        {1920, 1080, 0.5f, 2, 0.33f, 316, 178},  // 316.8, 178.2
        {1280, 720, 1.5f, 1, 0.5f, 960, 540},
        {1920, 1080, 1, 9, 0.5f, 960, 540},  // an unknown multiplier counts as a half
        {1920, 1080, 1, -1, 0.5f, 960, 540},
        {1920, 1080, 0, 2, 0.33f, 0, 0},
        {1920, 1080, -1, 2, 0.33f, 0, 0},
        {1920, 1080, std::numeric_limits<float>::quiet_NaN(), 2, 0.33f, 0, 0},
        {0, 1080, 1, 0, 1, 0, 1080},
    };
    // The sizes are screen size times render scale times multiplier, cut to whole pixels: 1280 *
    // 1.5 * 0.5 = 960. A scale of zero, below zero or NaN must give 0 x 0; converting NaN to an
    // integer is undefined in C++, so it has to be caught before the conversion.
    for (const Case& c : cases) {
        engine::Screen::setResolution(c.width, c.height);
        Camera* cam = camera({0, 0, 0});
        PlanarReflection* p = reflection(cam);
        // The cast lets 9 and -1 reach GetScaleValue, which answers 0.5 for a value it does not
        // know.
        p->Settings.ResolutionMultiplier = static_cast<Mult>(c.multiplier);
        EXPECT_FLOAT_EQ(p->GetScaleValue(), c.scaleValue) << c.multiplier;
        const auto [w, h] = p->ReflectionResolution(cam, c.scale);
        EXPECT_EQ(w, c.w) << c.width << " x " << c.scale << " x " << c.multiplier;
        EXPECT_EQ(h, c.h) << c.height << " x " << c.scale << " x " << c.multiplier;
        // DestroyImmediate is used because no frame runs in this loop, and an ordinary destroy
        // waits for the end of a frame. Objects of earlier cases would otherwise pile up.
        GameObject::DestroyImmediate(p->gameObject());
        GameObject::DestroyImmediate(cam->gameObject());
    }
}

// A player that draws no screen this frame draws no reflection either: it is seen only there.
TEST_F(PlanarReflectionTest, NoReflectionIsRenderedWhileScreenCamerasDrawNothing) {
    PlanarReflection* p = reflection(camera({0, 3, 0}));
    // TearDown does not put this static flag back, so the test does it itself. The check in
    // between is an EXPECT, which lets the test go on to the line that restores the flag.
    engine::SceneFrame::drawScreenCameras = false;
    player.tick();
    EXPECT_EQ(p->reflectionTexture(), nullptr);
    engine::SceneFrame::drawScreenCameras = true;
    player.tick();
    EXPECT_NE(p->reflectionTexture(), nullptr);
}

TEST_F(PlanarReflectionTest, TheTextureIsMadeAgainWhenItsSizeChanges) {
    Camera* cam = camera({0, 3, 0});
    PlanarReflection* p = reflection(cam);
    engine::Material* receiver = material("Test/Receiver");
    p->ReflectionMaterials.emplace_back(receiver);
    // The steps build on each other: each one starts from the texture that the step before left
    // behind, so their order matters. In the last step 1280 * 0.25 = 320 equals the previous 1280
    // * 0.5 * 0.5, and the size is unchanged although both settings differ.
    struct Step {
        const char* what;
        int screenW, screenH;
        float renderScale;
        Mult multiplier;
        int w, h;
        bool remade;
    } steps[] = {
        {"first frame, default third", 1920, 1080, 1, Mult::Third, 633, 356, true},
        {"nothing changes", 1920, 1080, 1, Mult::Third, 633, 356, false},
        {"multiplier", 1920, 1080, 1, Mult::Half, 960, 540, true},
        {"screen size", 1280, 720, 1, Mult::Half, 640, 360, true},
        {"render scale", 1280, 720, 0.5f, Mult::Half, 320, 180, true},
        {"another multiplier, the same size: the pool hands the texture back", 1280, 720, 1, Mult::Quarter,
         320, 180, false},
    };
    engine::RenderTexture* last = nullptr;
    for (const Step& s : steps) {
        engine::Screen::setResolution(s.screenW, s.screenH);
        engine::QualitySettings::setRenderScale(s.renderScale);
        p->Settings.ResolutionMultiplier = s.multiplier;
        // Read before the frame, so that a difference afterwards can only come from textures
        // created during this tick.
        const uint64_t created = engine::RenderTexturePool::createdCount();
        player.tick();
        engine::RenderTexture* rt = p->reflectionTexture();
        ASSERT_NE(rt, nullptr) << s.what;
        EXPECT_EQ(rt->width, s.w) << s.what;
        EXPECT_EQ(rt->height, s.h) << s.what;
        // An unchanged size must cost nothing: the same texture object is in use and the pool has
        // created no new one.
        if (!s.remade) {
            EXPECT_EQ(rt, last) << s.what;
            EXPECT_EQ(engine::RenderTexturePool::createdCount(), created) << s.what;
        }
        // The texture is published in two places, on the listed materials and as a shader global.
        // Both must follow when it is replaced, or a shader would go on sampling one that is back
        // in the pool.
        EXPECT_EQ(receiver->GetTexture("_PlanarReflectionTex"), rt) << s.what;
        EXPECT_EQ(engine::Shader::GetGlobalTexture("_PlanarReflectionTex"), rt) << s.what;
        last = rt;
    }
    // What the texture is made as.
    const engine::RenderTextureDescriptor d = last->descriptor();
    EXPECT_EQ(d.depthBufferBits, 16);
    EXPECT_EQ(d.colorFormat, engine::RenderTextureFormat::RGB111110Float);
    EXPECT_TRUE(d.useMipMap);
    EXPECT_TRUE(d.autoGenerateMips);
    EXPECT_FALSE(d.sRGB);
    EXPECT_EQ(last->wrapMode, engine::TextureWrapMode::Mirror);
    EXPECT_EQ(last->name(), "_PlanarReflectionTex");
    EXPECT_EQ(engine::RenderTexturePool::inUseCount(), 1u) << "the old textures went back";
}

TEST_F(PlanarReflectionTest, FormatFallsBackToTheDefaultHdrFormat) {
    // Only this one format is switched off, so ARGBHalf still counts as supported. TearDown
    // switches it on again for the tests that expect RGB111110Float.
    engine::SystemInfo::setRenderTextureFormatSupported(engine::RenderTextureFormat::RGB111110Float, false);
    EXPECT_FALSE(
        engine::SystemInfo::SupportsRenderTextureFormat(engine::RenderTextureFormat::RGB111110Float));
    EXPECT_TRUE(engine::SystemInfo::SupportsRenderTextureFormat(engine::RenderTextureFormat::ARGBHalf));
    PlanarReflection* p = reflection(camera({0, 3, 0}));
    player.tick();
    ASSERT_NE(p->reflectionTexture(), nullptr);
    EXPECT_EQ(p->reflectionTexture()->format(), engine::RenderTexture::DefaultHDRFormat());
}

TEST_F(PlanarReflectionTest, ATargetCameraWithoutPixelsMakesNoTextureAndWarnsOnce) {
    Camera* cam = camera({0, 3, 0});
    PlanarReflection* p = reflection(cam);
    player.tick();
    ASSERT_NE(p->reflectionTexture(), nullptr);
    engine::Material* receiver = material("Test/Receiver");
    // Gives the material the state an earlier frame would have left, without rendering one. The
    // component must then remove a reference that points to the texture it is about to release.
    receiver->SetTexture("_PlanarReflectionTex", p->reflectionTexture());
    p->ReflectionMaterials.emplace_back(receiver);
    // A viewport of zero width and full height: one missing dimension is enough to leave the
    // camera without pixels.
    cam->rect = {0, 0, 0, 1};
    // Three frames in the same state must log a single warning, so the component has to remember
    // that it has already warned.
    for (int i = 0; i < 3; ++i) player.tick();
    EXPECT_EQ(p->reflectionTexture(), nullptr);
    // The texture went back to the pool: nothing names it any more.
    EXPECT_EQ(receiver->GetTexture("_PlanarReflectionTex"), nullptr);
    EXPECT_EQ(engine::Shader::GetGlobalTexture("_PlanarReflectionTex"), nullptr);
    EXPECT_EQ(log.count(engine::LogSeverity::Warning, kNoPixels), 1u);
    EXPECT_EQ(engine::RenderTexturePool::inUseCount(), 0u);
    // Leaving early because there is no texture must not leave the culling inverted, since the
    // screen cameras would then draw the back faces of the scene.
    EXPECT_FALSE(engine::GL::invertCulling());
    // Pixels again: a texture again, and a later loss warns once more.
    cam->rect = {0, 0, 1, 1};
    player.tick();
    EXPECT_NE(p->reflectionTexture(), nullptr);
    // This time the loss comes from the screen and not from the viewport. The frame with a texture
    // in between has armed the warning again, so the count rises from 1 to 2.
    engine::Screen::setResolution(0, 0);
    player.tick();
    EXPECT_EQ(log.count(engine::LogSeverity::Warning, kNoPixels), 2u);
}

// --- the mirrored camera ----------------------------------------------------------------------

TEST_F(PlanarReflectionTest, TheReflectionCameraIsTheMirrorOfTheTargetCamera) {
    struct Case {
        Vector3 camera;
        float floorHeight, planeOffset;
        Vector3 mirrored;
    } cases[] = {
        {{0, 5, 0}, 1, 0, {0, -3, 0}},
        {{2, 5, -7}, 0.5f, 0.5f, {2, -3, -7}},  // plane raised by the offset
        {{0, 1, 3}, 1, 0, {0, 1, 3}},           // on the plane
        {{0, -2, 0}, 0, 0, {0, 2, 0}},          // under the plane
    };
    for (const Case& c : cases) {
        Camera* cam = camera(c.camera, 20);
        PlanarReflection* p = reflection(cam, c.floorHeight);
        p->PlaneOffset = c.planeOffset;
        // Called directly, without a frame: this only places the camera and sets its matrices, and
        // nothing is rendered.
        p->UpdateReflectionCamera(cam);
        Camera* r = PlanarReflection::reflectionCamera();
        ASSERT_NE(r, nullptr);
        // The position is mirrored at floor height plus PlaneOffset. In the second case the plane
        // is at 0.5 + 0.5 = 1, so a camera at y = 5 goes to 2 * 1 - 5 = -3, while x and z stay.
        const Vector3 at = r->transform()->position();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(at[i], c.mirrored[i], 1e-5f) << c.camera.y << " " << i;
        // Its forward is the real one with y negated.
        const Vector3 f = cam->transform()->rotation() * Vector3(0, 0, 1);
        const Vector3 rf = r->transform()->rotation() * Vector3(0, 0, 1);
        EXPECT_NEAR(glm::length(rf - Vector3(f.x, -f.y, f.z)), 0, 1e-5f);
        // It sees the world mirrored: a world point through its view is the mirrored point through
        // the real camera's.
        const float d = -(c.floorHeight + c.planeOffset) - p->Settings.ClipPlaneOffset;
        // ClipPlaneOffset enters here although the expected position above leaves it out: the view
        // matrix mirrors the world about a plane raised by that offset. Leaving it out of d would
        // put the comparison off by twice the offset.
        Matrix4x4 mirror(1.0f);
        PlanarReflection::CalculateReflectionMatrix(mirror, {0, 1, 0, d});
        const Vector3 q(1, 2, 9);
        const Vector3 viaReflection = transformPoint(r->worldToCameraMatrix(), q);
        const Vector3 viaReal = transformPoint(cam->worldToCameraMatrix(), transformPoint(mirror, q));
        EXPECT_NEAR(glm::length(viaReflection - viaReal), 0, 1e-4f);
        GameObject::DestroyImmediate(p->gameObject());
        GameObject::DestroyImmediate(cam->gameObject());
        // The reflection camera is shared through a static, so it is destroyed as well. The next
        // case then begins by making its own.
        GameObject::DestroyImmediate(r->gameObject());
    }
}

// The cases close in on the switch from both sides: 29 degrees is still plain and 30.5 is oblique,
// and the same holds looking up, at -29 and -31. Only the steepness counts, not the direction.
TEST_F(PlanarReflectionTest, ObliqueClippingOnlyWhenTheViewIsSteep) {
    struct Case {
        float pitch;
        bool oblique;
    } cases[] = {
        {0, false},  {20, false}, {-29, false}, {30.5f, true},
        {-31, true}, {45, true},  {-60, true},  {89, true},
    };
    for (const Case& c : cases) {
        Camera* cam = camera({0, 4, 0}, c.pitch);
        PlanarReflection* p = reflection(cam);
        p->UpdateReflectionCamera(cam);
        Camera* r = PlanarReflection::reflectionCamera();
        ASSERT_NE(r, nullptr);
        // A projection is set on the reflection camera even when the view is shallow. It then
        // equals the target camera's projection, so the comparison below, and not the null check,
        // tells the two cases apart.
        ASSERT_NE(r->customProjectionMatrix(), nullptr);
        EXPECT_EQ(r->projectionMatrix() != cam->projectionMatrix(), c.oblique) << c.pitch;
        if (c.oblique) {
            // The clip plane lies 0.1 below the floor, pushed up by the clip offset: a point there,
            // seen through the reflection camera, lands on its near plane.
            const Vector3 forward = r->transform()->rotation() * Vector3(0, 0, 1);
            const float y = -0.1f + p->Settings.ClipPlaneOffset;
            const Vector3 eye = r->transform()->position();
            // Follows the view axis to the height y. The eye is at -4, the mirror of 4; at 45
            // degrees its forward points up, so the factor is positive. For negative pitches it is
            // negative and the point lies behind the eye, but z / w is still -1, since the matrix
            // makes z equal to -w over the whole plane.
            const Vector3 onPlane = eye + forward * ((y - eye.y) / forward.y);
            const Vector4 clip = r->projectionMatrix() * r->worldToCameraMatrix() * Vector4(onPlane, 1.0f);
            EXPECT_NEAR(clip.z / clip.w, -1.0f, 1e-3f) << c.pitch;
        }
        // With the default settings no layer is left out of the reflection: -1 has every bit set.
        EXPECT_EQ(r->cullingMask, -1);
        GameObject::DestroyImmediate(p->gameObject());
        GameObject::DestroyImmediate(cam->gameObject());
        GameObject::DestroyImmediate(r->gameObject());
    }
}

TEST_F(PlanarReflectionTest, TheSharedCameraIsHiddenDisabledAndNamedAfterItsMaker) {
    Camera* cam = camera({0, 3, 0});
    cam->allowMSAA = false;
    PlanarReflection* p = reflection(cam);
    p->RendererIndex = 1;
    p->Settings.Shadows = true;
    p->Settings.ReflectLayers = 0x0F;
    player.tick();
    Camera* r = PlanarReflection::reflectionCamera();
    ASSERT_NE(r, nullptr);
    // The name carries the ids of the component that made the camera and of its target. A later
    // test uses this to tell which of two components made the shared camera.
    EXPECT_EQ(r->gameObject()->name(), "Planar Refl Camera id" + std::to_string(p->GetInstanceID()) +
                                           " for " + std::to_string(cam->GetInstanceID()));
    // Being disabled keeps it out of the pipeline's walk over the cameras. It draws only when the
    // component requests a render, which the loop at the end of the test confirms.
    EXPECT_FALSE(r->enabled());
    EXPECT_EQ(r->gameObject()->hideFlags, engine::HideFlags::HideAndDontSave);
    EXPECT_FALSE(r->allowMSAA);
    EXPECT_FALSE(r->useOcclusionCulling);
    EXPECT_EQ(r->cameraType, engine::CameraType::Game);
    EXPECT_EQ(r->cullingMask, 0x0F);
    EXPECT_EQ(r->targetTexture(), p->reflectionTexture());
    const auto* data = engine::AdditionalCameraData::Of(r);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->rendererIndex(), 1);
    EXPECT_TRUE(data->renderShadows);
    EXPECT_FALSE(data->requiresDepthTexture);
    EXPECT_FALSE(data->requiresColorTexture);
    // Rendered on request only: never among the walk's cameras.
    for (const auto& drawn : engine::RenderPipeline::lastFrame()) EXPECT_NE(drawn.camera.get(), r);
}

TEST_F(PlanarReflectionTest, WithoutTargetCameraNothingIsRendered) {
    PlanarReflection* p = reflection(nullptr);
    player.tick();
    EXPECT_EQ(PlanarReflection::reflectionCamera(), nullptr);
    EXPECT_EQ(p->reflectionTexture(), nullptr);
    // Textures already made are kept when the camera goes.
    Camera* cam = camera({0, 3, 0});
    p->TargetCamera = engine::Ref<Camera>(cam);
    player.tick();
    engine::RenderTexture* rt = p->reflectionTexture();
    ASSERT_NE(rt, nullptr);
    // An empty reference makes the component skip its work and keep what it has. This differs from
    // a target camera without pixels, where the texture is released.
    p->TargetCamera = engine::Ref<Camera>();
    player.tick();
    EXPECT_EQ(p->reflectionTexture(), rt);
}

TEST_F(PlanarReflectionTest, DisablingOneOfTwoDestroysTheSharedCameraAndTheOtherMakesANewOne) {
    Camera* cam = camera({0, 3, 0});
    PlanarReflection* a = reflection(cam);
    PlanarReflection* b = reflection(cam, 1);
    player.tick();
    // A Ref turns false once its object is destroyed, so it can be tested after the camera is
    // gone. A raw pointer would dangle here.
    engine::Ref<Camera> first(PlanarReflection::reflectionCamera());
    ASSERT_TRUE(first);
    // The component that runs first makes the camera and the second one uses it, so the name
    // carries the id of a.
    EXPECT_NE(first->gameObject()->name().find("id" + std::to_string(a->GetInstanceID()) + " "),
              std::string::npos);
    engine::Material* receiver = material("Test/Receiver");
    receiver->SetTexture("_PlanarReflectionTex", a->reflectionTexture());
    a->ReflectionMaterials.emplace_back(receiver);
    // Disabling clears the static pointer and releases the texture at once, but the camera object
    // itself lives until the end of the frame. That is why the Ref is checked only after the next
    // tick.
    a->setEnabled(false);
    EXPECT_EQ(PlanarReflection::reflectionCamera(), nullptr);
    EXPECT_EQ(a->reflectionTexture(), nullptr);
    EXPECT_EQ(receiver->GetTexture("_PlanarReflectionTex"), nullptr) << "released, so withdrawn";
    player.tick();
    EXPECT_FALSE(first) << "destroyed at the end of the frame";
    // The component b is still enabled and finds no shared camera, so it makes a new one within a
    // single frame. The new name carries its own id.
    Camera* second = PlanarReflection::reflectionCamera();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->gameObject()->name(), "Planar Refl Camera id" + std::to_string(b->GetInstanceID()) +
                                                " for " + std::to_string(cam->GetInstanceID()));
    EXPECT_NE(b->reflectionTexture(), nullptr);
}

// --- the lowered settings ---------------------------------------------------------------------

TEST_F(PlanarReflectionTest, TheReflectionRendersWithLoweredSettingsThatAreRestoredEvenWhenItFails) {
    // Three ways out of a render: normal, by an exception thrown in the middle, and before it
    // starts because no texture could be made. The checks after the tick are the same for the
    // three, since the global settings must be back on each path.
    struct Case {
        const char* what;
        bool listenerThrows;
        int screenWidth;  // past the largest texture: no texture, no render
        bool rendered;
    } cases[] = {
        {"a clean render", false, 1920, true},
        {"a failing listener", true, 1920, true},
        {"no texture to render into", false, 20000, false},
    };
    for (const Case& c : cases) {
        engine::Screen::setResolution(c.screenWidth, 1080);
        engine::RenderSettings::setFog(true);
        engine::QualitySettings::setMaximumLODLevel(3);
        engine::QualitySettings::setLodBias(2.0f);
        Camera* cam = camera({0, 3, 0});
        PlanarReflection* p = reflection(cam);
        // At full size the texture is as wide as the screen, so 20000 goes beyond the largest
        // texture. At the default third it would ask for only 6600.
        p->Settings.ResolutionMultiplier = Mult::Full;
        struct Seen {
            int renders = 0;
            // The starting values are the opposite of what is expected, so a listener that never
            // ran cannot pass the checks by accident.
            bool inverted = false, fog = true;
            int maxLod = 0;
            float bias = 0;
        } seen;
        // The listener captures locals of this iteration by reference, so it must be removed
        // before the iteration ends.
        const int id = engine::RenderPipeline::beginCameraRendering().Add([&](Camera* drawn) {
            // The event is raised for the target camera too, and that one renders with the normal
            // settings. Without this test its values would overwrite those of the reflection.
            if (drawn != PlanarReflection::reflectionCamera()) return;
            ++seen.renders;
            seen.inverted = engine::GL::invertCulling();
            seen.fog = engine::RenderSettings::fog();
            seen.maxLod = engine::QualitySettings::maximumLODLevel();
            seen.bias = engine::QualitySettings::lodBias();
            // Thrown only after the values are recorded, so the lowered settings can be checked in
            // the failing case as well.
            if (c.listenerThrows) throw std::runtime_error("listener failed");
        });
        player.tick();
        engine::RenderPipeline::beginCameraRendering().Remove(id);
        EXPECT_EQ(seen.renders, c.rendered ? 1 : 0) << c.what;
        if (c.rendered) {
            EXPECT_TRUE(seen.inverted) << c.what;
            EXPECT_FALSE(seen.fog) << c.what;
            // The LOD level is set to 1 and not lowered step by step: 3 gives 1 here, and 0 gives
            // 1 in the snapshot test. The bias is halved, from 2.0 to 1.0.
            EXPECT_EQ(seen.maxLod, 1) << c.what;
            EXPECT_FLOAT_EQ(seen.bias, 1.0f) << c.what;
        }
        EXPECT_FALSE(engine::GL::invertCulling()) << c.what;
        EXPECT_TRUE(engine::RenderSettings::fog()) << c.what;
        EXPECT_EQ(engine::QualitySettings::maximumLODLevel(), 3) << c.what;
        EXPECT_FLOAT_EQ(engine::QualitySettings::lodBias(), 2.0f) << c.what;
        GameObject::DestroyImmediate(p->gameObject());
        GameObject::DestroyImmediate(cam->gameObject());
    }
    // The exception ends up in the log and does not leave player.tick(), or the test would have
    // stopped at that call.
    EXPECT_GE(log.count(engine::LogSeverity::Error, "listener failed"), 1u);
}

TEST_F(PlanarReflectionTest, TheSnapshotSetsAndRestores) {
    engine::RenderSettings::setFog(true);
    engine::QualitySettings::setMaximumLODLevel(0);
    engine::QualitySettings::setLodBias(1.5f);
    // The constructor is what reads the current settings, so it has to run before Set. Restore
    // puts back the values held in the object; a snapshot made after Set would restore the lowered
    // ones.
    PlanarReflection::PlanarReflectionSettingData data;
    EXPECT_TRUE(data._fog);
    EXPECT_EQ(data._maxLod, 0);
    EXPECT_FLOAT_EQ(data._lodBias, 1.5f);
    data.Set();
    EXPECT_TRUE(engine::GL::invertCulling());
    EXPECT_FALSE(engine::RenderSettings::fog());
    EXPECT_EQ(engine::QualitySettings::maximumLODLevel(), 1);
    EXPECT_FLOAT_EQ(engine::QualitySettings::lodBias(), 0.75f);
    data.Restore();
    EXPECT_FALSE(engine::GL::invertCulling());
    EXPECT_TRUE(engine::RenderSettings::fog());
    EXPECT_EQ(engine::QualitySettings::maximumLODLevel(), 0);
    EXPECT_FLOAT_EQ(engine::QualitySettings::lodBias(), 1.5f);
}

// --- the blur ---------------------------------------------------------------------------------

class PlanarBlur : public PlanarReflectionTest {
protected:
    engine::RenderTexture target{48, 32, 24};
    Camera* cam = nullptr;
    PlanarReflection* p = nullptr;
    engine::Material* plain = nullptr;
    engine::Material* blurredReceiver = nullptr;

    void SetUp() override {
        // The base sets the screen to 1920 x 1080, so it must run before the small resolution is
        // set below.
        PlanarReflectionTest::SetUp();
        ASSERT_TRUE(target.Create());
        // The screen as large as the reflection: with downsample 1 both textures are 48 x 32.
        engine::Screen::setResolution(48, 32);
        cam = camera({0, 3, -4}, 40, &target);
        cube({0, 1, 2}, {1, 0, 0, 1});
        p = reflection(cam);
        p->Settings.ResolutionMultiplier = Mult::Full;
        p->Settings.BlurOn = true;
        plain = material("Test/Receiver");
        blurredReceiver = material("Test/Receiver");
        p->ReflectionMaterials.emplace_back(plain);
        p->BlurReflectionMaterials.emplace_back(blurredReceiver);
    }
    // The comparison is exact, without a tolerance. That suits its use: a plain copy is identical
    // to the last bit, and a blur that changes anything makes it false.
    static bool samePixels(const engine::RenderTexture& a, const engine::RenderTexture& b) {
        return a.width == b.width && a.height == b.height && a.pixels() == b.pixels();
    }
};

TEST_F(PlanarBlur, TheBlurGlobalNamesTheBlurredTextureAndTheMaterialsGetTheirs) {
    // Constructing a Shader makes it available under its name for as long as the object lives. The
    // component finds its blur shader by that name, so this has to stand before the first tick.
    engine::Shader kawase(PlanarReflection::mBlurShader, {"_MainTex", "_Offset"});
    player.tick();
    engine::RenderTexture* rt = p->reflectionTexture();
    engine::RenderTexture* blurred = p->blurredReflectionTexture();
    ASSERT_NE(rt, nullptr);
    ASSERT_NE(blurred, nullptr);
    EXPECT_NE(rt, blurred);
    EXPECT_EQ(engine::Shader::GetGlobalTexture("_PlanarReflectionTex_Blur"), blurred);
    EXPECT_EQ(engine::Shader::GetGlobalTexture("_PlanarReflectionTex"), rt);
    EXPECT_EQ(plain->GetTexture("_PlanarReflectionTex"), rt);
    EXPECT_EQ(blurredReceiver->GetTexture("_PlanarReflectionTex"), blurred);
    EXPECT_EQ(blurred->wrapMode, engine::TextureWrapMode::Mirror);
    EXPECT_EQ(blurred->format(), rt->format());
    // The blur spreads the red of the reflected cube: not the plain copy.
    EXPECT_FALSE(samePixels(*rt, *blurred));
    ASSERT_NE(p->blurMaterial(), nullptr);
    EXPECT_EQ(p->blurMaterial()->shader, PlanarReflection::mBlurShader);
    // The offset grows with the iteration: BlurSize plus the index, which runs from 0 to 3. The
    // material keeps the value of the last pass, 0 + 3.
    EXPECT_FLOAT_EQ(p->blurMaterial()->GetFloat("_Offset"), 3.0f) << "BlurSize 0 + the last of 4 iterations";
    EXPECT_EQ(p->blurMaterial()->hideFlags, engine::HideFlags::HideAndDontSave);
    EXPECT_EQ(log.count(engine::LogSeverity::Warning, kNoBlurShader), 0u);
    // The two textures still in use are the reflection and its blurred version. The temporary one
    // is needed only during the passes and must not stay out of the pool between frames.
    EXPECT_EQ(engine::RenderTexturePool::inUseCount(), 2u) << "\"_Temp2\" went back";
}

TEST_F(PlanarBlur, BlurredTextureSizeFollowsTheScreenAndTheDownsample) {
    engine::Shader kawase(PlanarReflection::mBlurShader, {"_MainTex", "_Offset"});
    struct Step {
        int screenW, screenH;
        float downsample;
        int w, h;
    } steps[] = {
        {48, 32, 1, 48, 32},  {48, 32, 2, 24, 16}, {100, 50, 3, 33, 16},
        {100, 50, 3, 33, 16}, {64, 32, 0, 64, 32},  // a downsample of 0 counts as 1
    };
    engine::RenderTexture* last = nullptr;
    // The size is the screen size divided by the downsample, cut to whole pixels: 100 / 3 gives 33
    // and 50 / 3 gives 16. A downsample of 0 would divide by zero and is treated as 1. The
    // repeated step is there to show that the texture is kept.
    for (const Step& s : steps) {
        engine::Screen::setResolution(s.screenW, s.screenH);
        p->Settings.BlurDownsample = s.downsample;
        player.tick();
        engine::RenderTexture* blurred = p->blurredReflectionTexture();
        ASSERT_NE(blurred, nullptr);
        EXPECT_EQ(blurred->width, s.w) << s.screenW << " / " << s.downsample;
        EXPECT_EQ(blurred->height, s.h) << s.screenH << " / " << s.downsample;
        EXPECT_EQ(engine::Shader::GetGlobalTexture("_PlanarReflectionTex_Blur"), blurred);
        EXPECT_EQ(blurredReceiver->GetTexture("_PlanarReflectionTex"), blurred);
        if (last && last->width == s.w && last->height == s.h) {
            EXPECT_EQ(blurred, last) << "kept while its size is";
        }
        last = blurred;
    }
    // After several changes of size only the current pair is in use, so the replaced textures went
    // back to the pool.
    EXPECT_EQ(engine::RenderTexturePool::inUseCount(), 2u);
}

TEST_F(PlanarBlur, ZeroIterationsAndAMissingShaderGiveThePlainCopy) {
    struct Case {
        bool shader;
        int iterations;
        std::size_t warnings;
    } cases[] = {{true, 0, 0}, {false, 4, 1}};
    for (const Case& c : cases) {
        // The log gathers messages over the whole test, so it is cleared to count the warnings of
        // one case.
        log.clear();
        // Held per case, so that the shader is gone again when the iteration ends. The second case
        // then finds none under that name.
        std::unique_ptr<engine::Shader> kawase;
        if (c.shader) kawase = std::make_unique<engine::Shader>(PlanarReflection::mBlurShader);
        // A new component is used because the result of the shader lookup is remembered. It takes
        // over the settings of p, including BlurOn, and p is disabled so that only q renders.
        auto* q = reflection(cam);
        q->Settings = p->Settings;
        q->Settings.BlurIterations = c.iterations;
        p->setEnabled(false);
        // Several frames show that the missing shader is looked up, and warned about, only once,
        // and that the plain copy is still made in the frames after the warning.
        for (int frame = 0; frame < 3; ++frame) {
            player.tick();
            ASSERT_NE(q->reflectionTexture(), nullptr);
            ASSERT_NE(q->blurredReflectionTexture(), nullptr);
            EXPECT_TRUE(samePixels(*q->reflectionTexture(), *q->blurredReflectionTexture()))
                << c.shader << " frame " << frame;
        }
        EXPECT_EQ(log.count(engine::LogSeverity::Warning, kNoBlurShader), c.warnings) << "looked up once";
        // With zero iterations the material exists but no pass runs; without the shader there is
        // no material at all. Both leave the copy unblurred.
        EXPECT_EQ(q->blurMaterial() != nullptr, c.shader);
        GameObject::DestroyImmediate(q->gameObject());
    }
}

TEST_F(PlanarBlur, BlurOffMakesNoBlurredTexture) {
    engine::Shader kawase(PlanarReflection::mBlurShader);
    p->Settings.BlurOn = false;
    for (int i = 0; i < 2; ++i) player.tick();
    EXPECT_NE(p->reflectionTexture(), nullptr);
    EXPECT_EQ(p->blurredReflectionTexture(), nullptr);
    // The blurred receiver gets nothing, not even the unblurred reflection as a substitute.
    EXPECT_EQ(blurredReceiver->GetTexture("_PlanarReflectionTex"), nullptr);
    EXPECT_EQ(p->blurMaterial(), nullptr);
    EXPECT_EQ(engine::RenderTexturePool::inUseCount(), 1u);
}

// --- pixels -----------------------------------------------------------------------------------

TEST_F(PlanarReflectionTest, AMarkedObjectShowsInTheReflectionAtTheMirroredPlace) {
    engine::RenderTexture target(64, 64, 24);
    ASSERT_TRUE(target.Create());
    // Looking down at 45 degrees: the view is steep, so the mirrored view is clipped at the floor.
    Camera* cam = camera({0, 4, -4}, 45, &target);
    const Vector3 red(0.3f, 1.2f, 2.5f), blue(-1.5f, -1.0f, 2.5f);
    cube(red, {1, 0, 0, 1}, 3);
    cube(blue, {0, 0, 1, 1});  // under the floor: cut by the clip plane
    // The red cube is on layer 3 and ~(1 << 3) clears just that bit. The blue one is on layer 0
    // and stays in both masks, so only the clip plane can keep it out of the reflection.
    struct Case {
        int reflectLayers;
        bool redSeen;
    } cases[] = {{-1, true}, {~(1 << 3), false}};
    for (const Case& c : cases) {
        PlanarReflection* p = reflection(cam);
        p->Settings.ResolutionMultiplier = Mult::Full;
        p->Settings.ReflectLayers = c.reflectLayers;
        player.tick();
        engine::RenderTexture* rt = p->reflectionTexture();
        ASSERT_NE(rt, nullptr);
        ASSERT_EQ(rt->width, 64);
        // Where the real camera would see the point mirrored across the floor.
        auto pixelOf = [&](const Vector3& world) {
            const Vector4 clip = cam->projectionMatrix() * cam->worldToCameraMatrix() *
                                 Vector4(world.x, -world.y, world.z, 1.0f);
            // Maps -1..1 to 0..64. The y axis is flipped because clip space points up while the
            // rows of the texture run downwards.
            const float x = (clip.x / clip.w + 1) * 0.5f * 64, y = (1 - clip.y / clip.w) * 0.5f * 64;
            return std::pair<int, int>(static_cast<int>(x), static_cast<int>(y));
        };
        const auto [rx, ry] = pixelOf(red);
        ASSERT_TRUE(rx > 2 && rx < 61 && ry > 2 && ry < 61) << rx << "," << ry;
        const Color seen = at(*rt, rx, ry);
        if (c.redSeen) {
            EXPECT_GT(seen.r, 0.9f) << rx << "," << ry;
            EXPECT_LT(seen.g + seen.b, 0.1f);
        } else {
            EXPECT_LT(seen.r, 0.1f) << "the layer is not reflected";
        }
        // The un-mirrored place of the red cube holds nothing of it (the view is mirrored).
        const Vector4 direct = cam->projectionMatrix() * cam->worldToCameraMatrix() * Vector4(red, 1.0f);
        // The mirrored and the direct place must be far enough apart for the check to mean
        // something. Seen from the camera, the cube is about 2.6 up at a depth of 6.6, a slope of
        // 0.40; its mirror point is 0.9 up at 8.3, a slope of 0.11. The assertion demands more
        // than 4 rows between them.
        const int dx = static_cast<int>((direct.x / direct.w + 1) * 32),
                  dy = static_cast<int>((1 - direct.y / direct.w) * 32);
        ASSERT_TRUE(dx >= 0 && dx < 64 && dy >= 0 && dy < 64 && std::abs(dy - ry) > 4) << dx << "," << dy;
        EXPECT_LT(at(*rt, dx, dy).r, 0.1f);
        // Nothing blue anywhere: what lies under the floor is clipped.
        int blueish = 0;
        // The whole picture is searched and not just one pixel, since a blue cube that was not
        // clipped could turn up anywhere in it.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) blueish += at(*rt, x, y).b > 0.5f;
        EXPECT_EQ(blueish, 0);
        GameObject::DestroyImmediate(p->gameObject());
    }
    // The same scene seen directly does show the blue cube: the clipping, not the layout, hides it.
    player.tick();
    // This reads the target camera's own texture. Without this count the zero above would also
    // hold for a cube that was simply out of view.
    int blueDirect = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) blueDirect += at(target, x, y).b > 0.5f;
    EXPECT_GT(blueDirect, 0);
}

TEST_F(PlanarReflectionTest, AMirrorFloorShowsTheReflectionWhereTheCameraSeesIt) {
    engine::RenderTexture target(64, 64, 24);
    ASSERT_TRUE(target.Create());
    Camera* cam = camera({0, 4, -4}, 45, &target);
    const Vector3 red(0.3f, 1.2f, 2.5f);
    cube(red, {1, 0, 0, 1});
    // The floor faces up (a quad faces -z), on a layer its own reflection leaves out.
    GameObject* floor = engine::CreatePrimitive(engine::PrimitiveType::Quad);
    floor->setLayer(4);
    floor->transform()->setEulerAngles({90, 0, 0});
    floor->transform()->setLocalScale({12, 12, 1});
    engine::Material* mirror = material(SceneShaders::kMirror, {1, 1, 1, 1});
    floor->GetComponent<engine::MeshRenderer>()->setSharedMaterials({mirror});
    PlanarReflection* p = reflection(cam);
    p->Settings.ResolutionMultiplier = Mult::Full;
    // Clears the bit of layer 4, the floor's layer, so the quad is not drawn into the texture that
    // its own material samples.
    p->Settings.ReflectLayers = ~(1 << 4);
    p->ReflectionMaterials.emplace_back(mirror);
    // A single tick is enough, so the reflection has to be rendered before the target camera draws
    // the floor in the same frame.
    player.tick();
    ASSERT_EQ(mirror->GetTexture("_PlanarReflectionTex"), p->reflectionTexture());
    const Vector4 clip =
        cam->projectionMatrix() * cam->worldToCameraMatrix() * Vector4(red.x, -red.y, red.z, 1);
    // The line of sight to the mirrored cube centre (0.3, -1.2, 2.5) meets the floor after 4 / 5.2
    // of its length, near (0.23, 0, 1.0). That is well inside the quad and in front of the real
    // cube, so the pixel shows the floor.
    const int x = static_cast<int>((clip.x / clip.w + 1) * 32),
              y = static_cast<int>((1 - clip.y / clip.w) * 32);
    const Color seen = at(target, x, y);
    EXPECT_GT(seen.r, 0.9f) << x << "," << y;
    EXPECT_LT(seen.g + seen.b, 0.1f);
}

// --- the render request -------------------------------------------------------------------------

TEST_F(PlanarReflectionTest, ARenderRequestDrawsOneCameraIntoItsDestination) {
    engine::RenderTexture own(16, 16, 16), destination(32, 32, 16), notCreated(8, 8, 0);
    ASSERT_TRUE(own.Create());
    ASSERT_TRUE(destination.Create());
    Camera* cam = camera({0, 0, -3}, 0, &own);
    // Disabled, like the reflection camera, so that it draws only when it is asked to and the
    // count of renders comes from the requests alone.
    cam->setEnabled(false);
    cam->backgroundColor = {0, 1, 0, 1};
    int ends = 0;
    engine::RenderTexture* seenTarget = nullptr;
    const int id = engine::RenderPipeline::endCameraRendering().Add([&](Camera* c) {
        if (c != cam) return;
        ++ends;
        seenTarget = c->targetTexture();
    });
    player.tick();
    EXPECT_EQ(ends, 0) << "a disabled camera is not in the walk";
    const std::size_t walked = engine::RenderPipeline::lastFrame().size();
    // The request lends the camera another target for one render. The listener sees the
    // destination while drawing is under way, and the camera's own target is back when the call
    // returns.
    EXPECT_TRUE(engine::RenderPipeline::SubmitRenderRequest(cam, {&destination}));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(seenTarget, &destination);
    EXPECT_EQ(cam->targetTexture(), &own) << "its own target again";
    // The pixel (31, 31) lies outside the 16 x 16 of the camera's own texture, so finding the
    // background there shows that the render used the size of the destination.
    EXPECT_EQ(at(destination, 31, 31), (Color{0, 1, 0, 1}));
    EXPECT_EQ(engine::RenderPipeline::lastFrame().size(), walked) << "not in the walk's record";
    // Refused: no camera, a destination not created, a request inside a request.
    EXPECT_FALSE(engine::RenderPipeline::SubmitRenderRequest(nullptr, {&destination}));
    EXPECT_FALSE(engine::RenderPipeline::SubmitRenderRequest(cam, {&notCreated}));
    EXPECT_FALSE(engine::RenderPipeline::SubmitRenderRequest(cam, {nullptr}));
    bool nested = true;
    // The listener submits a request for the same camera whose render called it, so accepting that
    // request would recurse without end. The flag starts as true, so a listener that never ran
    // would fail the check. The outer request still succeeds.
    const int inner = engine::RenderPipeline::beginCameraRendering().Add([&](Camera* c) {
        if (c == cam) nested = engine::RenderPipeline::SubmitRenderRequest(cam, {&destination});
    });
    EXPECT_TRUE(engine::RenderPipeline::SubmitRenderRequest(cam, {&destination}));
    EXPECT_FALSE(nested);
    engine::RenderPipeline::beginCameraRendering().Remove(inner);
    // The listeners capture locals of this test by reference and the events are static, so both
    // are removed before the locals go out of scope.
    engine::RenderPipeline::endCameraRendering().Remove(id);
    // One error for each refusal: the null camera, the destination that was never created, the
    // null destination and the nested request. The accepted requests add none.
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "SubmitRenderRequest"), 4u);
}

}  // namespace
