#pragma once
// The one file loader behind the Lua state: plain ".lua" files found through ordered search
// patterns, or every script read from one script pack (an index of name digests followed by the
// scripts' scrambled bytes).
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ROZazuvi {

// A script pack that cannot be opened (duplicate digest, index past the end of the file).
class ScriptPackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LuaFileUtils {
public:
    static constexpr const char* kPackFolder = "d9fcccaf1c92c2e4";
    static constexpr const char* kPackExtension = ".qka";
    using ScrambleKey = std::array<uint8_t, 5>;

    static LuaFileUtils& Instance();

    // The scramble key shared with the pack writer (from the key settings).
    void SetScrambleKey(const ScrambleKey& key) { XOR = key; }

    // Pack patterns ("<folder>/d9fcccaf1c92c2e4/?.lua") open the pack beside that folder; other
    // patterns join the search list. Throws ScriptPackError when a pack exists but cannot be opened.
    bool AddSearchPath(const std::string& pattern, bool front = false);
    // The state's own entry: refuses a path that is not absolute ("<path> is not a full path", as
    // std::invalid_argument) and adds the folder as "<folder>/?.lua".
    bool AddFullSearchPath(const std::string& fullPath, bool front = false);

    // "" for an empty name; nothing when no pattern gives an existing file.
    std::optional<std::string> FindFile(const std::string& fileName) const;
    // The script's bytes from the open pack, else from the file FindFile finds.
    std::optional<std::string> ReadFile(const std::string& fileName);
    std::string FindFileError(const std::string& fileName) const;

    bool PackOpen() const { return fileStream.is_open(); }
    const std::vector<std::string>& SearchPaths() const { return searchPaths; }
    // Closes the pack and forgets the patterns (a new Lua state starts from scratch).
    void Reset();

    // The index key of a script name: its MD5 digest as 16 upper-case hex pairs joined by "-".
    static std::string DigestKey(const std::string& name);
    // Applies (and undoes) the scramble of one script's bytes.
    static void Scramble(std::string& bytes, const ScrambleKey& key);
    // Writes a pack of (name with ".lua", plain bytes) entries; false with `error` on failure.
    static bool WritePack(const std::string& path,
                          const std::vector<std::pair<std::string, std::string>>& entries,
                          const ScrambleKey& key, std::string& error);

private:
    void InitFileStream(const std::string& packPath);

    std::vector<std::string> searchPaths;
    std::ifstream fileStream;
    std::map<std::string, std::pair<int32_t, int32_t>> fileInfo;
    int32_t fileOffset = 0;
    int64_t fileSize = 0;
    ScrambleKey XOR{};
};

}  // namespace ROZazuvi
