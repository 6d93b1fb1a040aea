/*
 * Turns package folders into zip archives and lays them out below a server root.
 * buildPackageUpdate checks names and versions first, then lists a folder's files, zips them in
 * memory, scrambles the result when there is a key, and stores it; a patch takes the same path
 * with only the changed files. Sizes and CRC-32 values are taken from the bytes as stored, so
 * after scrambling. Calls share no state but the files on disk: patches.json is read back, merged
 * and rewritten, so it collects patches over several runs.
 */
#include "tools/packagetool/PackageBuilder.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "client/update/PackageNames.h"
#include "engine/device/FileIO.h"
#include "utility/security/Crc32.h"

namespace fishpack {

namespace {

using nlohmann::json;

// Fixed entry times keep archives of the same files byte for byte equal, and so their CRC-32.
constexpr time_t kEntryTime = 1577836800;

// For failures before there is an archive handle; once zip_open_from_source succeeds,
// zip_strerror(za) supplies the text instead.
[[noreturn]] void zipFailure(const std::string& what, zip_error_t* error) {
    std::string text = what + ": " + zip_error_strerror(error);
    throw std::runtime_error(text);
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, std::string_view bytes) {
    fs::create_directories(p.parent_path());
    engine::writeFileAtomically(p.string(), bytes);
}

std::vector<int> versionParts(std::string_view v) {
    std::vector<int> parts;
    std::size_t start = 0;
    while (start <= v.size()) {
        std::size_t end = v.find('.', start);
        if (end == std::string_view::npos) end = v.size();
        parts.push_back(std::stoi(std::string(v.substr(start, end - start))));
        start = end + 1;
    }
    return parts;
}

std::string patchFileName(const std::string& version) {
    std::string name = "p_" + version + ".lzp";
    // Stops four characters before the end to spare the dot of ".lzp": p_1.0.0.1.lzp becomes
    // p_1_0_0_1.lzp.
    std::replace(name.begin(), name.end() - 4, '.', '_');
    return name;
}

BuiltFile store(const fs::path& root, const std::string& rel, const std::string& bytes) {
    writeFile(root / rel, bytes);
    return BuiltFile{rel, bytes.size(), crc32(bytes)};
}

}  // namespace

std::string zipArchive(const std::vector<ArchiveEntry>& entries, bool compress) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) zipFailure("cannot make the archive buffer", &error);
    // zip_close gives up the archive's reference to the buffer. This second one, released by
    // `keep`, is what lets the finished bytes be read afterwards.
    zip_source_keep(buffer);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(buffer, &zip_source_free);
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!za) zipFailure("cannot make the archive", &error);
    for (const auto& e : entries) {
        zip_int64_t index = -1;
        if (e.kind == ArchiveEntry::Kind::Folder) {
            index = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip does not copy these bytes and reads them only in zip_close, so `entries` must
            // stay unchanged until then. A link takes this branch too, with its target as the
            // content.
            zip_source_t* data = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
            if (data) {
                // With ZIP_FL_OVERWRITE a repeated file name replaces the earlier entry instead of
                // failing. The archive owns `data` only if the add succeeds, hence the free on
                // failure.
                index = zip_file_add(za, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
                if (index < 0) zip_source_free(data);
            }
        }
        if (index < 0) {
            std::string text = std::string("cannot add ") + e.name + ": " + zip_strerror(za);
            zip_discard(za);
            throw std::runtime_error(text);
        }
        const auto i = static_cast<zip_uint64_t>(index);
        zip_file_set_mtime(za, i, kEntryTime, 0);
        if (e.kind == ArchiveEntry::Kind::File)
            zip_set_file_compression(za, i, compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        // The Unix mode sits in the upper 16 bits of the external attributes: a plain file's
        // 0100644 is 0x81A4, stored as 0x81A40000. The type bits are what mark an entry as a link
        // rather than a file holding the target's path.
        const zip_uint32_t mode = e.kind == ArchiveEntry::Kind::Link     ? (S_IFLNK | 0777)
                                  : e.kind == ArchiveEntry::Kind::Folder ? (S_IFDIR | 0755)
                                                                         : (S_IFREG | 0644);
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, mode << 16);
    }
    // The archive is really written here. A failed zip_close leaves `za` open, so it still has to
    // be discarded, after its error text has been copied.
    if (zip_close(za) != 0) {
        std::string text = std::string("cannot write the archive: ") + zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error(text);
    }
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0)
        throw std::runtime_error("cannot read the archive buffer");
    std::string out(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t got = zip_source_read(buffer, out.data(), out.size());
    zip_source_close(buffer);
    if (got != static_cast<zip_int64_t>(out.size()))
        throw std::runtime_error("cannot read the archive buffer");
    return out;
}

// The empty key is refused because k % 0 is undefined. With a 3-byte key, payload byte 4 is XORed
// with key[1]. The result is 5 bytes longer than `plain`, and XORing the part after the header
// with the same key restores it.
std::string scramble(std::string_view plain, std::span<const uint8_t> key) {
    if (key.empty()) throw std::runtime_error("the key is empty");
    std::string out = "QKPAK";
    out.reserve(out.size() + plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k)
        out.push_back(static_cast<char>(static_cast<uint8_t>(plain[k]) ^ key[k % key.size()]));
    return out;
}

uint32_t crc32(std::string_view bytes) {
    return RAZoro::Orbit::Tools::Security::Crc32::Compute(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<ArchiveEntry> folderEntries(const fs::path& folder) {
    if (!fs::is_directory(folder)) throw std::runtime_error("not a folder: " + folder.string());
    std::vector<ArchiveEntry> out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        // Must come before the other tests, since is_directory and is_regular_file follow links
        // and would accept the target.
        if (it->is_symlink()) throw std::runtime_error("links are not packed: " + it->path().string());
        // Folders get no entry of their own, so an empty one leaves no trace in the archive.
        if (it->is_directory()) continue;
        if (!it->is_regular_file()) throw std::runtime_error("not a plain file: " + it->path().string());
        out.push_back({fs::relative(it->path(), folder).generic_string(), readFile(it->path())});
    }
    // Directory iteration has no defined order; sorting keeps the archive the same for the same
    // files.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

// Starts from the files of `to` and drops those with identical bytes in `from`. A file found only
// in `from` does not appear in the result.
std::vector<ArchiveEntry> changedEntries(const fs::path& from, const fs::path& to) {
    auto entries = folderEntries(to);
    std::erase_if(entries, [&](const ArchiveEntry& e) {
        const fs::path old = from / e.name;
        return fs::is_regular_file(old) && readFile(old) == e.bytes;
    });
    return entries;
}

bool validPackageName(std::string_view name) {
    return ROZazuvi::PackageNames::IsSafeName(name);
}

bool validVersion(std::string_view version) {
    int parts = 0;
    std::size_t start = 0;
    while (start <= version.size()) {
        std::size_t end = version.find('.', start);
        if (end == std::string_view::npos) end = version.size();
        auto part = version.substr(start, end - start);
        // At most nine digits keeps each part within a 32-bit int, so versionParts cannot
        // overflow. Empty parts are refused as well, which rules out "", "1..0.0" and "1.0.0.".
        if (part.empty() || part.size() > 9 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

BuiltUpdate buildPackageUpdate(const PackageUpdate& u, const fs::path& serverRoot) {
    // The checks run before anything is written, because these texts become path segments below
    // serverRoot.
    if (!validPackageName(u.package)) throw std::runtime_error("bad package name: " + u.package);
    if (!validPackageName(u.platform)) throw std::runtime_error("bad platform name: " + u.platform);
    if (!validVersion(u.version)) throw std::runtime_error("bad version: " + u.version);
    const bool withPatch = !u.fromVersion.empty();
    if (withPatch && !validVersion(u.fromVersion)) throw std::runtime_error("bad version: " + u.fromVersion);
    if (withPatch && versionParts(u.fromVersion) >= versionParts(u.version))
        throw std::runtime_error("a patch must lead to a higher version: " + u.fromVersion + " -> " +
                                 u.version);

    auto pack = [&](const std::vector<ArchiveEntry>& entries) {
        std::string zip = zipArchive(entries);
        return u.key.empty() ? zip : scramble(zip, u.key);
    };
    const std::string base = u.platform + "/" + u.package + "/";
    BuiltUpdate out;
    out.full = store(serverRoot, base + u.version + "/udt.lzp", pack(folderEntries(u.newFolder)));
    if (!withPatch) return out;

    const std::string file = patchFileName(u.version);
    out.patch =
        store(serverRoot, base + u.fromVersion + "/" + file, pack(changedEntries(u.oldFolder, u.newFolder)));
    // Unlike the stored path, this name leaves out the platform.
    out.patchEntryName = u.package + "/" + u.fromVersion + "/" + file;

    // The list is written last, so a new entry appears only after its archive has been stored.
    const fs::path listPath = serverRoot / (base + u.fromVersion + "/patches.json");
    json list = json::array();
    if (fs::exists(listPath)) {
        list = json::parse(readFile(listPath));
        if (!list.is_array()) throw std::runtime_error("not a patch list: " + listPath.string());
    }
    json entry = {{"version", u.version},
                  {"name", file},
                  {"size", out.patch->size},
                  {"crc", std::to_string(out.patch->crc)}};
    json merged = json::array();
    // Drops the entry for the same version text, so building a patch again replaces its entry
    // instead of adding a second one.
    for (auto& e : list)
        if (!(e.is_object() && e.value("version", "") == u.version)) merged.push_back(e);
    merged.push_back(entry);
    std::sort(merged.begin(), merged.end(), [](const json& a, const json& b) {
        return versionParts(a.value("version", "0.0.0.0")) < versionParts(b.value("version", "0.0.0.0"));
    });
    writeFile(listPath, merged.dump());
    return out;
}

}  // namespace fishpack
