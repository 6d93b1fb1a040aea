#pragma once
// The package records of the updater and the texts that carry package versions: the saved package
// table "version.json", the built-in version asset "vs" and the server's package list values.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/update/Version.h"

namespace ROZazuvi {

// A text or value that is not what it should be.
class JsonFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One step of a patch chain.
struct PatchInfo {
    std::string name;     // "{package}/{from version}/{file}" below the platform folder
    std::string version;  // the version reached after applying it
    uint32_t size = 0;
    uint32_t crc = 0;
};

// One package's record. Only Name, LocalVersion and IsLocal are saved.
class PackageInfo {
public:
    std::string Name;
    std::shared_ptr<const Version> LocalVersion;  // absent after reading a record without one
    bool IsLocal = false;
    std::shared_ptr<const Version> ServerVersion;
    uint32_t Size = 0;
    uint32_t Crc = 0;
    std::optional<std::vector<PatchInfo>> Patches;  // absent: fetched as one full archive
};

// A value of the server's package list.
class ServerPackageInfo {
public:
    std::string version;
    uint32_t size = 0;
    uint32_t crc = 0;
    // Numbers may come as JSON numbers or as digit texts. Throws JsonFormatError.
    static ServerPackageInfo FromJson(const nlohmann::json& value);
};

// The built-in version asset "vs".
class LocalVersionInfo {
public:
    std::string appVersion;
    std::string platform;
    // Package name to version text, in the asset's order; absent when the asset has none.
    std::optional<std::vector<std::pair<std::string, std::string>>> resVersions;
    // Throws JsonFormatError for a text that is not such an object.
    static LocalVersionInfo Parse(std::string_view text);
};

// The built-in file list "fls": package name -> relative paths of its files. Throws JsonFormatError
// for a text that is not such an object.
std::map<std::string, std::vector<std::string>> ParseFileList(std::string_view text);

// The package table: records by name, enumerated in insertion order.
class PackageDic {
public:
    using Entry = std::pair<std::string, PackageInfo>;

    PackageInfo* find(const std::string& name);
    const PackageInfo* find(const std::string& name) const;
    bool contains(const std::string& name) const { return index_.count(name) > 0; }
    // Adds at the end, or replaces the record in its place.
    PackageInfo& set(const std::string& name, PackageInfo info);
    bool erase(const std::string& name);
    void clear();
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

// The text of "version.json": compact UTF-8, one object in table order whose values have exactly
// the keys "Name", "LocalVersion" and "IsLocal".
std::string SerializePackageDic(const PackageDic& table);
// The table of a "version.json" text; nothing for the literal null. Missing keys leave their
// fields at the defaults, unknown keys are ignored. Throws JsonFormatError for anything else that
// is not such a table (an empty text included).
std::optional<PackageDic> ParsePackageDic(std::string_view text);

}  // namespace ROZazuvi
