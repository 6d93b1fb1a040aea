/*
 * Loads text tables from a data-folder file or, failing that, a built-in resource, and answers
 * lookups from them. LoadData gets the bytes and StringMapReader turns them into the dictionary.
 * Constructing the manager runs Init, so the global table is loaded before the static lookups
 * reach its slot through Instance().
 */
#include "client/core/data/StringMap.h"

#include "client/core/data/StringMapReader.h"
#include "client/core/helpers/FileUtils.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "engine/device/Application.h"
#include "engine/render/BuiltinResources.h"

namespace ROZazuvi {

namespace Strings = RAZoro::Orbit::Tools::Strings;

bool StringMap::LoadData(const std::string& path, bool isResources) {
    mDictStrings.clear();
    const std::string file = Utility::GameDataPath() + "/" + path + FileUtils::TXTExt;
    std::optional<std::string> bytes;
    const bool fromFile = !isResources && !engine::Application::isEditor() && FileUtils::IsFilePath(file);
    if (fromFile) {
        try {
            // An empty file still sets `bytes`, to an empty text, so it counts as loaded and
            // yields an empty map; only a null read or an exception leaves `bytes` unset for the
            // fallback.
            if (auto read = FileUtils::ReadBytes(file)) bytes.emplace(read->begin(), read->end());
        } catch (const std::exception&) {
            // falls back to the built-in resource below
        }
    }
    if (!bytes) bytes = engine::BuiltinResources::LoadText(path);
    if (!bytes) {
        // Without a file the built-in resource is the only source: its absence is no error.
        if (fromFile) DIDid::Error("StringMap, LoadData Error, cannot load file : " + path);
        return false;
    }
    mDictStrings = StringMapReader(std::move(*bytes)).ReadStr2StrDict();
    return true;
}

std::string StringMap::GetString(const std::string& key) const {
    auto it = mDictStrings.find(key);
    return it == mDictStrings.end() ? std::string() : it->second;
}

StringMapManager::StringMapManager() {
    Init();
}

bool StringMapManager::Init() {
    auto& slot = mStringMaps[static_cast<int>(StringMapType::GlobalText)];
    const std::string path = std::string(CONFIG_PATH) + GLOBAL_TEXT;
    // A reload refills the same object, so holders of the shared pointer see the new texts.
    // LoadData clears first, so a failed reload leaves an empty map here, not a null slot.
    if (!slot)
        slot = LoadStringMap(path);
    else
        slot->LoadData(path);
    return true;
}

std::shared_ptr<StringMap> StringMapManager::LoadStringMap(const std::string& path) {
    auto map = std::make_shared<StringMap>();
    return map->LoadData(path) ? map : nullptr;
}

std::string StringMapManager::GetString(const std::string& key, StringMapType type) {
    auto map = Instance().GetStringMap(type);
    if (!map) {
        DIDid::Error("stringMap is null");
        return {};
    }
    return map->GetString(key);
}

std::string StringMapManager::GetTextString(const std::string& key, std::span<const FormatArg> arguments) {
    std::string value = GetString(key);
    // Covers an absent key and an absent map too, since GetString gives the empty text for both.
    if (value.empty()) return value;
    try {
        return Strings::Format(value, arguments);
    } catch (const Strings::FormatException& e) {
        DIDid::Error("StringMapManager, GetTextString Error, key: " + key + ", " + e.what());
        return value;
    }
}

std::shared_ptr<StringMap> StringMapManager::GetStringMap(StringMapType type) const {
    int t = static_cast<int>(type);
    // Count is the array size, not a slot: with one map, 0 passes and 1 is refused.
    if (t < 0 || t >= static_cast<int>(StringMapType::Count)) {
        DIDid::Error("StringMapManager, GetStringMap Error, type is invalid.");
        return nullptr;
    }
    return mStringMaps[t];
}

void StringMapManager::Clear() {
    if (auto& map = mStringMaps[static_cast<int>(StringMapType::GlobalText)]) map->Clear();
}

}  // namespace ROZazuvi
