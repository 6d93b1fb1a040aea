#pragma once
// A small persistent store of texts by key, kept in one XML file below the game-data folder
// ("Data/Infos/GmStIf.xml" for the game's own settings). Changes stay in memory until Save.
//
//   LocalSettings config("Data/Infos/GmStIf.xml");
//   config.Modify("volume", "3");
//   config.Save([] { /* written */ });
//
// A file that is not well-formed, or holds an entry Save would refuse, is kept beside the new one
// as "<file>.bad" (logged). Paths that
// leave the game-data folder (absolute ones, "..") are refused: such settings never touch a file.
// Main thread only; saves run as routines on the application root.
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ROZazuvi {

class LocalSettings {
public:
    explicit LocalSettings(std::string path);

    // The value; none when the key is absent or its value is.
    std::optional<std::string> Get(const std::string& key) const;
    // Sets the entry (added at the end when new).
    void Modify(const std::string& key, std::optional<std::string> value);
    void Remove(const std::string& key);
    // Writes every entry as it is now: the folder at once, the file on the next frame, then the
    // callback. A key that cannot be an element name, or a value with "<", ">" or a control
    // character, throws std::invalid_argument and writes nothing.
    void Save(std::function<void()> completeCallback = {});

    std::size_t Count() const { return _cache.size(); }
    // False for a refused path.
    bool IsValid() const { return !mRefused; }

private:
    std::string GetSavePath() const;
    void setAside(const std::string& file);

    std::string _filePath;
    std::string _resPath;
    // Entries in the order they were added, with an index by key.
    std::vector<std::pair<std::string, std::optional<std::string>>> _cache;
    std::unordered_map<std::string, std::size_t> mIndex;
    bool mRefused = false;
};

}  // namespace ROZazuvi
