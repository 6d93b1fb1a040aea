#pragma once
// The client's one way to the device's file system: path roots, folder and extension constants,
// existence tests, listing, copying, moving and deleting (read-only files included), reading and
// writing text, bytes and lines, and cutting paths into sections. Paths handed back use "/".
//
// Operations marked "logged" catch every failure, write it to the log as an exception and return
// false; the others let std::filesystem / std::ios failures reach the caller.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ROZazuvi {

class FileUtils {
public:
    // --- path roots (read from the engine) ---
    static std::string ApplicationDataPath();
    static std::string PersistentDataPath();
    static std::string StreamingAssetsPath();
    static std::string ASSETS_FULL_PATH();   // ApplicationDataPath + "/"
    static std::string PROJECT_FULL_PATH();  // parent folder of ApplicationDataPath
    static std::string EDITOR_FULL_PATH();   // ApplicationDataPath + "/Editor/"

    // --- constants ---
    static constexpr const char* ASSETS_NAME = "Assets";
    static constexpr const char* ASSETS_PATH = "Assets/";
    static constexpr const char* PACKAGES_PATH = "Packages/";
    static constexpr const char* LUA_PROJECT_PATH = "Assets/Code/Lua/";
    static constexpr const char* BUILD_RESOURCES_NAME = "AssetsRes";
    static constexpr const char* BUILD_RESOURCES_PATH = "Assets/AssetsRes/";
    static constexpr const char* BUILD_SHADER_PATH = "Assets/AssetsRes/Shader/";
    static constexpr const char* ASSETS_RESOURCES_NAME = "Resources";
    static constexpr const char* ASSETS_RESOURCES_PATH = "Assets/Resources/";
    static constexpr const char* CLIENT_SCENE_PATH = "Scenes/";
    static constexpr const char* Colon = ":";
    static constexpr const char* Dot = ".";
    static constexpr const char* Comma = ",";
    static constexpr const char* Semicolon = ";";
    static constexpr const char* DoubleQuote = "\"";
    static constexpr const char* Tab = "\t";
    static constexpr const char* Enter = "\r";
    static constexpr const char* NewLine = "\n";
    static constexpr const char* WindowsEnter = "\r\n";
    static constexpr const char* BackSlant = "\\";
    static constexpr const char* BackSlash = "/";  // the forward slash, as the name has always meant here
    static constexpr const char* ABExt = ".qka";
    static constexpr const char* LUAExt = ".lua";
    static constexpr const char* LuaCodeExt = ".lcd";
    static constexpr const char* ZipExt = ".lzp";
    static constexpr const char* TXTExt = ".txt";
    static constexpr const char* APKExt = ".apk";
    static constexpr const char* JSONExt = ".js";
    static constexpr const char* MatchTag = "*";
    static constexpr const char* AllMatch = "*.*";
    static constexpr const char* LuaMatch = "*.lua";
    static constexpr const char* FilterTag = "[unuse]";
    // Editor side: the editor's source files, scene files and object-template files.
    static constexpr const char* CSExt = ".cs";
    static constexpr const char* CSMatch = "*.cs";
    static constexpr const char* SceneExt = ".scene";
    static constexpr const char* PrefabExt = ".prefab";
    static constexpr const char* PrefabMatch = "*.prefab";

    // --- paths and queries ---
    static bool IsFolderPath(const std::string& path);
    static bool IsFilePath(const std::string& path);
    // Everything before the last dot (a dot in a folder name counts too); unchanged without a dot.
    static std::string TrimExtension(const std::string& fileName);
    // The directory part ("a/b" for "a/b/c.txt", "" for "c.txt"); "" for empty input.
    static std::string GetDirName(const std::string& path);
    static std::string GetParentFolderPath(const std::string& path, bool isFilePath = false);
    static std::string GetFullPath(const std::string& path, bool createFolder = false);
    // False for empty input and when the folder exists; creates missing parents.
    static bool CreateFolder(const std::string& path);
    // Null for empty `path`; a missing folder throws. The pattern knows "*" and "?".
    static std::optional<std::vector<std::string>> GetFileNames(const std::string& path,
                                                                const std::string& searchPattern = AllMatch,
                                                                bool subdirectory = true,
                                                                bool onlyName = false, bool extension = true);
    struct FileRecord {
        std::string name;      // file name
        std::string fullName;  // full path
        int64_t length = 0;
        std::time_t lastWriteTime = 0;
    };
    // Records of the matching files under ApplicationDataPath joined with `path`.
    static std::optional<std::vector<FileRecord>> GetAssetFileInfos(
        const std::string& path, const std::string& searchPattern = AllMatch, bool subdirectory = true);
    // Filters "*.ext" list matching files (no duplicate test); other filters name one file below `path`.
    static std::vector<std::string> GetSearchFiles(const std::string& path,
                                                   const std::vector<std::string>& filters);
    static int64_t GetFileLength(const std::string& path);
    // The path below "Assets/AssetsRes/" without extension; errors are logged.
    static std::string GetLoadPath(const std::string& path);
    static std::string GetAssetsPath(const std::string& fullPath);
    static bool IsAssetPath(const std::string& path);
    // Editor side: every object-template file below ApplicationDataPath/Resources.
    static std::vector<std::string> GetResourcePrefabFiles();

    // --- copy, move, delete, flags (logged) ---
    static bool DeleteFile(const std::string& path);
    static bool DeleteFolder(const std::string& path);
    static bool CopyFile(const std::string& sourcePath, const std::string& targetPath, bool overwrite = true);
    static bool CopyFolder(const std::string& sourcePath, const std::string& targetPath,
                           bool overwrite = true);
    static bool MoveFile(const std::string& sourcePath, const std::string& targetPath, bool overwrite = true);
    static bool MoveFolder(const std::string& sourcePath, const std::string& targetPath,
                           bool overwrite = true);
    static void ClearFolder(const std::string& directory);
    // False for a missing file.
    static bool IsFileReadOnly(const std::string& path);
    static bool SetFileReadOnly(const std::string& path, bool isReadOnly);
    static bool SetFolderReadOnly(const std::string& path, bool isReadOnly);

    // --- reading and writing ---
    // UTF-8 without byte-order mark; the folder must exist. Replaces the file atomically.
    static void SaveText(std::string_view str, const std::string& path);
    // Empty for a missing file; a byte-order mark selects the encoding (UTF-8, UTF-16, UTF-32).
    static std::string ReadText(const std::string& path);
    static std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path);
    // Every line (line feed, carriage return or both end one), empty lines included.
    static std::optional<std::vector<std::string>> ReadLines(const std::string& path);
    // Appends the lines of `bytes` up to the first empty line; nothing when `lines` is null.
    static void ReadLines(std::string_view bytes, std::vector<std::string>* lines);
    enum class TextEncoding { UTF8, UTF8WithBOM, UTF16LE };
    // Creates the folder, replaces the file; any failure gives false without a log line.
    static bool CreateTextFile(const std::string& path, std::string_view content,
                               std::optional<TextEncoding> encoding = std::nullopt);

    // --- path sections ---
    // Backslashes become `separator` ("/" when empty), then each "//" does.
    static std::string NormalizePathSeparator(const std::string& path, const std::string& separator = "");
    static std::string GetLastPathSection(const std::string& path);
    // The first (sections - index) sections, each followed by "/"; null when index <= 0 or too large.
    static std::optional<std::string> GetParentPath(const std::string& path, int index = 1);
    static std::string GetFileName(const std::string& path, bool extension = false);

    // Text bytes decoded by their byte-order mark into UTF-8 (no mark: taken as UTF-8).
    static std::string DecodeText(std::string_view bytes);
};

}  // namespace ROZazuvi
