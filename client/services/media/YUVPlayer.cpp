/*
 * Turns decoded YUV video frames into pictures on a mesh or an interface image. YUVSurface checks
 * a frame, keeps three single-channel textures as wide as the plane strides, and hands them with
 * their cut factors to a material; its subclasses supply the renderer and the layout. The kernels
 * registered under kYUVShader read those same material properties and convert to colour, per pixel
 * or per row. Textures are rebuilt only when size, rotation or strides change, and otherwise just
 * refilled.
 */
#include "client/services/media/YUVPlayer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/ShaderKernels.h"
#include "engine/render/SurfaceShaders.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(YUVMeshPlayer);
ENGINE_REGISTER_COMPONENT(YUVPlayer);

namespace {

constexpr const char* kNoRenderer = "请设置渲染对象";

// One plane as the kernel reads it: bytes at their stride, sampled bilinearly inside the picture's
// own width (`cut` x stride) so that the padding never bleeds into the edge.
struct Plane {
    const uint8_t* bytes = nullptr;
    int stride = 0, rows = 0;
    float width = 0;  // picture texels

    // False for a default Plane, which is how of() reports an unusable texture; the sampling code
    // relies on this check and tests nothing itself.
    explicit operator bool() const { return bytes && stride > 0 && rows > 0 && width > 0; }

    static Plane of(const engine::KernelInput& in, const char* texture, const char* cut) {
        Plane p;
        const engine::SampledImage img = in.Image(texture);
        // Only one-byte, single-channel images qualify, because at() treats the stride as a count
        // of bytes.
        if (!img || !img.bytes || img.channels != 1) return p;
        p.bytes = img.bytes;
        p.stride = img.width;
        p.rows = img.height;
        // The clamp keeps the picture width within the stride, so a cut factor above 1 cannot lead
        // to reads past the row.
        p.width = std::clamp(in.Float(cut), 0.0f, 1.0f) * static_cast<float>(img.width);
        return p;
    }

    // The cast comes first so that the row offset is computed in size_t rather than int.
    float at(int x, int y) const { return bytes[static_cast<std::size_t>(y) * stride + x]; }

    float sample(float u, float v) const {
        // Last picture column that may be read. A fractional width is rounded up, so 3.5 texels
        // still allow column 3.
        const int last = std::max(static_cast<int>(std::ceil(width)) - 1, 0);
        // The half texel puts sample points at texel centres. With width 4, u = 0.5 gives fx =
        // 1.5: columns 1 and 2, mixed half and half. At u = 0 the -0.5 is clamped to column 0.
        const float fx = std::clamp(u * width - 0.5f, 0.0f, static_cast<float>(last));
        const float fy = std::clamp(v * static_cast<float>(rows) - 0.5f, 0.0f, static_cast<float>(rows - 1));
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const int x1 = std::min(x0 + 1, last), y1 = std::min(y0 + 1, rows - 1);
        const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
        const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
        const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
        return (top + (bottom - top) * ty) * (1.0f / 255.0f);
    }
};

// YUV to colour, standard definition (BT.601) on limited range: luma 16..235 and chroma 16..240
// are stretched to 0..1 and -0.5..0.5, then
//   R = Y + 1.402 V,  G = Y - 0.344136 U - 0.714136 V,  B = Y + 1.772 U,  clamped to 0..1, alpha 1.
// Each plane is read at (u x its cut factor, v): the stride padding stays outside the picture.
engine::PixelFunction yuvToColour(const engine::KernelInput& in) {
    const Plane y = Plane::of(in, "_YTex", "_YCutPercent");
    const Plane u = Plane::of(in, "_UTex", "_UCutPercent");
    const Plane v = Plane::of(in, "_VTex", "_VCutPercent");
    // Opaque black while a plane is missing, for example before the first frame has set the
    // textures.
    if (!y || !u || !v) return [](float, float) { return engine::Color{0, 0, 0, 1}; };
    // The planes are captured by value but still point into the textures' bytes, so the function
    // is valid only as long as those bytes are.
    return [y, u, v](float s, float t) {
        // A mid grey with luma 126 and both chroma values 128 gives (126 - 16) / 219 = 0.502 and
        // zero chroma, so R, G and B all come out as 0.502.
        const float luma = (y.sample(s, t) - 16.0f / 255.0f) * (255.0f / 219.0f);
        const float cb = (u.sample(s, t) - 128.0f / 255.0f) * (255.0f / 224.0f);
        const float cr = (v.sample(s, t) - 128.0f / 255.0f) * (255.0f / 224.0f);
        auto c = [](float x) { return std::clamp(x, 0.0f, 1.0f); };
        return engine::Color{c(luma + 1.402f * cr), c(luma - 0.344136f * cb - 0.714136f * cr),
                             c(luma + 1.772f * cb), 1.0f};
    };
}

// The row form of the same conversion: each plane's horizontal taps are planned once per draw and
// each row blends its two source rows, so a pixel costs a few loads and multiply-adds.
struct PlaneRows {
    const uint8_t* bytes = nullptr;
    // Here rows counts the source plane's rows, while height is the number of output rows.
    int stride = 0, rows = 0, height = 0;
    std::vector<int> x0, x1;
    std::vector<float> tx;

    // Expects a Plane that tested true and a positive output size. The horizontal taps are the
    // same for all rows, which is why they can be computed ahead.
    static PlaneRows of(const Plane& p, int outWidth, int outHeight) {
        PlaneRows r;
        r.bytes = p.bytes;
        r.stride = p.stride;
        r.rows = p.rows;
        r.height = outHeight;
        const int last = std::max(static_cast<int>(std::ceil(p.width)) - 1, 0);
        r.x0.resize(static_cast<std::size_t>(outWidth));
        r.x1.resize(r.x0.size());
        r.tx.resize(r.x0.size());
        for (int x = 0; x < outWidth; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(outWidth);
            // The same centre rule as Plane::sample. For 4 texels drawn on 2 pixels, u is 0.25 and
            // 0.75, fx is 0.5 and 2.5, so the taps are columns 0 and 1, then 2 and 3, each blended
            // half and half.
            const float fx = std::clamp(u * p.width - 0.5f, 0.0f, static_cast<float>(last));
            const int i0 = static_cast<int>(fx);
            r.x0[static_cast<std::size_t>(x)] = i0;
            r.x1[static_cast<std::size_t>(x)] = std::min(i0 + 1, last);
            r.tx[static_cast<std::size_t>(x)] = fx - static_cast<float>(i0);
        }
        return r;
    }
    // The plane's values along output row y, 0..1.
    void row(int y, float* out) const {
        // Output row centres are mapped to source rows, which lets a half-height chroma plane and
        // the full-height luma plane share one output row number.
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        const float fy = std::clamp(v * static_cast<float>(rows) - 0.5f, 0.0f, static_cast<float>(rows - 1));
        // On the last source row both taps fall on the same row, so nothing is read below the
        // plane.
        const int y0 = static_cast<int>(fy), y1 = std::min(y0 + 1, rows - 1);
        const float ty = fy - static_cast<float>(y0);
        const uint8_t* r0 = bytes + static_cast<std::size_t>(y0) * stride;
        const uint8_t* r1 = bytes + static_cast<std::size_t>(y1) * stride;
        for (std::size_t x = 0; x < x0.size(); ++x) {
            const float a = r0[x0[x]] + (r0[x1[x]] - r0[x0[x]]) * tx[x];
            const float b = r1[x0[x]] + (r1[x1[x]] - r1[x0[x]]) * tx[x];
            out[x] = (a + (b - a) * ty) * (1.0f / 255.0f);
        }
    }
};

engine::RowFunction yuvRows(const engine::KernelInput& in) {
    const Plane y = Plane::of(in, "_YTex", "_YCutPercent");
    const Plane u = Plane::of(in, "_UTex", "_UCutPercent");
    const Plane v = Plane::of(in, "_VTex", "_VCutPercent");
    // An empty function says that there is no row form for this draw. The size test also protects
    // the divisions by output width and height.
    if (!y || !u || !v || in.width <= 0 || in.height <= 0) return {};
    // Held by shared_ptr so that copies of the returned function share one set of tap tables. They
    // are only read after this point, which lets rows run in parallel.
    auto planes = std::make_shared<std::array<PlaneRows, 3>>(
        std::array<PlaneRows, 3>{PlaneRows::of(y, in.width, in.height), PlaneRows::of(u, in.width, in.height),
                                 PlaneRows::of(v, in.width, in.height)});
    const int width = in.width;
    return [planes, width](int row, float* out) {
        // Each band's own scratch: rows run on several threads at once.
        thread_local std::vector<float> scratch;
        // Three runs of width floats in one buffer: luma, then U, then V. The buffer is kept per
        // thread, so it is not allocated anew for each row.
        scratch.resize(static_cast<std::size_t>(width) * 3);
        float* ys = scratch.data();
        float* us = ys + width;
        float* vs = us + width;
        (*planes)[0].row(row, ys);
        (*planes)[1].row(row, us);
        (*planes)[2].row(row, vs);
        // The factors here must stay equal to those in yuvToColour, or the two forms would draw
        // different colours.
        for (int x = 0; x < width; ++x) {
            const float luma = (ys[x] - 16.0f / 255.0f) * (255.0f / 219.0f);
            const float cb = (us[x] - 128.0f / 255.0f) * (255.0f / 224.0f);
            const float cr = (vs[x] - 128.0f / 255.0f) * (255.0f / 224.0f);
            // Four floats per output pixel, in the order red, green, blue, alpha.
            float* px = out + static_cast<std::size_t>(x) * 4;
            px[0] = std::clamp(luma + 1.402f * cr, 0.0f, 1.0f);
            px[1] = std::clamp(luma - 0.344136f * cb - 0.714136f * cr, 0.0f, 1.0f);
            px[2] = std::clamp(luma + 1.772f * cb, 0.0f, 1.0f);
            px[3] = 1.0f;
        }
    };
}

// Registers the pixel form and the row form under one shader name, so they have to produce the
// same picture.
const engine::KernelRegistration yuvKernel(kYUVShader, {yuvToColour}, {yuvRows});

// The same conversion on a mesh (a scene quad carrying the surface): the mesh's v runs up, the
// planes' rows down.
engine::SurfaceShader yuvSurfaceShader() {
    engine::SurfaceShader shader;
    engine::SurfacePass pass;
    // The planes are looked up once, when the kernel is set up, and the captured function then
    // serves all points. The flip makes mesh v = 1, the top edge, read plane row 0.
    pass.kernel = [](const engine::KernelInput& in) -> engine::SurfaceFunction {
        return
            [colour = yuvToColour(in)](const engine::SurfaceInput& s) { return colour(s.uv.x, 1 - s.uv.y); };
    };
    shader.passes.push_back(std::move(pass));
    return shader;
}
const engine::SurfaceRegistration yuvSurface(kYUVShader, yuvSurfaceShader());

// The width is the plane's stride, padding included, so the frame's bytes can be loaded without
// repacking rows. The cut factors hide the padding later.
engine::Texture2D* makePlaneTexture(const char* name, int stride, int rows) {
    auto tex = std::make_unique<engine::Texture2D>(name, stride, rows, engine::TextureFormat::Alpha8);
    // One level only: the contents are replaced frame by frame and no smaller versions are kept.
    tex->mipmapCount = 1;
    return static_cast<engine::Texture2D*>(engine::Object::Adopt(std::move(tex)));
}

// Rows of a plane of a frame: luma the frame's height, chroma half of it rounded up.
int planeRows(int plane, int height) {
    // Rounding up gives the odd last row its chroma: a height of 5 has 3 chroma rows, a height of
    // 360 has 180.
    return plane == 0 ? height : (height + 1) / 2;
}
int planeWidth(int plane, int width) {
    return plane == 0 ? width : (width + 1) / 2;
}

}  // namespace

YUVSurface::~YUVSurface() = default;

// Clearing each slot after the destroy request keeps a later call from destroying the same texture
// twice.
void YUVSurface::DestroyTextures() {
    for (auto* slot : {&textureY, &textureU, &textureV}) {
        if (engine::Texture2D* t = slot->get()) engine::Object::Destroy(t);
        *slot = nullptr;
    }
}

void YUVSurface::Reset() {
    // Start is attempted at most once from here; without a renderer there is nothing to reset.
    if (!HasRenderer() && (startTried_ || !Start())) return;
    SetRendererEnabled(true);
    // The object stays hidden while it has no textures; InitYUVTexture shows it again.
    if (engine::GameObject* go = RendererObject()) go->SetActive(false);
    DestroyTextures();
    // A zero size matches no accepted frame, so the next one rebuilds the textures.
    _VideoWidth = _VideoHeight = 0;
    yCutPercent = uCutPercent = vCutPercent = 1;
    _Rotation = 0;
    ResetRect();
}

bool YUVSurface::LineSizeIsChange(int strideY, int strideU, int strideV) const {
    return _LineSize[0] != strideY || _LineSize[1] != strideU || _LineSize[2] != strideV;
}

// Reset releases the previous textures before new ones are made. It also clears the stored size
// and rotation, so the caller must record the new values after this call.
void YUVSurface::InitYUVTexture(int strideY, int strideU, int strideV, int height) {
    Reset();
    textureY = makePlaneTexture("YUV_Y", strideY, planeRows(0, height));
    textureU = makePlaneTexture("YUV_U", strideU, planeRows(1, height));
    textureV = makePlaneTexture("YUV_V", strideV, planeRows(2, height));
    ++builds_;
    if (engine::GameObject* go = RendererObject()) go->SetActive(true);
}

// Checks the whole frame before touching any texture, so a rejected frame leaves the previous
// picture in place.
void YUVSurface::SetYUVFrame(const platform::rtc::VideoFrame& frame) {
    if (!HasRenderer() && !startTried_ && !Start()) return;
    // After a failed Start the material stays null and later frames end here quietly, instead of
    // logging the missing renderer for each one.
    if (!renderMaterial) return;
    const auto& strides = frame.PlaneLineSize;
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Width > engine::Texture2D::kMaxImageSize ||
        frame.Height > engine::Texture2D::kMaxImageSize) {
        engine::Debug::LogError(fmt::format("YUV frame of {} x {} dropped", frame.Width, frame.Height));
        return;
    }
    for (int p = 0; p < 3; ++p) {
        const int rows = planeRows(p, frame.Height), width = planeWidth(p, frame.Width);
        // A 640 x 360 frame needs a luma stride of at least 640 with 360 rows, and chroma strides
        // of at least 320 with 180 rows. At exactly those strides that is 230400 and 57600 bytes.
        // A larger stride is fine if the buffer grows with it.
        if (strides[p] < width || strides[p] > engine::Texture2D::kMaxImageSize ||
            frame.PlaneData[p].size() <
                static_cast<std::size_t>(strides[p]) * static_cast<std::size_t>(rows)) {
            engine::Debug::LogError(fmt::format(
                "YUV frame of {} x {} dropped: plane {} has stride {} and {} bytes, it needs a stride of at "
                "least {} "
                "and {} rows",
                frame.Width, frame.Height, p, strides[p], frame.PlaneData[p].size(), width, rows));
            return;
        }
    }
    // The strides count too, since they are the texture widths: the same picture size with a
    // different padding needs new textures.
    if (frame.Width != _VideoWidth || frame.Height != _VideoHeight || frame.Rotation != _Rotation ||
        LineSizeIsChange(strides[0], strides[1], strides[2])) {
        InitYUVTexture(strides[0], strides[1], strides[2], frame.Height);
        // Stored only now, because the Reset inside InitYUVTexture has just zeroed them.
        _VideoWidth = frame.Width;
        _VideoHeight = frame.Height;
        _Rotation = frame.Rotation;
        _LineSize = strides;
    }
    engine::Texture2D* planes[3] = {textureY.get(), textureU.get(), textureV.get()};
    for (int p = 0; p < 3; ++p)
        if (planes[p]) planes[p]->LoadRawTextureData(frame.PlaneData[p]);
    for (auto* t : planes)
        if (t) t->Apply();
    // Share of the texture's width that holds picture: 640 pixels at a stride of 800 give 0.8, and
    // the kernel does not sample the other fifth.
    yCutPercent = static_cast<float>(frame.Width) / static_cast<float>(strides[0]);
    uCutPercent = static_cast<float>(frame.Width / 2) / static_cast<float>(strides[1]);
    vCutPercent = static_cast<float>(frame.Width / 2) / static_cast<float>(strides[2]);
    UpdateYUVRender();
    // Before UpdateYUVRect, as YUVPlayer refreshes the aspect ratio here that its layout then
    // uses.
    OnFrameShown(frame);
    UpdateYUVRect();
}

// These property names are the ones the kernels look up, so a change has to be made in both
// places.
void YUVSurface::UpdateYUVRender() {
    engine::Material* m = renderMaterial.get();
    if (!m) return;
    m->SetTexture("_YTex", textureY.get());
    m->SetTexture("_UTex", textureU.get());
    m->SetTexture("_VTex", textureV.get());
    m->SetFloat("_YCutPercent", yCutPercent);
    m->SetFloat("_UCutPercent", uCutPercent);
    m->SetFloat("_VCutPercent", vCutPercent);
}

bool YUVMeshPlayer::Start() {
    // Set before anything can fail, so a missing renderer is searched for and logged only once.
    startTried_ = true;
    meshRenderer = gameObject()->GetComponent<engine::MeshRenderer>();
    if (!meshRenderer) {
        engine::Debug::LogError(kNoRenderer);
        return false;
    }
    renderMaterial = meshRenderer->material();
    // Accepted frames have strides above zero, so the first one is certain to build the textures.
    _LineSize = {0, 0, 0};
    return true;
}

bool YUVMeshPlayer::HasRenderer() const {
    return static_cast<bool>(meshRenderer);
}

void YUVMeshPlayer::SetRendererEnabled(bool enabled) {
    if (engine::MeshRenderer* r = meshRenderer.get()) r->enabled = enabled;
}

engine::GameObject* YUVMeshPlayer::RendererObject() {
    engine::MeshRenderer* r = meshRenderer.get();
    return r ? r->gameObject() : nullptr;
}

// The mesh keeps its own size and orientation; showing a frame only makes sure that the renderer
// is on.
void YUVMeshPlayer::UpdateYUVRect() {
    SetRendererEnabled(true);
}

bool YUVPlayer::Start() {
    startTried_ = true;
    rectTransform = gameObject()->GetComponent<engine::ui::RectTransform>();
    if (engine::ui::RectTransform* rect = rectTransform.get()) {
        // Remembers the box the video has to fit. UpdateYUVRect overwrites the size later, so it
        // could not be read back from the rectangle then.
        originWidth = rect->sizeDelta().x;
        originHeight = rect->sizeDelta().y;
    }
    rawImage = gameObject()->GetComponent<engine::ui::RawImage>();
    if (!rawImage) {
        engine::Debug::LogError(kNoRenderer);
        return false;
    }
    engine::Material* shared = rawImage->material();
    // Works on a copy so that other users of the image's material do not receive this video's
    // textures; an image without a material gets a new one with the YUV shader.
    engine::Material* copy = shared ? engine::Object::InstantiateAs(shared)
                                    : static_cast<engine::Material*>(engine::Object::Adopt(
                                          std::make_unique<engine::Material>(kYUVShader)));
    rawImage->setMaterial(copy);
    renderMaterial = copy;
    _LineSize = {0, 0, 0};
    return true;
}

bool YUVPlayer::HasRenderer() const {
    return static_cast<bool>(rawImage);
}

void YUVPlayer::SetRendererEnabled(bool enabled) {
    if (engine::ui::RawImage* img = rawImage.get()) img->setEnabled(enabled);
}

engine::GameObject* YUVPlayer::RendererObject() {
    engine::ui::RawImage* img = rawImage.get();
    return img ? img->gameObject() : nullptr;
}

void YUVPlayer::ResetRect() {
    transform()->setLocalEulerAngles({0, 0, 0});
}

void YUVPlayer::OnFrameShown(const platform::rtc::VideoFrame& frame) {
    // Recomputed for each frame, and it must be: UpdateYUVRect inverts the value in place for
    // sideways video. The height is above zero, as SetYUVFrame has checked.
    yuvRatio = static_cast<float>(frame.Width) / static_cast<float>(frame.Height);
}

// Fits the picture into the original box with its proportions kept. Upright 640 x 360 in a 400 x
// 400 box: the ratio is 1.78, full height would need a width of 711, so the width becomes 400 and
// the height 225.
void YUVPlayer::UpdateYUVRect() {
    transform()->setLocalEulerAngles({0, 0, static_cast<float>(-_Rotation)});
    float width = 0, height = 0;
    // Sideways, the rectangle's width runs along the box's height. For 640 x 360 in a 400 x 400
    // box the ratio becomes 0.5625 and the rectangle 400 x 225, which appears 225 wide and 400
    // high once turned.
    if (_Rotation == 90 || _Rotation == 270) {
        yuvRatio = 1.0f / yuvRatio;
        height = yuvRatio * originHeight;
        width = originHeight;
        // The rectangle's height is the width seen on screen, hence the comparison with
        // originWidth. In a box 200 wide and 400 high, 225 is too much, so it becomes 200 and the
        // length 200 / 0.5625 = 355.6.
        if (height >= originWidth) {
            height = originWidth;
            width = originWidth / yuvRatio;
        }
    } else {
        height = originHeight;
        width = yuvRatio * originHeight;
        if (originWidth <= width) {
            width = originWidth;
            height = originWidth / yuvRatio;
        }
    }
    if (engine::ui::RectTransform* rect = rectTransform.get()) rect->setSizeDelta({width, height});
    SetRendererEnabled(true);
}

}  // namespace ROZazuvi
