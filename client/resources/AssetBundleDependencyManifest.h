#pragma once
// The bundles of a build and each one's direct dependencies, read from "RsDeps.bytes":
//   int32 magic 0x52534450 ("PDSR" on disk), int32 version 1, label text (ignored), int32 N >= 0,
//   N bundle names, then per bundle: int32 C (0..N) and C int32 indices (0..N-1) into the names.
// Integers little-endian; texts a varint byte length and UTF-8. Names are normalised ("\" to "/",
// lower case) when read and when looked up. Built once, never changed.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/Stream.h"

namespace ROZazuvi {

class AssetBundleDependencyManifest {
public:
    static constexpr int32_t Magic = 0x52534450;
    static constexpr int32_t CurrentVersion = 1;

    // Reads a manifest from the stream's position and closes the stream, whether it succeeded or not.
    // Format errors throw engine::InvalidDataException with the reason; a file that ends early throws
    // engine::EndOfStreamException. Nothing partial is ever returned.
    static std::shared_ptr<const AssetBundleDependencyManifest> Load(engine::Stream& stream);
    static std::shared_ptr<const AssetBundleDependencyManifest> LoadPlainBytes(
        std::span<const uint8_t> bytes);

    // The direct dependencies of a bundle (the stored list itself); empty for an empty or unknown name.
    const std::vector<std::string>& GetAllDependencies(const std::string& bundleName) const;
    static std::string NormalizeBundleName(const std::string& name);

    // The file form of a manifest (for the packer and tests): names in order, dependencies as indices.
    static std::vector<uint8_t> Write(const std::vector<std::string>& names,
                                      const std::vector<std::vector<int32_t>>& dependencies,
                                      const std::string& label = {});

    std::size_t size() const { return mBundleNames.size(); }
    const std::vector<std::string>& bundleNames() const { return mBundleNames; }
    const std::vector<int32_t>& dependencyIndices(std::size_t index) const {
        return *mDirectDependencyIndices[index];
    }

private:
    std::vector<std::string> mBundleNames;
    std::unordered_map<std::string, int32_t> mBundleNameToIndex;
    std::vector<std::shared_ptr<const std::vector<int32_t>>> mDirectDependencyIndices;
    std::vector<std::shared_ptr<const std::vector<std::string>>> mDirectDependencyNames;
};

}  // namespace ROZazuvi
