/*
 * Turns the updater's JSON texts into records and writes the package table back to text. The
 * parsers share a few small readers, which take null as an empty value and report a wrong type as
 * JsonFormatError, so callers have one error to handle for malformed input. The table keeps its
 * records in a vector for their order and a name index for lookup; adding, erasing and clearing
 * must change both together. What SerializePackageDic writes, ParsePackageDic reads back.
 */
#include "client/update/PackageInfo.h"

#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

namespace ROZazuvi {

namespace {

using nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Being noreturn, it lets the readers end in a call to it without a return value.
[[noreturn]] void bad(const std::string& what) {
    throw JsonFormatError(what);
}

std::string textOf(const json& v, const char* what) {
    if (v.is_null()) return {};
    if (!v.is_string()) bad(std::string(what) + " must be a text");
    return v.get<std::string>();
}

// Reads 5 and "5" as 5 and null as 0. It refuses -1, 1.5, "", "5x" and 4294967296, so a value too
// large for 32 bits is an error and is not cut down.
uint32_t numberOf(const json& v, const char* what) {
    if (v.is_null()) return 0;
    if (v.is_number_unsigned()) {
        auto n = v.get<uint64_t>();
        if (n <= std::numeric_limits<uint32_t>::max()) return static_cast<uint32_t>(n);
    } else if (v.is_number_integer() && v.get<int64_t>() >= 0) {
        auto n = v.get<int64_t>();
        if (n <= std::numeric_limits<uint32_t>::max()) return static_cast<uint32_t>(n);
    } else if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        uint32_t n = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), n);
        // The parse must stop exactly at the end of the text, otherwise "12ab" would pass as 12.
        if (!s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size()) return n;
    }
    bad(std::string(what) + " must be an unsigned 32-bit number");
}

// The members of an object in the order they were written.
ordered_json parseOrdered(std::string_view text, const char* what) {
    // With exceptions switched off, the library returns a discarded value for broken text, which
    // becomes a JsonFormatError below instead of the library's own exception type.
    ordered_json doc = ordered_json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) bad(std::string(what) + " is not valid JSON");
    return doc;
}

}  // namespace

// A missing key and a null both leave the field empty or 0, so callers cannot tell them apart.
ServerPackageInfo ServerPackageInfo::FromJson(const json& value) {
    if (!value.is_object()) bad("a server package entry must be an object");
    ServerPackageInfo info;
    if (auto it = value.find("version"); it != value.end()) info.version = textOf(*it, "\"version\"");
    if (auto it = value.find("size"); it != value.end()) info.size = numberOf(*it, "\"size\"");
    if (auto it = value.find("crc"); it != value.end()) info.crc = numberOf(*it, "\"crc\"");
    return info;
}

std::map<std::string, std::vector<std::string>> ParseFileList(std::string_view text) {
    const ordered_json doc = parseOrdered(text, "fls");
    if (!doc.is_object()) bad("fls must be an object");
    std::map<std::string, std::vector<std::string>> out;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it->is_array()) bad("fls: the files of " + it.key() + " must be an array");
        // The map sorts the packages by name; the paths of one package keep the order of the text.
        auto& paths = out[it.key()];
        for (const auto& p : *it) paths.push_back(textOf(p, "a path of fls"));
    }
    return out;
}

LocalVersionInfo LocalVersionInfo::Parse(std::string_view text) {
    ordered_json doc = parseOrdered(text, "the version asset");
    if (!doc.is_object()) bad("the version asset must be an object");
    LocalVersionInfo info;
    if (auto it = doc.find("appVersion"); it != doc.end()) info.appVersion = textOf(*it, "\"appVersion\"");
    if (auto it = doc.find("platform"); it != doc.end()) info.platform = textOf(*it, "\"platform\"");
    // Null counts as absent and leaves the optional unset, while {} gives a list that is present
    // but empty.
    if (auto it = doc.find("resVersions"); it != doc.end() && !it->is_null()) {
        if (!it->is_object()) bad("\"resVersions\" must be an object");
        auto& list = info.resVersions.emplace();
        for (auto& [name, version] : it->items())
            list.emplace_back(name, textOf(version, "a package version"));
    }
    return info;
}

// The pointer leads into the vector: adding a new name or erasing one can leave it dangling, so
// look the record up again after such a change.
PackageInfo* PackageDic::find(const std::string& name) {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

const PackageInfo* PackageDic::find(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

PackageInfo& PackageDic::set(const std::string& name, PackageInfo info) {
    if (auto* existing = find(name)) return *existing = std::move(info);
    // The index takes the size before the append, which is the position the new entry gets: in a
    // table of two, the third record is stored under 2. The returned reference lasts only until
    // the vector next grows or loses an entry.
    index_.emplace(name, entries_.size());
    entries_.emplace_back(name, std::move(info));
    return entries_.back().second;
}

bool PackageDic::erase(const std::string& name) {
    auto it = index_.find(name);
    if (it == index_.end()) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    // Erasing moves the later entries down by one, so their stored positions are stale. With A, B,
    // C and A erased, B goes from 1 to 0 and C from 2 to 1; the index is built anew, at a cost
    // linear in the table's size.
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    return true;
}

void PackageDic::clear() {
    entries_.clear();
    index_.clear();
}

std::string SerializePackageDic(const PackageDic& table) {
    ordered_json doc = ordered_json::object();
    for (auto& [name, info] : table) {
        ordered_json record = ordered_json::object();
        record["Name"] = info.Name;
        if (info.LocalVersion) {
            const Version& v = *info.LocalVersion;
            // Each inner list is a text followed by a value, which makes the library build an
            // object here and not an array.
            record["LocalVersion"] = {
                {"Major", v.Major}, {"Minor", v.Minor}, {"Build", v.Build}, {"Res", v.Res}};
        } else {
            // The key is written even without a version, and the reader takes this null as an
            // absent version again.
            record["LocalVersion"] = nullptr;
        }
        record["IsLocal"] = info.IsLocal;
        doc[name] = std::move(record);
    }
    // Names come from servers: bytes that are not UTF-8 are replaced rather than failing the save.
    return doc.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<PackageDic> ParsePackageDic(std::string_view text) {
    ordered_json doc = parseOrdered(text, "version.json");
    // Null gives no table at all, whereas {} gives an empty one; callers must check the optional
    // before using it.
    if (doc.is_null()) return std::nullopt;
    if (!doc.is_object()) bad("version.json must be an object of package records");
    PackageDic table;
    for (auto& [name, value] : doc.items()) {
        if (!value.is_object()) bad("the record of \"" + name + "\" must be an object");
        PackageInfo info;
        if (auto it = value.find("Name"); it != value.end()) info.Name = textOf(*it, "\"Name\"");
        if (auto it = value.find("LocalVersion"); it != value.end() && !it->is_null()) {
            if (!it->is_object()) bad("\"LocalVersion\" of \"" + name + "\" must be an object");
            auto part = [&](const char* key) {
                auto p = it->find(key);
                // A part that is missing counts as 0: {"Major":2,"Build":5} becomes major 2, minor
                // 0, build 5, res 0.
                return p == it->end() ? 0u : numberOf(*p, key);
            };
            info.LocalVersion =
                std::make_shared<const Version>(part("Major"), part("Minor"), part("Build"), part("Res"));
        }
        if (auto it = value.find("IsLocal"); it != value.end() && !it->is_null()) {
            if (!it->is_boolean()) bad("\"IsLocal\" of \"" + name + "\" must be true or false");
            info.IsLocal = it->get<bool>();
        }
        // The record is filed under its JSON key, whatever its "Name" says. Server version, size,
        // checksum and patches are not in the text and stay at their defaults.
        table.set(name, std::move(info));
    }
    return table;
}

}  // namespace ROZazuvi
