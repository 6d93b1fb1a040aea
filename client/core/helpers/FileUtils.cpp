/*
 * Builds and splits paths, searches folders, copies, moves and deletes entries, and reads and
 * writes files. The operations that copy, move, delete or change flags run inside logged, which
 * turns an exception into a log entry and false; the searches, the readers and CreateFolder let it
 * reach the caller. With overwrite, copying and moving first delete the target through DeleteFile
 * or DeleteFolder. Text being read passes through DecodeText, which picks the decoder by the byte
 * order mark, and writing ends in engine::writeFileAtomically.
 */
#include "client/core/helpers/FileUtils.h"

#include "engine/device/FileIO.h"
#include "utility/strings/Text.h"
#include "utility/strings/Utf.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "client/core/log/DIDid.h"
#include "engine/core/Log.h"
#include "engine/device/Application.h"

namespace ROZazuvi {

namespace fs = std::filesystem;

namespace {

std::string slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string generic(const fs::path& p) {
    return slashes(p.string());
}

// Runs a logged operation: any failure goes to the log as an exception and gives false.
template <class F>
bool logged(F&& fn) {
    // False has two sources: fn returns it quietly when a precondition fails, while an exception
    // is logged first. The log is the only way to tell them apart.
    try {
        return fn();
    } catch (...) {
        DIDid::Exception(std::current_exception());
        return false;
    }
}

// "*" any run, "?" one character; "*.*" and "*" match every name.
bool matches(std::string_view name, std::string_view pattern) {
    // "*.*" needs this shortcut because the loop below would demand a real dot and miss a name
    // such as "README".
    if (pattern == "*" || pattern == "*.*") return true;
    // star is the place of the last '*' in the pattern and mark the point in the name where its
    // run currently ends.
    size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last '*' swallows one more character and matching restarts behind
            // it. For "a.b.c" against "*.c" the first dot fails at 'b', the run grows to "a.b" and
            // the rest fits.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Stars left over match an empty run; anything else left in the pattern means no match.
    return p == pattern.size();
}

// The pattern is tested against the bare file name, not the path. Folders themselves are not
// reported, the order is whatever the file system gives, and a missing root makes the iterator
// throw.
template <class Fn>
void forEachFile(const std::string& root, const std::string& pattern, bool subdirectory, Fn&& fn) {
    auto visit = [&](const fs::directory_entry& e) {
        if (e.is_regular_file() && matches(e.path().filename().string(), pattern)) fn(e);
    };
    if (subdirectory) {
        for (const auto& e : fs::recursive_directory_iterator(root)) visit(e);
    } else {
        for (const auto& e : fs::directory_iterator(root)) visit(e);
    }
}

// Making something read-only removes all three bits, but lifting it gives back only the owner's,
// so group and other write access does not return.
constexpr fs::perms kWriteBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// The entry must exist, as changing the permissions of a missing path throws. Callers check that
// first.
void clearReadOnly(const fs::path& p) {
    if ((fs::status(p).permissions() & fs::perms::owner_write) == fs::perms::none)
        fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
}

void writeAtomically(const std::string& path, std::string_view bytes) {
    engine::writeFileAtomically(path, bytes);
}

std::string fromUtf16(std::string_view b, bool bigEndian) {
    using RAZoro::Orbit::Tools::Strings::ByteOrder;
    return RAZoro::Orbit::Tools::Strings::DecodeUtf16Bytes(b, bigEndian ? ByteOrder::BigEndian : ByteOrder::LittleEndian);
}

std::string fromUtf32(std::string_view b, bool bigEndian) {
    using RAZoro::Orbit::Tools::Strings::ByteOrder;
    return RAZoro::Orbit::Tools::Strings::DecodeUtf32Bytes(b, bigEndian ? ByteOrder::BigEndian : ByteOrder::LittleEndian);
}

// The mark FF FE lets DecodeText recognise the text as little-endian UTF-16 when it is read back.
std::string utf16le(std::string_view utf8) {
    return "\xFF\xFE" + RAZoro::Orbit::Tools::Strings::EncodeUtf16Bytes(utf8);
}

std::string readAll(const std::string& path) {
    // Binary mode keeps line breaks and zero bytes exactly as stored, which the UTF-16 and UTF-32
    // decoders depend on.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::ios_base::failure("Could not open " + path);
    std::ostringstream ss;
    // An empty file sets the fail bit of ss because nothing was inserted; str() still gives the
    // empty string wanted here.
    ss << in.rdbuf();
    return ss.str();
}

// Splits at "\n", "\r" or "\r\n"; a final line break ends the last line without adding an empty one.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.emplace_back(text.substr(start, i - start));
        // Skips the second half of "\r\n", which would otherwise add an empty line. "a\r\nb\n"
        // gives "a" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

// Resolves "." and ".." in the text alone, so the path need not exist and links are not followed.
// A relative path starts from the current working directory.
std::string absolute(const std::string& path) {
    return generic(fs::absolute(fs::path(path)).lexically_normal());
}

}  // namespace

// --- roots ---------------------------------------------------------------------------------------

std::string FileUtils::ApplicationDataPath() {
    return engine::Application::dataPath();
}
std::string FileUtils::PersistentDataPath() {
    return engine::Application::persistentDataPath();
}
std::string FileUtils::StreamingAssetsPath() {
    return engine::Application::streamingAssetsPath();
}
std::string FileUtils::ASSETS_FULL_PATH() {
    return ApplicationDataPath() + "/";
}
std::string FileUtils::PROJECT_FULL_PATH() {
    // parent_path cuts the last section together with the slash before it: "/game/Assets" gives
    // "/game". GetAssetsPath relies on that missing slash.
    return generic(fs::absolute(fs::path(ApplicationDataPath())).lexically_normal().parent_path());
}
std::string FileUtils::EDITOR_FULL_PATH() {
    return ApplicationDataPath() + "/Editor/";
}

// --- paths and queries ---------------------------------------------------------------------------

bool FileUtils::IsFolderPath(const std::string& path) {
    // The error code overload makes a missing or unreachable path plain false instead of an
    // exception, so this can serve as a precondition check.
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool FileUtils::IsFilePath(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

std::string FileUtils::TrimExtension(const std::string& fileName) {
    // Only the last extension goes: "main.prefab.meta" gives "main.prefab".
    auto dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

namespace {
// The directory part with the separators as written.
std::string rawDirName(const std::string& path) {
    auto cut = path.find_last_of("/\\");
    if (cut == std::string::npos) return {};
    if (cut == 0) return path.size() > 1 ? path.substr(0, 1) : "";  // a child of the root; the root has none
    return path.substr(0, cut);
}
}  // namespace

std::string FileUtils::GetDirName(const std::string& path) {
    return slashes(rawDirName(path));
}

std::string FileUtils::GetParentFolderPath(const std::string& path, bool isFilePath) {
    // Closing separators go first, or the cut below would remove just an empty last section.
    std::string trimmed = path;
    while (!trimmed.empty() && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
    // A folder that exists gets an absolute answer, even for a relative path. Anything else is cut
    // as text and stays relative.
    if (IsFolderPath(trimmed))
        return generic(fs::absolute(fs::path(trimmed)).lexically_normal().parent_path());
    std::string dir = rawDirName(trimmed);
    if (isFilePath) {
        // The second cut looks for a backslash only, which is why rawDirName leaves the separators
        // as written. "a\b\c.txt" gives "a", but "a/b/c.txt" gives "a/b".
        auto back = dir.rfind('\\');
        if (back != std::string::npos) dir = dir.substr(0, back);
    }
    return slashes(dir);
}

std::string FileUtils::GetFullPath(const std::string& path, bool createFolder) {
    if (path.empty()) return {};
    // Backslashes are changed before normalising, since on POSIX systems fs::path takes them for
    // ordinary characters and would not see the sections between them.
    std::string full = absolute(slashes(path));
    // The whole path becomes a folder, its last section included, so createFolder suits folder
    // paths and not file paths.
    if (createFolder) CreateFolder(full);
    return full;
}

bool FileUtils::CreateFolder(const std::string& path) {
    // False means there was nothing to create, not that creating failed; a failure throws. Missing
    // parents are created too.
    if (path.empty() || IsFolderPath(path)) return false;
    fs::create_directories(path);
    return true;
}

std::optional<std::vector<std::string>> FileUtils::GetFileNames(const std::string& path,
                                                                const std::string& searchPattern,
                                                                bool subdirectory, bool onlyName,
                                                                bool extension) {
    // Only an empty path gives no value. A folder without matches gives an empty list, and a
    // missing folder throws.
    if (path.empty()) return std::nullopt;
    std::vector<std::string> out;
    forEachFile(path, searchPattern, subdirectory, [&](const fs::directory_entry& e) {
        // extension counts only together with onlyName. Bare names drop their folder, so a search
        // through subfolders can return the same name more than once.
        if (!onlyName)
            out.push_back(generic(e.path()));
        else
            out.push_back(extension ? e.path().filename().string() : e.path().stem().string());
    });
    return out;
}

std::optional<std::vector<FileUtils::FileRecord>> FileUtils::GetAssetFileInfos(
    const std::string& path, const std::string& searchPattern, bool subdirectory) {
    if (path.empty()) return std::nullopt;
    std::vector<FileRecord> out;
    // The path is taken relative to the data folder; an absolute one replaces that folder in the
    // join and is searched as it is.
    std::string root = generic(fs::path(ApplicationDataPath()) / path);
    forEachFile(root, searchPattern, subdirectory, [&](const fs::directory_entry& e) {
        FileRecord r;
        r.name = e.path().filename().string();
        r.fullName = generic(fs::absolute(e.path()));
        r.length = static_cast<int64_t>(e.file_size());
        auto written = e.last_write_time();
        // The file clock may have another epoch than the system clock, so the time is converted
        // before it is cut to whole seconds.
        r.lastWriteTime = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
        out.push_back(std::move(r));
    });
    return out;
}

std::vector<std::string> FileUtils::GetSearchFiles(const std::string& path,
                                                   const std::vector<std::string>& filters) {
    std::vector<std::string> out;
    for (const auto& filter : filters) {
        // Only a name that begins with "*." is searched as a pattern; any other filter is taken as
        // one literal file under path.
        if (GetFileName(filter, true).rfind("*.", 0) == 0) {
            if (auto found = GetFileNames(path, filter)) out.insert(out.end(), found->begin(), found->end());
        } else {
            std::string file = slashes(generic(fs::path(path) / filter));
            // Only literal files are checked against the list. Pattern matches are appended
            // unchecked, so a file named before a pattern that also finds it can appear twice.
            if (IsFilePath(file) && std::find(out.begin(), out.end(), file) == out.end()) out.push_back(file);
        }
    }
    return out;
}

int64_t FileUtils::GetFileLength(const std::string& path) {
    // A missing file and an empty one both give 0.
    if (!IsFilePath(path)) return 0;
    return static_cast<int64_t>(fs::file_size(path));
}

std::string FileUtils::GetLoadPath(const std::string& path) {
    if (path.empty()) return {};
    std::string p = slashes(path);
    auto at = p.find(BUILD_RESOURCES_PATH);
    // Without the marker the path comes back whole, extension included, with only its slashes
    // changed. With nothing behind the marker the result is empty. Both cases are logged.
    if (at == std::string::npos) {
        engine::Debug::LogError("Path is not contains Resources folder! please check : " + p);
        return p;
    }
    std::string rest = p.substr(at + std::string_view(BUILD_RESOURCES_PATH).size());
    if (rest.empty()) {
        engine::Debug::LogError("asset is not an Resources path ! please check : " + p);
        return {};
    }
    return TrimExtension(rest);
}

std::string FileUtils::GetAssetsPath(const std::string& fullPath) {
    if (fullPath.empty()) return {};
    std::string full = absolute(slashes(fullPath));
    std::string project = PROJECT_FULL_PATH();
    auto at = full.find(project);
    if (at == std::string::npos || project.empty()) return full;
    // The extra one skips the slash behind the project folder: for "/game" and
    // "/game/Assets/a.png" from is 6 and the result is "Assets/a.png".
    size_t from = at + project.size() + 1;
    // For the project folder itself from lies one past the end, where substr would throw, so the
    // result is empty.
    return from <= full.size() ? full.substr(from) : std::string();
}

bool FileUtils::IsAssetPath(const std::string& path) {
    // A comparison of text, not of what exists on disk. The prefix ends in a slash, so a sibling
    // folder whose name merely begins like the data folder does not pass.
    return absolute(slashes(path)).rfind(ASSETS_FULL_PATH(), 0) == 0;
}

std::vector<std::string> FileUtils::GetResourcePrefabFiles() {
    return GetFileNames(generic(fs::path(ApplicationDataPath()) / ASSETS_RESOURCES_NAME), PrefabMatch)
        .value_or(std::vector<std::string>{});
}

// --- copy, move, delete, flags ------------------------------------------------------------------

bool FileUtils::DeleteFile(const std::string& path) {
    return logged([&] {
        if (!IsFilePath(path)) return false;
        // For a link this changes the file it points to, while remove below takes away only the
        // link.
        clearReadOnly(path);
        fs::remove(path);
        return true;
    });
}

bool FileUtils::DeleteFolder(const std::string& path) {
    return logged([&] {
        if (!IsFolderPath(path)) return false;
        // Removing entries needs write permission on the folder that holds them. Only this folder
        // is lifted; folders deeper down keep their flags.
        clearReadOnly(path);
        fs::remove_all(path);
        return true;
    });
}

bool FileUtils::CopyFile(const std::string& sourcePath, const std::string& targetPath, bool overwrite) {
    return logged([&] {
        if (!IsFilePath(sourcePath)) return false;
        // The result is ignored because a missing target is the normal case. From here on the old
        // target is gone, even if the copy then fails.
        if (overwrite) DeleteFile(targetPath);
        // Without overwrite an existing target makes copy_file throw, which ends as a logged
        // false. The target's folder is not created here, so a missing one ends the same way.
        auto options = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
        fs::copy_file(sourcePath, targetPath, options);
        return true;
    });
}

namespace {
void copyTree(const fs::path& source, const fs::path& target) {
    // An existing target is kept and merged into: files that have no counterpart in the source
    // stay.
    fs::create_directories(target);
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(source)) {
        // A link to a folder is copied as a link, not walked: it may lead back into the tree.
        if (e.is_symlink() && e.is_directory()) {
            const fs::path link = target / e.path().filename();
            if (!fs::is_directory(fs::symlink_status(link))) fs::remove(link);  // replaced like a file
            fs::copy_symlink(e.path(), link);
        } else if (e.is_directory()) {
            // Subfolders are only noted here and copied after the loop, so no directory is held
            // open during the recursion.
            folders.push_back(e.path());
        } else if (e.is_regular_file()) {
            // A link to a file lands here too and is copied as the content it points to. Broken
            // links, pipes and sockets match no branch and are left out.
            fs::copy_file(e.path(), target / e.path().filename(), fs::copy_options::overwrite_existing);
        }
    }
    for (const auto& f : folders) copyTree(f, target / f.filename());
}

// rename, or copy and remove when source and target are on different devices.
void moveEntry(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::rename(source, target, ec);
    if (!ec) return;
    // Only a move across devices falls back to copying; any other error, such as a missing
    // permission, is passed on.
    if (ec != std::errc::cross_device_link) throw fs::filesystem_error("Could not move", source, target, ec);
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // Reached only when the copy succeeded, since a failed copy throws and leaves the source in
    // place.
    fs::remove_all(source);
}
}  // namespace

bool FileUtils::CopyFolder(const std::string& sourcePath, const std::string& targetPath, bool overwrite) {
    return logged([&] {
        if (!IsFolderPath(sourcePath)) return false;
        // With overwrite the old tree goes completely. Without it copyTree merges into the target
        // and still replaces files of the same name.
        if (overwrite) DeleteFolder(targetPath);
        copyTree(sourcePath, targetPath);
        return true;
    });
}

bool FileUtils::MoveFile(const std::string& sourcePath, const std::string& targetPath, bool overwrite) {
    return logged([&] {
        if (!IsFilePath(sourcePath)) return false;
        if (overwrite) DeleteFile(targetPath);
        // The flag is not put back, so a read-only file is writable by its owner after the move.
        clearReadOnly(sourcePath);
        // A POSIX rename would silently replace an existing file, so that case is refused here.
        // With overwrite it still applies when the target is a folder, which DeleteFile does not
        // touch, or could not be deleted.
        if (fs::exists(targetPath))
            throw fs::filesystem_error("Cannot move a file onto an existing file", sourcePath, targetPath,
                                       std::make_error_code(std::errc::file_exists));
        moveEntry(sourcePath, targetPath);
        return true;
    });
}

bool FileUtils::MoveFolder(const std::string& sourcePath, const std::string& targetPath, bool overwrite) {
    return logged([&] {
        if (!IsFolderPath(sourcePath)) return false;
        if (overwrite) DeleteFolder(targetPath);
        clearReadOnly(sourcePath);
        // Needed because a POSIX rename accepts an empty folder as its target.
        if (fs::exists(targetPath))
            throw fs::filesystem_error("Cannot move a folder onto an existing path", sourcePath, targetPath,
                                       std::make_error_code(std::errc::file_exists));
        moveEntry(sourcePath, targetPath);
        return true;
    });
}

void FileUtils::ClearFolder(const std::string& directory) {
    // A missing folder is fine, as the next call creates it. If deleting fails, that is only
    // logged, and CreateFolder leaves a folder that still exists alone with whatever remains in
    // it.
    DeleteFolder(directory);
    CreateFolder(directory);
}

bool FileUtils::IsFileReadOnly(const std::string& path) {
    if (!IsFilePath(path)) return false;
    // The same owner bit that clearReadOnly tests; the group and other bits play no part.
    return (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
}

bool FileUtils::SetFileReadOnly(const std::string& path, bool isReadOnly) {
    return logged([&] {
        if (!IsFilePath(path)) return false;
        if (isReadOnly)
            fs::permissions(path, kWriteBits, fs::perm_options::remove);
        else
            fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
        return true;
    });
}

bool FileUtils::SetFolderReadOnly(const std::string& path, bool isReadOnly) {
    return logged([&] {
        // The flag is set on the folder alone, not on its content. On POSIX systems it blocks
        // adding and removing entries, while existing files can still be written.
        if (!IsFolderPath(path)) return false;
        if (isReadOnly)
            fs::permissions(path, kWriteBits, fs::perm_options::remove);
        else
            fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
        return true;
    });
}

// --- reading and writing -------------------------------------------------------------------------

std::string FileUtils::DecodeText(std::string_view b) {
    // substr shortens to what is there, so input shorter than a mark compares unequal instead of
    // throwing.
    auto starts = [&](std::string_view mark) { return b.substr(0, mark.size()) == mark; };
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv)) return std::string(b.substr(3));
    // Must come before the UTF-16 test below: this mark begins with the same two bytes FF FE, and
    // the text would be decoded as UTF-16.
    if (starts("\xFF\xFE\x00\x00"sv)) return fromUtf32(b.substr(4), false);
    // The sv suffix keeps the zero bytes. As a plain C string this mark would end at its first
    // byte, become empty and match every input.
    if (starts("\x00\x00\xFE\xFF"sv)) return fromUtf32(b.substr(4), true);
    if (starts("\xFF\xFE"sv)) return fromUtf16(b.substr(2), false);
    if (starts("\xFE\xFF"sv)) return fromUtf16(b.substr(2), true);
    // Without a mark the bytes are passed on unchanged and not checked to be UTF-8.
    return std::string(b);
}

void FileUtils::SaveText(std::string_view str, const std::string& path) {
    // Unlike CreateTextFile, this creates no folder and catches nothing.
    writeAtomically(path, str);
}

std::string FileUtils::ReadText(const std::string& path) {
    // A missing file and an empty one both read as empty text; ReadBytes and ReadLines tell them
    // apart.
    if (!IsFilePath(path)) return {};
    return DecodeText(readAll(path));
}

std::optional<std::vector<uint8_t>> FileUtils::ReadBytes(const std::string& path) {
    if (!IsFilePath(path)) return std::nullopt;
    std::string all = readAll(path);
    // The bytes are raw, with any byte order mark still in front.
    return std::vector<uint8_t>(all.begin(), all.end());
}

std::optional<std::vector<std::string>> FileUtils::ReadLines(const std::string& path) {
    if (!IsFilePath(path)) return std::nullopt;
    return splitLines(DecodeText(readAll(path)));
}

void FileUtils::ReadLines(std::string_view bytes, std::vector<std::string>* lines) {
    if (!lines) return;
    for (auto& line : splitLines(DecodeText(bytes))) {
        // Reading ends at the first empty line: "a\n\nb" adds only "a". Lines already in the
        // vector are kept.
        if (line.empty()) break;
        lines->push_back(std::move(line));
    }
}

bool FileUtils::CreateTextFile(const std::string& path, std::string_view content,
                               std::optional<TextEncoding> encoding) {
    try {
        std::string dir = GetDirName(path);
        // The result is ignored because false only says the folder already exists; a real failure
        // throws into the handler below.
        if (!dir.empty()) CreateFolder(dir);
        std::string bytes;
        switch (encoding.value_or(TextEncoding::UTF8)) {
            case TextEncoding::UTF8:
                bytes = content;
                break;
            case TextEncoding::UTF8WithBOM:
                bytes = "\xEF\xBB\xBF" + std::string(content);
                break;
            case TextEncoding::UTF16LE:
                bytes = utf16le(content);
                break;
        }
        writeAtomically(path, bytes);
        return true;
    } catch (...) {
        // Failures are not logged here, unlike in the copy and delete operations, so false is the
        // only sign.
        return false;
    }
}

// --- path sections -------------------------------------------------------------------------------

std::string FileUtils::NormalizePathSeparator(const std::string& path, const std::string& separator) {
    const std::string sep = separator.empty() ? std::string("/") : separator;
    std::string once;
    once.reserve(path.size());
    for (char c : path) {
        if (c == '\\')
            once += sep;
        else
            once += c;
    }
    std::string out;
    out.reserve(once.size());
    for (size_t i = 0; i < once.size(); ++i) {
        // Each pair of slashes becomes one separator in a single pass, so "a////b" gives "a//b". A
        // lone '/' stays as it is, whatever the separator.
        if (once[i] == '/' && i + 1 < once.size() && once[i + 1] == '/') {
            out += sep;
            ++i;
        } else {
            out += once[i];
        }
    }
    return out;
}

std::string FileUtils::GetLastPathSection(const std::string& path) {
    std::string p = NormalizePathSeparator(path, "/");
    auto cut = p.rfind('/');
    // A path that ends in a separator has an empty last section.
    return cut == std::string::npos ? p : p.substr(cut + 1);
}

std::optional<std::string> FileUtils::GetParentPath(const std::string& path, int index) {
    if (index <= 0) return std::nullopt;
    std::string p = NormalizePathSeparator(path, "/");
    std::vector<std::string> sections;
    size_t start = 0;
    for (;;) {
        auto cut = p.find('/', start);
        sections.push_back(p.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    // index may equal the number of sections, which gives an empty string; one more gives no
    // value.
    if (sections.size() < static_cast<size_t>(index)) return std::nullopt;
    std::string out;
    // Every kept section gets a slash, so "a/b/c.txt" gives "a/b/" for 1 and "a/" for 2. A closing
    // slash counts as an empty section: "a/b/" gives "a/b/" for 1.
    for (size_t i = 0; i < sections.size() - static_cast<size_t>(index); ++i) out += sections[i] + "/";
    return out;
}

std::string FileUtils::GetFileName(const std::string& path, bool extension) {
    auto cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (extension) return name;
    auto dot = name.rfind('.');
    // The dot is sought in the name only, so dots in folder names do no harm. A name whose only
    // dot comes first, such as ".config", becomes empty.
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace ROZazuvi
