#pragma once
// Surfaces for remote video: each I420 frame goes into three single-channel textures (Y, U, V at
// their full strides) that a material converts to colour, cropping the stride padding by the cut
// factors. `YUVMeshPlayer` draws through the mesh renderer on its object; `YUVPlayer` through a raw
// image, whose rectangle it also turns and fits to the video.
//
//   auto* surface = image->gameObject()->AddComponent<ROZazuvi::YUVMeshPlayer>();
//   surface->SetYUVFrame(frame);
//
// Textures are made again only when the frame's size, rotation or strides change. Main thread only.
#include <array>

#include "engine/core/Behaviour.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "platform/RealtimeRooms.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UI.h"

namespace ROZazuvi {

// The surface material's shader: three alpha textures "_YTex", "_UTex", "_VTex", each sampled at
// its horizontal coordinate times "_YCutPercent" / "_UCutPercent" / "_VCutPercent".
inline constexpr const char* kYUVShader = "QK/YUVVideo";

// The part the two surfaces share: textures, cut factors and the frame format they were made for.
class YUVSurface : public engine::Behaviour {
public:
    ~YUVSurface() override;

    // Shows one frame. A frame whose planes are shorter than stride x rows (chroma: (height + 1) / 2
    // rows) or whose strides are below the plane widths is dropped with an error; the last picture
    // stays.
    void SetYUVFrame(const platform::rtc::VideoFrame& frame);
    // Hides the surface and drops its textures.
    void Reset();

    engine::Ref<engine::Material> renderMaterial;
    engine::Ref<engine::Texture2D> textureY, textureU, textureV;
    float yCutPercent = 1, uCutPercent = 1, vCutPercent = 1;
    int _VideoWidth = 0, _VideoHeight = 0;
    int _Rotation = 0;
    std::array<int, 3> _LineSize{0, 0, 0};

    // How many times the textures were made (tests).
    int textureBuilds() const { return builds_; }

protected:
    void start() override {
        if (!HasRenderer() && !startTried_) Start();
    }
    void onDestroy() override { DestroyTextures(); }

    // Finds the renderer and takes its material; false (logged) without one.
    virtual bool Start() = 0;
    virtual bool HasRenderer() const = 0;
    virtual void SetRendererEnabled(bool enabled) = 0;
    virtual engine::GameObject* RendererObject() = 0;
    virtual void ResetRect() {}
    virtual void OnFrameShown(const platform::rtc::VideoFrame&) {}
    virtual void UpdateYUVRect() = 0;

    void InitYUVTexture(int strideY, int strideU, int strideV, int height);
    bool LineSizeIsChange(int strideY, int strideU, int strideV) const;
    void UpdateYUVRender();

    bool startTried_ = false;

private:
    void DestroyTextures();
    int builds_ = 0;
};

class YUVMeshPlayer : public YUVSurface {
public:
    engine::Ref<engine::MeshRenderer> meshRenderer;
    ENGINE_CLONEABLE(YUVMeshPlayer)

protected:
    bool Start() override;
    bool HasRenderer() const override;
    void SetRendererEnabled(bool enabled) override;
    engine::GameObject* RendererObject() override;
    void UpdateYUVRect() override;
};

class YUVPlayer : public YUVSurface {
public:
    engine::Ref<engine::ui::RectTransform> rectTransform;
    engine::Ref<engine::ui::RawImage> rawImage;
    float originWidth = 0, originHeight = 0;
    float yuvRatio = 1;
    ENGINE_CLONEABLE(YUVPlayer)

protected:
    bool Start() override;
    bool HasRenderer() const override;
    void SetRendererEnabled(bool enabled) override;
    engine::GameObject* RendererObject() override;
    void ResetRect() override;
    void OnFrameShown(const platform::rtc::VideoFrame& frame) override;
    void UpdateYUVRect() override;
};

}  // namespace ROZazuvi
