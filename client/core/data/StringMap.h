#pragma once
// String maps: "key=value" text files read into a dictionary, and the manager of the maps the
// framework itself uses (the global text table "Config/GlobalText").
//
//   StringMapManager::Instance().Init();                   // game launch: (re)loads GlobalText
//   StringMapManager::GetString("UPDATE_LOADING_TIPS");
//   StringMapManager::GetTextString("UPDATE_DOWNLOADING_TIPS", done, total);   // "{0}/{1}" texts
//   auto cri = StringMapManager::LoadStringMap("Config/CRIConfig");            // other maps by path
//
// A map is read from the game-data folder's "<path>.txt", else from the built-in text resource
// "<path>". Main thread only.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "client/core/helpers/Singleton.h"
#include "utility/strings/Format.h"

namespace ROZazuvi {

enum class StringMapType : int { GlobalText = 0, Count = 1 };

class StringMap {
public:
    // Empties the map, then reads it; false (logged) when neither the file nor the built-in
    // resource can be read. `isResources` reads the built-in resource only.
    bool LoadData(const std::string& path, bool isResources = false);
    // The value, or the empty text when the key is absent.
    std::string GetString(const std::string& key) const;
    int Count() const { return static_cast<int>(mDictStrings.size()); }
    void Clear() { mDictStrings.clear(); }

private:
    std::unordered_map<std::string, std::string> mDictStrings;
};

class StringMapManager : public Singleton<StringMapManager> {
public:
    using FormatArg = RAZoro::Orbit::Tools::Strings::FormatArg;

    static constexpr const char* CONFIG_PATH = "Config/";
    static constexpr const char* GLOBAL_TEXT = "GlobalText";

    // Creates the slots and loads the global text table.
    StringMapManager();

    // Loads the global text table, or reloads it when it is there; true.
    bool Init();

    // A new map read from the path; null when it cannot be read.
    static std::shared_ptr<StringMap> LoadStringMap(const std::string& path);
    // The key's value in the map of that type; the empty text (and "stringMap is null" logged)
    // when the map is absent.
    static std::string GetString(const std::string& key, StringMapType type = StringMapType::GlobalText);
    // The global text of the key composite-formatted with the arguments; an empty value comes back
    // as it is, and a value that is not a valid composite format is logged and comes back unformatted.
    static std::string GetTextString(const std::string& key, std::span<const FormatArg> arguments);
    template <class... A>
    requires(sizeof...(A) != 1 ||
             (!std::is_convertible_v<A, std::span<const FormatArg>> && ...)) static std::string
        GetTextString(const std::string& key, const A&... arguments) {
        if constexpr (sizeof...(A) == 0) {
            return GetTextString(key, std::span<const FormatArg>{});
        } else {
            const FormatArg list[] = {FormatArg(arguments)...};
            return GetTextString(key, std::span<const FormatArg>(list));
        }
    }

    // The map in the slot; null (logged) for a type out of range.
    std::shared_ptr<StringMap> GetStringMap(StringMapType type) const;
    // Empties the global text table.
    void Clear();

private:
    std::array<std::shared_ptr<StringMap>, static_cast<int>(StringMapType::Count)> mStringMaps{};
};

}  // namespace ROZazuvi
