/*
 * Serves texts, fonts and objects by path from process-wide maps under one mutex, with texts and
 * fonts falling back to files in the resources folder. A font loaded from a file is kept for later
 * calls, whereas a text file is read anew each time. Objects come only from addObject.
 */
#include "engine/render/BuiltinResources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "engine/device/Application.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
struct State {
    std::mutex mutex;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::unique_ptr<Font>> fonts;
    std::map<std::string, Ref<Object>> objects;
};
State& s() {
    static State st;
    return st;
}

// Extensions a text asset may have, in lookup order.
const char* const kTextExtensions[] = {".txt", ".bytes", ".json", ".js",  ".xml",
                                       ".csv", ".lua",   ".html", ".yaml"};
const char* const kFontExtensions[] = {".ttf", ".otf", ".fnt"};

// The file below the resources folder for `path` with one of the extensions; empty when none exists
// or the path leaves the folder.
template <std::size_t N>
std::string find(const std::string& path, const char* const (&extensions)[N]) {
    const std::string& content = Application::contentFolder();
    if (content.empty() || path.empty()) return {};
    fs::path base = (fs::path(content) / BuiltinResources::kFolder).lexically_normal();
    for (const char* ext : extensions) {
        fs::path full = (base / (path + ext)).lexically_normal();
        fs::path inside = full.lexically_relative(base);
        // A path such as "../x" normalizes to a place whose relative form starts with "..". An
        // absolute path replaces base when joined, so one that points elsewhere ends here too.
        if (inside.empty() || *inside.begin() == "..") return {};
        std::error_code ec;
        if (fs::is_regular_file(full, ec)) return full.generic_string();
    }
    return {};
}
}  // namespace

std::optional<std::string> BuiltinResources::LoadText(const std::string& path) {
    {
        // An added text wins over a file of the same path. The lock ends before the file is read,
        // so disk access does not hold up other callers.
        std::lock_guard lock(s().mutex);
        auto it = s().texts.find(path);
        if (it != s().texts.end()) return it->second;
    }
    std::string file = find(path, kTextExtensions);
    if (file.empty()) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Font* BuiltinResources::LoadFont(const std::string& path) {
    // Held through the file search and construction, so two threads asking for one path share a
    // single Font. A miss is not stored, and the next call searches again.
    std::lock_guard lock(s().mutex);
    auto it = s().fonts.find(path);
    if (it != s().fonts.end()) return it->second.get();
    std::string file = find(path, kFontExtensions);
    if (file.empty()) return nullptr;
    auto font = std::make_unique<Font>(fs::path(path).filename().string(), file);
    Font* raw = font.get();
    s().fonts[path] = std::move(font);
    return raw;
}

void BuiltinResources::addText(const std::string& path, std::string text) {
    std::lock_guard lock(s().mutex);
    s().texts[path] = std::move(text);
}

void BuiltinResources::addObject(const std::string& path, Object* object) {
    std::lock_guard lock(s().mutex);
    s().objects[path] = Ref<Object>(object);
}

Object* BuiltinResources::LoadObject(const std::string& path) {
    std::lock_guard lock(s().mutex);
    auto it = s().objects.find(path);
    // Null both for an unknown path and for an object destroyed since it was added.
    return it == s().objects.end() ? nullptr : it->second.get();
}

// Destroys the fonts, so pointers from LoadFont must not be used afterwards.
void BuiltinResources::reset() {
    std::lock_guard lock(s().mutex);
    s().texts.clear();
    s().fonts.clear();
    s().objects.clear();
}

}  // namespace engine
