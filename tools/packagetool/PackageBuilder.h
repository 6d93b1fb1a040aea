#pragma once
// Building package updates for the package server: zip archives of folders, the scrambled form
// ("QKPAK" followed by the archive XORed with a repeating key), CRC-32 and sizes, and the server's
// layout below its root:
//   <platform>/<package>/<version>/udt.lzp            full archive of the package at that version
//   <platform>/<package>/<from>/p_<to>.lzp            patch from <from> to <to> (dots as "_")
//   <platform>/<package>/<from>/patches.json          the patches that start at <from>, ascending
// patches.json: [{"version":"1.0.0.1","name":"p_1_0_0_1.lzp","size":1234,"crc":"987654"}, ...]
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fishpack {

namespace fs = std::filesystem;

struct ArchiveEntry {
    enum class Kind { File, Folder, Link };
    std::string name;   // stored as given: tests build hostile archives through this too
    std::string bytes;  // a file's content, or a link's target
    Kind kind = Kind::File;
};

// A zip archive of the entries, in their order. Throws std::runtime_error.
std::string zipArchive(const std::vector<ArchiveEntry>& entries, bool compress = true);
// "QKPAK" followed by `plain` XORed with key[k mod key length], k counted from the first byte after
// the header. The key must not be empty.
std::string scramble(std::string_view plain, std::span<const uint8_t> key);
uint32_t crc32(std::string_view bytes);

// Every file below `folder`, named by its path relative to it with "/", in name order. Links and
// other special files are refused.
std::vector<ArchiveEntry> folderEntries(const fs::path& folder);
// The files of `to` that are missing from `from` or differ from their counterpart there.
std::vector<ArchiveEntry> changedEntries(const fs::path& from, const fs::path& to);

// Package names become file names and URL segments: [A-Za-z0-9_.-]+, not "." or "..".
bool validPackageName(std::string_view name);
// "a.b.c.d", four decimal parts.
bool validVersion(std::string_view version);

struct PackageUpdate {
    std::string package;
    std::string platform = "android";
    std::string version;      // the version the update reaches
    fs::path newFolder;       // the package's files at `version`
    std::string fromVersion;  // with oldFolder: also a patch from this version
    fs::path oldFolder;
    std::vector<uint8_t> key;  // empty: plain archives
};

struct BuiltFile {
    std::string path;  // below the server root, with "/"
    uint64_t size = 0;
    uint32_t crc = 0;
};

struct BuiltUpdate {
    BuiltFile full;
    std::optional<BuiltFile> patch;
    std::string patchEntryName;  // "<package>/<from>/<patch file>", the chain entry's name
};

// Writes the full archive, and the patch with its patches.json entry (replacing one for the same
// version) when a from-version is given. Throws std::runtime_error for bad names, versions or folders.
BuiltUpdate buildPackageUpdate(const PackageUpdate& update, const fs::path& serverRoot);

}  // namespace fishpack
