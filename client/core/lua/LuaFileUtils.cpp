/*
 * Supplies script bytes by name from one of two sources, and the pack stream decides which: while
 * it is open ReadFile looks in the pack index alone, otherwise it goes through the search
 * patterns. AddSearchPath picks the route from the pattern's ending, and InitFileStream checks the
 * whole index before it keeps the stream. WritePack produces the same layout: a four-byte count,
 * 24 bytes for each script, then the scrambled data. Packed scripts come out readable only if
 * SetScrambleKey was given the key the pack was written with.
 */
#include "client/core/lua/LuaFileUtils.h"

#include <fmt/format.h>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "engine/device/FileIO.h"
#include "engine/lua/LuaState.h"

namespace ROZazuvi {

namespace fs = std::filesystem;

namespace {
const std::string kPackPatternTail = std::string("/") + LuaFileUtils::kPackFolder + "/?.lua";

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Reads the lowest byte first, whatever the machine's byte order. Each char passes through uint8_t
// because a signed char of 0x80 or more would otherwise spread its sign over the higher bytes.
int32_t readInt32(const char* p) {
    uint32_t v = static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8 |
                 static_cast<uint8_t>(p[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24;
    return static_cast<int32_t>(v);
}

// Mirror of readInt32: 300 is written as the bytes 2C 01 00 00.
void writeInt32(std::string& out, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

std::string digestText(const uint8_t* d) {
    std::string out;
    // Sixteen bytes give 32 hex digits and 15 dashes, 47 characters in all.
    out.reserve(47);
    for (int i = 0; i < 16; ++i) {
        if (i) out += '-';
        out += fmt::format("{:02X}", d[i]);
    }
    return out;
}

std::string withLuaExtension(const std::string& name) {
    return endsWith(name, ".lua") ? name : name + ".lua";
}
}  // namespace

LuaFileUtils& LuaFileUtils::Instance() {
    static LuaFileUtils instance;
    return instance;
}

// Hashes the name exactly as given, so letter case and separators matter and the caller must have
// added ".lua" already.
std::string LuaFileUtils::DigestKey(const std::string& name) {
    uint8_t digest[16];
    Utility::CalcMD5(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(name.data()), name.size()),
                     std::span<uint8_t>(digest, 16));
    return digestText(digest);
}

// The key position restarts at each script's first byte, so a script can be restored without
// knowing its place in the pack. With the five-byte key, byte 7 is combined with key[2]; a second
// pass gives the first bytes back.
void LuaFileUtils::Scramble(std::string& bytes, const ScrambleKey& key) {
    for (size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<char>(bytes[j] ^ key[j % key.size()]);
}

bool LuaFileUtils::AddFullSearchPath(const std::string& fullPath, bool front) {
    if (!fs::path(fullPath).is_absolute()) throw std::invalid_argument(fullPath + " is not a full path");
    // Trailing slashes go first, so "/data/Lua/" and "/data/Lua" give the same pattern and the
    // duplicate test in AddSearchPath can match them.
    std::string folder = fullPath;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return AddSearchPath(folder + "/?.lua", front);
}

bool LuaFileUtils::AddSearchPath(const std::string& pattern, bool front) {
    if (endsWith(pattern, kPackPatternTail)) {
        // A folder of loose enciphered scripts left from an older layout is never used again.
        std::error_code ec;
        fs::path stale = fs::path(Utility::GameDataPath()) / kPackFolder;
        if (fs::is_directory(stale, ec)) fs::remove_all(stale, ec);
        // Cuts the six characters of "/?.lua" and adds the extension, so the pack lies beside the
        // folder that the pattern names, not inside it.
        std::string pack = pattern.substr(0, pattern.size() - 6) + kPackExtension;
        // A missing pack is no error: the result then tells whether an earlier pack is still open.
        if (!fs::is_regular_file(pack, ec)) return PackOpen();
        // InitFileStream does nothing while a pack is open, so a pack meant for the front needs
        // the current one closed first. Without front the earlier pack stays in use and the result
        // is still true.
        if (front && PackOpen()) {
            fileStream.close();
            fileInfo.clear();
        }
        InitFileStream(pack);
        return PackOpen();
    }
    // A known pattern keeps its old position, even when front is asked for.
    if (std::find(searchPaths.begin(), searchPaths.end(), pattern) != searchPaths.end()) return false;
    if (front)
        searchPaths.insert(searchPaths.begin(), pattern);
    else
        searchPaths.push_back(pattern);
    return true;
}

void LuaFileUtils::InitFileStream(const std::string& packPath) {
    std::error_code ec;
    if (PackOpen() || !fs::is_regular_file(packPath, ec)) return;
    fileInfo.clear();
    std::ifstream in(packPath, std::ios::binary);
    if (!in) throw ScriptPackError("cannot open script pack " + packPath);
    fileSize = static_cast<int64_t>(fs::file_size(packPath, ec));
    char head[4];
    if (!in.read(head, 4)) throw ScriptPackError("script pack " + packPath + " has no index");
    int32_t n = readInt32(head);
    // The count is checked before the loop relies on it. The sum is done in 64 bits so that a huge
    // count cannot wrap round and pass.
    if (n < 0 || 4 + 24 * static_cast<int64_t>(n) > fileSize)
        throw ScriptPackError(fmt::format("script pack {} has a broken index ({} entries)", packPath, n));
    // Offsets in the index count from the end of the index: with two entries the data starts at
    // byte 52, and an entry with offset 10 and length 5 needs a file of at least 67 bytes.
    fileOffset = 4 + 24 * n;
    std::map<std::string, std::pair<int32_t, int32_t>> index;
    for (int32_t i = 0; i < n; ++i) {
        char entry[24];
        in.read(entry, 24);
        std::string key = digestText(reinterpret_cast<const uint8_t*>(entry));
        int32_t offset = readInt32(entry + 16), length = readInt32(entry + 20);
        if (offset < 0 || length < 0 || fileOffset + static_cast<int64_t>(offset) + length > fileSize)
            throw ScriptPackError(
                fmt::format("script pack {}: entry {} runs past the end of the file", packPath, i));
        if (!index.emplace(key, std::make_pair(offset, length)).second)
            throw ScriptPackError(fmt::format("script pack {}: duplicate entry {}", packPath, key));
    }
    // The members take over the index and the stream only after every entry has passed, so a throw
    // above leaves no pack open and no half-filled index.
    fileInfo = std::move(index);
    fileStream = std::move(in);
}

std::optional<std::string> LuaFileUtils::FindFile(const std::string& fileName) const {
    return engine::lua::ScriptLoader::FindIn(searchPaths, fileName);
}

std::optional<std::string> LuaFileUtils::ReadFile(const std::string& fileName) {
    if (PackOpen()) {
        auto it = fileInfo.find(DigestKey(withLuaExtension(fileName)));
        if (it == fileInfo.end()) return std::nullopt;  // the binding layer reports the missing script
        std::string bytes(static_cast<size_t>(it->second.second), '\0');
        // A failed read leaves error flags on the shared stream, and seekg would fail while they
        // are set.
        fileStream.clear();
        fileStream.seekg(fileOffset + static_cast<int64_t>(it->second.first));
        if (!fileStream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            DIDid::Error("script pack read failed for " + fileName);
            return std::nullopt;
        }
        Scramble(bytes, XOR);
        return bytes;
    }
    auto path = FindFile(fileName);
    std::error_code ec;
    // FindFile gives an empty path for an empty name, which is treated as not found like a missing
    // file.
    if (!path || path->empty() || !fs::is_regular_file(*path, ec)) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string LuaFileUtils::FindFileError(const std::string& fileName) const {
    return engine::lua::ScriptLoader::DescribeSearch(searchPaths, fileName);
}

// The scramble key is left alone, so a key set before a new Lua state is created still applies to
// the pack opened afterwards.
void LuaFileUtils::Reset() {
    if (fileStream.is_open()) fileStream.close();
    fileStream = std::ifstream();
    fileInfo.clear();
    searchPaths.clear();
    fileOffset = 0;
    fileSize = 0;
}

bool LuaFileUtils::WritePack(const std::string& path,
                             const std::vector<std::pair<std::string, std::string>>& entries,
                             const ScrambleKey& key, std::string& error) {
    std::string index, data;
    writeInt32(index, static_cast<int32_t>(entries.size()));
    std::map<std::string, std::string> seen;
    for (const auto& [name, bytes] : entries) {
        std::string full = withLuaExtension(name);
        uint8_t digest[16];
        // The index stores the 16 raw digest bytes; the text form made below serves only to spot
        // duplicates. "Game" and "Game.lua" count as the same script, since both are hashed as
        // "Game.lua".
        Utility::CalcMD5(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(full.data()), full.size()),
                         std::span<uint8_t>(digest, 16));
        if (!seen.emplace(digestText(digest), full).second) {
            error = "two scripts named " + full;
            return false;
        }
        index.append(reinterpret_cast<const char*>(digest), 16);
        // The offset is taken before this script's bytes are appended: after a first script of 10
        // bytes, the second one gets offset 10.
        writeInt32(index, static_cast<int32_t>(data.size()));
        writeInt32(index, static_cast<int32_t>(bytes.size()));
        std::string scrambled = bytes;
        Scramble(scrambled, key);
        data += scrambled;
    }
    std::error_code ec;
    // The error code is not looked at here; the write that follows decides the result.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (!engine::tryWriteFileAtomically(path, index + data, error)) return false;
    return true;
}

}  // namespace ROZazuvi
