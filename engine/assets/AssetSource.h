#pragma once
// Writing bundles: the compact binary forms of the asset kinds (engine/assets/FORMAT.md) made from
// source files a person writes, and the container around them. Used by the packer and by tests.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"

namespace engine {

struct SpriteSource {
    std::string name;
    Rect rect;
    Vector2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
};

struct BundleEntrySource {
    std::string name;
    AssetKind kind;
    std::vector<uint8_t> data;  // the kind's binary form
};

class AssetSource {
public:
    // The kinds' binary forms. The JSON forms are those of FORMAT.md; malformed descriptions throw
    // std::invalid_argument naming what is wrong.
    static std::vector<uint8_t> EncodeTexture(std::span<const uint8_t> png, int mipCount,
                                              const std::vector<SpriteSource>& sprites);
    static std::vector<uint8_t> EncodeShader(const std::string& name,
                                             const std::vector<std::string>& properties);
    // {"variants": [{"shader": name, "keywords": [texts]}]}
    static std::vector<uint8_t> EncodeShaderVariants(const nlohmann::json& description);
    static std::vector<uint8_t> EncodeMaterial(const nlohmann::json& description);
    static std::vector<uint8_t> EncodePrefab(const nlohmann::json& description);
    static std::vector<uint8_t> EncodeScene(const nlohmann::json& description);

    // One source file as an entry, by its extension: ".png" a texture (with the optional sidecar
    // "<file>.json" given as `settings`), ".prefab", ".mat", ".shader", ".shadervariants" and ".scene"
    // JSON descriptions,
    // anything else bytes as they are. `name` is the asset's name in the bundle.
    static BundleEntrySource Compile(const std::string& name, std::span<const uint8_t> bytes,
                                     const nlohmann::json& settings = nullptr);

    // A complete bundle file; withHeader false leaves out the 29-byte header, as shipped files are
    // stored. Scene entries and other entries cannot be mixed (std::invalid_argument).
    static std::vector<uint8_t> WriteBundle(const std::string& bundleName,
                                            const std::vector<BundleEntrySource>& entries,
                                            bool withHeader = true);
};

}  // namespace engine
