#pragma once
// The version record of the older client layout: one small XML file per package with its
// application version, resource version, download address and digest. This client only reads such
// files, once, to carry their resource versions into its own package table.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/data/XMLUtils.h"

namespace ROZazuvi {

// A dotted version number of any length: 1.2.3 is {1, 2, 3}.
class VersionCode {
public:
    // Four components, all 0.
    VersionCode();
    explicit VersionCode(std::string_view text) { SetVersionCode(text); }

    // Replaces the components with the pieces of `text` split at "."; reading stops at the first
    // piece that is not a decimal int32 (logged), keeping those before it.
    void SetVersionCode(std::string_view text);
    // No components, or all of them 0.
    bool IsEmpty() const;
    void Clear();
    std::string ToString() const;
    // The text with the last component one higher / one lower.
    std::string GetNewVersion() const;
    std::string GetLastVersion() const;
    // 1, 0 or -1; of two codes where one is a prefix of the other, the longer is greater.
    int32_t CompareTo(const VersionCode& other) const;
    // Every component but the last.
    std::string GetIOSVersion() const;
    // 100^n + c1*100^(n-1) + ... + cn, wrapping in 32 bits.
    int32_t GetAndroidVersionCode() const;
    static std::string GetIOSVersion(std::string_view appVersion);
    static int32_t GetAndroidVersionCode(std::string_view appVersion);
    // The greatest of `defVersion` and the versions that name the sub-folders of `exportPath`
    // (a folder name is read up to its first "_"). Errors are logged and give the best so far.
    static VersionCode GetCurVersionCode(const std::string& exportPath, std::string_view defVersion);

    std::vector<int32_t> mVerCodes;

private:
    std::string joined(std::size_t count, int32_t lastDelta) const;
};

// One record of the older layout.
class VersionData {
public:
    VersionData() = default;
    explicit VersionData(std::string_view xml) { SetByXml(xml); }

    VersionCode AppVersion;
    VersionCode ResVersion;
    std::optional<std::string> Url;
    std::optional<std::string> Md5;
    // The text last bound or built; ToString returns it while it is not empty.
    std::string mXml;

    std::string AppVersionStr() const { return AppVersion.ToString(); }
    void AppVersionStr(std::string_view text) { AppVersion.SetVersionCode(text); }
    std::string ResVersionStr() const { return ResVersion.ToString(); }
    void ResVersionStr(std::string_view text) { ResVersion.SetVersionCode(text); }

    // Sets the properties that the root's children name; others keep their values. The same text as
    // last time does nothing; text that is not XML binds nothing (logged).
    void SetByXml(std::string_view xml);
    void Save(const std::string& path);
    void Save(const std::string& path, std::function<void()> onCompleted);
    bool IsEmpty() const;
    void Clear();
    std::string ToString();

    static std::vector<XmlProperty<VersionData>> XmlProperties();
};

}  // namespace ROZazuvi
