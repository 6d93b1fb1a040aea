#include "client/core/data/LocalSettings.h"

#include <filesystem>
#include <system_error>

#include "client/core/app/PackageDef.h"
#include "client/core/app/RoutineHost.h"
#include "client/core/data/XMLUtils.h"
#include "client/core/helpers/FileUtils.h"
#include "client/core/helpers/Singleton.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "engine/core/Object.h"
#include "utility/strings/Text.h"

namespace ROZazuvi {

namespace {

void startSave(engine::Routine routine) {
    StartOnApplicationRoot(std::move(routine));
}

// A relative path that stays inside its root: not absolute, no drive, no "..", no NUL.
bool staysInside(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    if (path[0] == '/' || path[0] == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// Whether Save could write every entry back. One it would refuse (a "<" read from "&lt;", say)
// would make every later save throw, so such a file counts as malformed (logged).
bool writable(const XElement& root) {
    try {
        for (const XElement& child : root.Children()) (void)XElement(child.Tag(), child.Text());
        return true;
    } catch (...) {
        DIDid::Exception(std::current_exception());
        return false;
    }
}

}  // namespace

LocalSettings::LocalSettings(std::string path)
    : _filePath(std::move(path)), _resPath(PackageDef::DebugEnabled ? "Resources/" : "") {
    if (!staysInside(_filePath)) {
        mRefused = true;
        DIDid::Error("LocalSettings, refused settings file outside the game-data folder : " + _filePath);
        return;
    }
    const std::string file = GetSavePath();
    bool fromFile = false;
    auto text = XMLUtils::ReadXMLText(file, &fromFile);
    if (!text) return;  // unreadable: keep the file as it is and start empty
    auto root = XMLUtils::LoadXML(*text);
    if (root && !writable(*root)) root.reset();
    if (!root) {
        if (fromFile && !RAZoro::Orbit::Tools::Strings::TrimWhiteSpace(*text).empty()) {
            setAside(file);
            if (FileUtils::IsFilePath(file)) return;  // could not be moved: never write over it
        }
        Save();
        return;
    }
    for (const XElement& child : root->Children()) Modify(child.Tag(), child.Text());
}

void LocalSettings::setAside(const std::string& file) {
    namespace fs = std::filesystem;
    std::string aside = file + ".bad";
    std::error_code ec;
    for (int n = 1; fs::exists(aside, ec); ++n) aside = file + ".bad" + std::to_string(n);
    fs::rename(file, aside, ec);
    if (ec)
        DIDid::Error("LocalSettings, malformed settings file " + file +
                     " could not be kept aside: " + ec.message());
    else
        DIDid::Error("LocalSettings, malformed settings file " + file + " kept as " + aside);
}

std::optional<std::string> LocalSettings::Get(const std::string& key) const {
    auto it = mIndex.find(key);
    return it == mIndex.end() ? std::nullopt : _cache[it->second].second;
}

void LocalSettings::Modify(const std::string& key, std::optional<std::string> value) {
    auto [it, added] = mIndex.emplace(key, _cache.size());
    if (added)
        _cache.emplace_back(key, std::move(value));
    else
        _cache[it->second].second = std::move(value);
}

void LocalSettings::Remove(const std::string& key) {
    auto it = mIndex.find(key);
    if (it == mIndex.end()) return;
    std::size_t at = it->second;
    mIndex.erase(it);
    _cache.erase(_cache.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [k, index] : mIndex)
        if (index > at) --index;
}

void LocalSettings::Save(std::function<void()> completeCallback) {
    if (mRefused) {
        DIDid::Error("LocalSettings, Save refused for a settings file outside the game-data folder : " +
                     _filePath);
        return;
    }
    XElement root("root");
    for (const auto& [key, value] : _cache) root.Add(XElement(key, value));
    std::string text = _cache.empty() ? std::string() : root.ToString();
    startSave(XMLUtils::SaveXMLCor(GetSavePath(), std::move(text), std::move(completeCallback)));
}

std::string LocalSettings::GetSavePath() const {
    return Utility::GameDataPath() + _resPath + _filePath;
}

}  // namespace ROZazuvi
