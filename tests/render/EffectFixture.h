#pragma once
// What the single-blit effect tests share: a global volume whose profile the test fills, a shader
// for every registered renderer class, recording one renderer against the blended stack, and
// running what it recorded on pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/device/Screen.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderKernels.h"
#include "engine/render/Volume.h"
#include "render/postprocessing/VolumeFramework.h"

namespace QKPostProcessing::testing_support {

class EffectFixture : public ::testing::Test {
public:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    std::vector<std::unique_ptr<engine::Shader>> shaders;
    std::shared_ptr<engine::VolumeProfile> profile = std::make_shared<engine::VolumeProfile>();

    void SetUp() override {
        for (const std::string& n : RendererRegistry::names()) {
            auto r = (*RendererRegistry::Find(n))();
            if (r->menu() && !engine::Shader::Find(r->menu()->shader))
                shaders.push_back(std::make_unique<engine::Shader>(r->menu()->shader));
        }
        auto* v = engine::GameObject::Create("Global Volume")->AddComponent<engine::Volume>();
        v->profile = profile;
        engine::Screen::setResolution(1920, 1080);
    }
    void TearDown() override { engine::RenderTexturePool::Clear(); }

    // A fresh enabled component of type T, alone in the profile.
    template <class T>
    T* on() {
        profile->components.clear();
        T* s = profile->Add<T>();
        s->enableEffect.Override(true);
        return s;
    }
    // The registered renderer of that class name, initialised.
    static std::unique_ptr<AbstractVolumeRenderer> make(const std::string& rendererName) {
        const RendererRegistry::Factory* f = RendererRegistry::Find(rendererName);
        if (!f) return nullptr;
        auto r = (*f)();
        r->Init();
        return r;
    }
    // One Render of `r` against the current profile.
    engine::CommandBuffer record(AbstractVolumeRenderer& r) {
        engine::VolumeManager::Update(~0);
        engine::CommandBuffer cmd;
        r.Render(cmd, &source, &target, 0);
        return cmd;
    }
    // The single blit a recording holds, or null.
    static const engine::CommandOp* blitOf(const engine::CommandBuffer& cmd) {
        const auto blits = cmd.opsOf(engine::CommandOp::Kind::Blit);
        return blits.size() == 1 ? blits[0] : nullptr;
    }

    // A picture with something in every channel: smooth ramps plus a hashed speckle.
    static void paint(engine::RenderTexture& rt) {
        ASSERT_TRUE(rt.Create());
        auto& px = rt.pixels();
        for (int y = 0; y < rt.height; ++y)
            for (int x = 0; x < rt.width; ++x) {
                float* p = &px[(static_cast<std::size_t>(y) * rt.width + x) * 4];
                const unsigned h =
                    (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u);
                p[0] = static_cast<float>(x) / static_cast<float>(rt.width);
                p[1] = static_cast<float>(y) / static_cast<float>(rt.height);
                p[2] = static_cast<float>(h % 251u) / 250.0f;
                p[3] = 1;
            }
    }
    // Records `r` once for the current profile and runs the recording from `from` into a fresh
    // picture: on the calling thread (first) and on the worker pool (second).
    std::pair<std::vector<float>, std::vector<float>> runTwice(AbstractVolumeRenderer& r,
                                                               engine::RenderTexture& from) {
        engine::VolumeManager::Update(~0);
        engine::RenderTexture to(from.width, from.height, 0);
        EXPECT_TRUE(to.Create());
        engine::CommandBuffer cmd;
        r.Render(cmd, &from, &to, 0);
        std::pair<std::vector<float>, std::vector<float>> out;
        for (unsigned threads : {1u, 0u}) {
            to.Fill({0, 0, 0, 0});
            engine::ScriptableRenderContext ctx;
            ctx.threads = threads;
            ctx.ExecuteCommandBuffer(cmd);
            (threads == 1 ? out.first : out.second) = to.pixels();
        }
        return out;
    }

    // The single-pass blit `r` records, run from `from` through the pass's pixel function alone, pixel
    // by pixel at the texel centres the executor uses: what a row form of the pass must equal.
    std::vector<float> runPixelForm(AbstractVolumeRenderer& r, engine::RenderTexture& from) {
        engine::VolumeManager::Update(~0);
        engine::RenderTexture to(from.width, from.height, 0);
        EXPECT_TRUE(to.Create());
        engine::CommandBuffer cmd;
        r.Render(cmd, &from, &to, 0);
        const engine::CommandOp* blit = blitOf(cmd);
        const auto* passes =
            blit && blit->material ? engine::ShaderKernels::Find(blit->material->shader) : nullptr;
        if (!passes || blit->pass >= static_cast<int>(passes->size())) {
            ADD_FAILURE() << "no single blit through a registered shader";
            return {};
        }
        engine::ScriptableRenderContext ctx;
        const engine::KernelInput input(*blit->material, ctx, engine::SampledImage::of(&from), to.width,
                                        to.height);
        const engine::PixelFunction pixel =
            (*passes)[static_cast<std::size_t>(std::max(blit->pass, 0))](input);
        std::vector<float> out(to.pixels().size());
        for (int y = 0; y < to.height; ++y)
            for (int x = 0; x < to.width; ++x) {
                const engine::Color c = pixel((static_cast<float>(x) + 0.5f) / static_cast<float>(to.width),
                                              (static_cast<float>(y) + 0.5f) / static_cast<float>(to.height));
                float* p = &out[(static_cast<std::size_t>(y) * to.width + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        return out;
    }

    engine::RenderTexture source{64, 32, 0}, target{64, 32, 0};
};

}  // namespace QKPostProcessing::testing_support
