#pragma once
// What every post-processing effect is made of: a volume component (a VolumeSetting) whose
// parameters the volume profiles carry, and a renderer (a VolumeRenderer over that component)
// that reads the camera's blended settings and records the effect into a command buffer.
//
//   class MyBlur : public VolumeSetting { ... };
//   class MyBlurRenderer : public VolumeRenderer<MyBlur> {
//       const QKRendererMenu* menu() const override { return &kMenu; }
//       void Init() override { AbstractVolumeRenderer::Init(); material = makeMaterial(); }
//       void Render(engine::CommandBuffer& cmd, ...) override;
//   };
//   QK_REGISTER_RENDERER(MyBlurRenderer)  // the manager's `renderers` name it "MyBlurRenderer"
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/CommandBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/Volume.h"

namespace QKPostProcessing {

// Menu folders; every effect's menu path starts with one of them.
struct VolumeDefine {
    static constexpr const char* VOLUMEROOT = "";
    static constexpr const char* Blur = "1. 模糊 (Blur)/";
    static constexpr const char* ColorAdjustment = "2. 调色 (Color Adjustment)/";
    static constexpr const char* EdgeDetection = "3. 边缘检测 (EdgeDetection)/";
    static constexpr const char* Vignette = "4. 渐晕 (Vignette)/";
    static constexpr const char* Glitch = "5. 故障 (Glitch)/";
    static constexpr const char* Pixelate = "6. 像素化 (Pixelate)/";
    static constexpr const char* ImageProcessing = "7. 图像处理 (Image Processing)/";
    static constexpr const char* Else = "8. 其他 (Else)/";
};

// A renderer class's menu path and shader name.
struct QKRendererMenu {
    QKRendererMenu(std::string menu, std::string shader) : menu(std::move(menu)), shader(std::move(shader)) {}
    std::string menu;
    std::string shader;
};

enum class Direction { Horizontal = 0, Vertical = 1, Slope = 2 };
enum class DirectionEX { Horizontal = 0, Vertical = 1, Horizontal_Vertical = 2 };
enum class IntervalType { Infinite = 0, Periodic = 1, Random = 2 };
using DirectionParameter = engine::EnumParameter<Direction>;
using DirectionEXParameter = engine::EnumParameter<DirectionEX>;
using IntervalTypeParameter = engine::EnumParameter<IntervalType>;

class VolumeSetting : public engine::VolumeComponent {
public:
    // "是否开启效果"
    engine::BoolParameter enableEffect{true, false};
    // The active switch on, enableEffect overridden and true.
    virtual bool IsActive() const final {
        return active && enableEffect.overrideState && enableEffect.value();
    }
    virtual bool IsTileCompatible() const final { return false; }
};

class AbstractVolumeRenderer {
public:
    virtual ~AbstractVolumeRenderer() = default;
    // Empty until Init, and when the class's menu names no shader.
    engine::Shader* shader = nullptr;

    virtual bool IsActive() const = 0;
    // Looks the class's shader up through QKPostProcessingManager::GetShader.
    virtual void Init();
    virtual void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                        const engine::RenderTargetIdentifier& target, int downSample) = 0;
    virtual bool UseDepth() const { return false; }

    void SetDescriptor(const engine::RenderTextureDescriptor& d) { descriptor = d; }
    const engine::RenderTextureDescriptor& GetDescriptor() const { return descriptor; }

    // The class's menu, null for a class without one.
    virtual const QKRendererMenu* menu() const { return nullptr; }

protected:
    // A material this renderer owns, on `shader`; null when there is no shader.
    engine::Material* CreateMaterial();
    engine::RenderTextureDescriptor descriptor;

private:
    std::unique_ptr<engine::Material> material_;
};

template <class T>
class VolumeRenderer : public AbstractVolumeRenderer {
public:
    // The component in the stack of the camera being drawn, looked up on every use.
    T& settings() const { return *engine::VolumeManager::stack().GetComponent<T>(); }
    bool IsActive() const override { return settings().IsActive(); }
};

// Colour helpers shared by the effects; process-wide state, zero at start.
class VolumeUtility {
public:
    static int resetFrameCount;
    static engine::Color srcColor, dstColor;
    // Four independent uniform draws in [0, 1].
    static engine::Color RandomColor();
    // A colour drifting toward a random target renewed every randomFrameCount + 1 calls.
    static engine::Color GetRandomLerpColor(int randomFrameCount, float lerpSpeed);
};

// Renderer classes by type name, for the manager's `renderers` list.
class RendererRegistry {
public:
    using Factory = std::function<std::unique_ptr<AbstractVolumeRenderer>()>;
    static void Register(const std::string& typeName, Factory factory);
    // Null for a name no class has.
    static const Factory* Find(const std::string& typeName);
    static std::vector<std::string> names();
};

struct RendererRegistration {
    RendererRegistration(const std::string& typeName, RendererRegistry::Factory f) {
        RendererRegistry::Register(typeName, std::move(f));
    }
};

#define QK_REGISTER_RENDERER(Class)                                                                    \
    static const ::QKPostProcessing::RendererRegistration Class##_registration(#Class, [] {            \
        return std::unique_ptr<::QKPostProcessing::AbstractVolumeRenderer>(std::make_unique<Class>()); \
    });

}  // namespace QKPostProcessing
