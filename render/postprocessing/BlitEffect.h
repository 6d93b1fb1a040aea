#pragma once
// The shape most effects share: one owned material on the class's shader, and a Render that sets
// the frame's properties on it and draws the source into the target with one blit, inside a
// profiling sample named after the component. A renderer class supplies its menu texts and
//   int Prepare(engine::Material& m, const Setting& s);  // sets properties; the pass, -1 for all
//
//   class MyTintRenderer : public BlitEffect<MyTintRenderer, MyTint> {
//   public:
//       static constexpr const char *PROFILER_TAG = "MyTint", *MENU = "...", *SHADER = "Hidden/...";
//       int Prepare(engine::Material& m, const MyTint& s);
//   };
#include "engine/core/Time.h"
#include "render/postprocessing/VolumeFramework.h"

namespace QKPostProcessing {

template <class Derived, class Setting>
class BlitEffect : public VolumeRenderer<Setting> {
public:
    // Made by Init from the class's shader; null when the shader is missing.
    engine::Material* m_BlitMaterial = nullptr;

    const QKRendererMenu* menu() const override {
        static const QKRendererMenu m(Derived::MENU, Derived::SHADER);
        return &m;
    }
    void Init() override {
        AbstractVolumeRenderer::Init();
        m_BlitMaterial = this->CreateMaterial();
    }
    // Without material nothing is recorded, so the pass does not swap its targets.
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int) override {
        if (!m_BlitMaterial) return;
        cmd.BeginSample(Derived::PROFILER_TAG);
        const int pass = static_cast<Derived*>(this)->Prepare(*m_BlitMaterial, this->settings());
        cmd.Blit(source, target, m_BlitMaterial, pass);
        cmd.EndSample(Derived::PROFILER_TAG);
    }
};

// The running time of animated effects: grows by the frame time, drops to 0 where it would pass 100.
inline void AdvanceRunningTime(float& timeX) {
    const float next = timeX + engine::Time::deltaTime();
    timeX = next > 100 ? 0.0f : next;
}

// A stateless renderer whose whole behaviour is its Prepare.
#define QK_BLIT_EFFECT(Name, Menu, Shader)                           \
    class Name##Renderer : public BlitEffect<Name##Renderer, Name> { \
    public:                                                          \
        static constexpr const char* PROFILER_TAG = #Name;           \
        static constexpr const char* MENU = Menu;                    \
        static constexpr const char* SHADER = Shader;                \
        struct ShaderIDs;                                            \
        int Prepare(engine::Material& m, const Name& s);             \
    };

}  // namespace QKPostProcessing
