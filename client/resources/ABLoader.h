#pragma once
// The loader behind the resource API: reads the asset list "RsVs" once, when it is made, and turns
// requests by asset name into requests to the bundle registry (ABManager). Main thread only.
//
// "RsVs" is UTF-8 text (a byte-order mark is skipped) in groups of three lines: the asset name, the
// bundle path below "RsFls/" without ".qka", and the enciphered flag (1: enciphered; read only when
// resources are enciphered).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/resources/IResLoader.h"

namespace ROZazuvi {

class ABLoader final : public IResLoader {
public:
    static constexpr const char* AssetListFile = "RsVs";
    static constexpr double ReleaseDelaySeconds = 1.0;  // of scaled game time

    struct ListOptions {
        bool resEnc = false;     // flags are read
        bool localized = false;  // the language cut and override apply
        std::string language;    // e.g. "CN"
    };
    struct Maps {
        std::unordered_map<std::string, std::string> mResRealPathDic;  // asset name -> bundle path
        std::unordered_map<std::string, bool> mResEncryptDic;          // bundle key -> enciphered
    };

    // Reads "RsVs" from the game data, else the content folder, with the build's switches. Throws when
    // the file is missing or unreadable, a group lacks a line, or a flag is not a number.
    ABLoader();
    // Reads the given lines (for tools and tests); the same failures.
    ABLoader(const std::vector<std::string>& lines, const ListOptions& options);
    ~ABLoader() override;

    static void ReadAssetList(const std::vector<std::string>& lines, const ListOptions& options, Maps& into);
    // The file the loader reads: game data if it exists there, else the content folder's copy.
    static std::string AssetListPath();

    bool IsEncrypt(const std::string& assetName) override;
    std::string GetResPath(const std::string& assetName) override;
    void LoadResource(const std::string& assetName, ObjectCallback callback, bool isAsync,
                      bool bBundle) override;
    void InstantiateRes(const std::string& assetName, InstanceCallback callback, bool isAsync,
                        bool bBundle) override;
    void ReleaseRes(const std::string& assetName, bool unloadUnusedAssets) override;
    void Dispose() override;

    const Maps& maps() const { return *mMaps; }

private:
    // Shared with the delayed releases, which may end after the loader is gone.
    std::shared_ptr<Maps> mMaps = std::make_shared<Maps>();
};

}  // namespace ROZazuvi
