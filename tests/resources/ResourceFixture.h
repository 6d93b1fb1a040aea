#pragma once
// A game-data folder as the launch finds it: the shader bundle (plain, as the resource API reads it),
// enciphered content bundles, the asset list "RsVs", the enciphered manifest "RsDeps.bytes" and the
// scene object "Global Volume" with its post-processing manager.
#include "BundleFixture.h"

#include "client/core/log/DIDid.h"
#include "engine/core/GameObject.h"
#include "render/postprocessing/QKPostProcessingManager.h"

namespace bundletest {

inline Asset source(const std::string& name, const std::string& body) {
    return {name, bytesOf(body)};
}

class ResourceFixture : public BundleFixture {
protected:
    std::string assetList;
    // The scene the set-up's objects go to (the engine's default one unless a fixture makes its own).
    virtual void firstScene() {}

    void SetUp() override {
        BundleFixture::SetUp();
        firstScene();
        engine::GameObject::Create("Global Volume")
            ->AddComponent<QKPostProcessing::QKPostProcessingManager>()
            ->setEnabled(false);
        // As the composition root installs it.
        ResourceManager::services().InstallPostProcessingShaderLookup = [](ResourceManager::ShaderLookup f) {
            QKPostProcessing::QKPostProcessingManager::GetShader = std::move(f);
        };
    }
    void TearDown() override {
        DIDid::ToggleLog(true);
        QKPostProcessing::QKPostProcessingManager::GetShader = {};
        BundleFixture::TearDown();
    }

    // A bundle listed in "RsVs" under each asset's file name (and `extraNames`).
    void listed(const std::string& path, const std::vector<Asset>& assets, bool encipher = true,
                const std::vector<std::string>& extraNames = {}) {
        bundle(path, assets, encipher);
        std::vector<std::string> names = extraNames;
        for (const auto& a : assets) names.push_back(fs::path(a.name).filename().string());
        for (const auto& n : names) assetList += n + "\n" + path + "\n" + (encipher ? "1" : "0") + "\n";
    }
    void shaderBundle(int variants) {
        std::string list;
        for (int i = 0; i < variants; ++i)
            list += std::string(i ? "," : "") + R"({"shader": "Hidden/Bloom", "keywords": ["K)" +
                    std::to_string(i) + R"("]})";
        std::vector<Asset> assets = {
            source("shader/postprocessing/bloom.shader", R"({"name": "Hidden/Bloom"})"),
            source("shader/fgui/image.shader", R"({"name": "FGUI/Image"})"),
            source("universal/shaders/unlit/unlit.shader", R"({"name": "Universal/Unlit"})"),
            source("shader/lit/lit.shader", R"({"name": "Lit"})"),
        };
        if (variants > 0)
            assets.push_back(
                source("razoro-shadervariants-new.shadervariants", R"({"variants": [)" + list + "]}"));
        bundle("shader/shader", assets, false);
    }
    void uiModel() {
        listed(
            "fgui/uimodel",
            {source("fgui/UIModel_fui.bytes",
                    R"({"id": "m0d3", "name": "UIModel", "items": [{"id": "p1", "name": "ModelPanel"}]})")},
            true, {"UIModel"});
    }
    // Writes "RsVs" and the enciphered "RsDeps.bytes" from what was declared.
    void writeLists() {
        fishtest::writeFile(Utility::GameDataPath() + "RsVs", assetList);
        auto bytes =
            AssetBundleDependencyManifest::Write(names, std::vector<std::vector<int32_t>>(names.size()));
        const std::string file = Utility::GameDataPath() + "RsDeps.bytes";
        fishtest::writeFile(file, std::string(bytes.begin(), bytes.end()));
        EncryptTool::EncryptFileByAES(file, EncryptTool::K1());
    }
    // Init as the launch runs it; true when its task completed without failure.
    bool init() {
        writeLists();
        ResourceManager::SetLoader(nullptr);
        auto task = ResourceManager::Instance().Init();
        if (auto e = task.exception()) {
            failure = engine::describeException(e);
            return false;
        }
        return task.isCompleted();
    }
    std::string failure;
};

}  // namespace bundletest
