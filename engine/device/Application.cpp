/*
 * Keeps the process-wide application state and the handler tables in function-local statics, and
 * turns packed-file paths into local ones. The add functions store callbacks under ids; the raise
 * functions walk a copy of a table and run each entry through runGuarded. Low-memory and
 * memory-level events pass through onMain, while quitting handlers run on the calling thread.
 * StreamingAssets takes its folders from Application, so until configure has set a content folder,
 * resolve returns an empty string.
 */
#include "engine/device/Application.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/async/Threading.h"
#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
struct Handlers {
    // One counter serves all three tables, so an id occurs in at most one of them and
    // removeHandler can erase it from each without knowing its kind.
    int next = 1;
    std::map<int, std::function<void()>> lowMemory;
    std::map<int, std::function<void(MemoryUsageLevel)>> memoryLevel;
    std::map<int, std::function<void()>> quitting;
};
Handlers& handlers() {
    static Handlers h;
    return h;
}
const std::string kPackagePrefix = "jar:file://";
const std::string kPackageAssets = "!/assets";

// On the main thread now, else handed to it.
void onMain(std::function<void()> fn) {
    // With no main thread known, the function runs on the caller instead of waiting in the queue.
    if (isMainThread() || !hasMainThread())
        fn();
    else
        MainThreadQueue::post(std::move(fn));
}
}  // namespace

Application::State& Application::s() {
    static State st;
    return st;
}

void Application::configure(const Paths& paths) {
    s().paths = paths;
}

bool Application::isMobilePlatform() {
    return s().platform == RuntimePlatform::Android || s().platform == RuntimePlatform::IPhonePlayer;
}

std::string Application::streamingAssetsPath() {
    if (s().platform == RuntimePlatform::Android) return kPackagePrefix + s().paths.data + kPackageAssets;
    return s().paths.content;
}

void Application::Quit(int exitCode) {
    s().quitRequested = true;
    s().exitCode = exitCode;
}

void Application::OpenURL(const std::string& url) {
    // Scripts decide how often this runs: only the latest addresses are kept.
    constexpr std::size_t kKept = 64;
    Debug::Log("OpenURL " + url);
    auto& opened = s().openedURLs;
    // At 64 entries the oldest is dropped before the new one is added, so the newest is at the
    // back.
    if (opened.size() >= kKept) opened.erase(opened.begin());
    opened.push_back(url);
}

int Application::addLowMemory(std::function<void()> fn) {
    int id = handlers().next++;
    handlers().lowMemory[id] = std::move(fn);
    return id;
}
int Application::addMemoryUsageChanged(std::function<void(MemoryUsageLevel)> fn) {
    int id = handlers().next++;
    handlers().memoryLevel[id] = std::move(fn);
    return id;
}
int Application::addQuitting(std::function<void()> fn) {
    int id = handlers().next++;
    handlers().quitting[id] = std::move(fn);
    return id;
}
void Application::removeHandler(int id) {
    handlers().lowMemory.erase(id);
    handlers().memoryLevel.erase(id);
    handlers().quitting.erase(id);
}

void Application::raiseLowMemory() {
    onMain([] {
        // The copy lets a handler add or remove handlers without upsetting the loop; one removed
        // during the walk is still called this time.
        for (auto& [id, fn] : std::map(handlers().lowMemory)) runGuarded("a low-memory handler", fn);
    });
}

void Application::raiseMemoryUsageChanged(MemoryUsageLevel level) {
    onMain([level] {
        for (auto& [id, fn] : std::map(handlers().memoryLevel))
            runGuarded("a memory-level handler", [&fn = fn, level] { fn(level); });
    });
}

void Application::raiseQuitting() {
    // Set before the handlers run, so that they already see quitting() as true.
    s().quitting = true;
    for (auto& [id, fn] : std::map(handlers().quitting)) runGuarded("a quitting handler", fn);
}

void Application::reset() {
    // Ids start again at 1 after this, so ids from before the reset must not be used any more.
    s() = State{};
    handlers() = Handlers{};
}

std::string StreamingAssets::resolve(const std::string& path) {
    const std::string& content = Application::contentFolder();
    if (content.empty()) return {};
    std::string rel = path;
    const std::string prefix = kPackagePrefix + Application::dataPath() + kPackageAssets;
    if (rel.rfind(prefix, 0) == 0) {
        rel = rel.substr(prefix.size());
    } else if (rel.rfind(kPackagePrefix, 0) == 0) {
        return {};  // a package path of another application
    } else if (rel.rfind(content, 0) == 0) {
        // Tested before is_absolute, since the content folder is itself usually an absolute path.
        rel = rel.substr(content.size());
    } else if (fs::path(rel).is_absolute()) {
        return {};
    }
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    fs::path base = fs::path(content).lexically_normal();
    // Leading slashes must be gone by now: joining an absolute path would discard base.
    fs::path full = (base / rel).lexically_normal();
    fs::path inside = full.lexically_relative(base);
    // Judged on the normalized text, so the file need not exist: "a/../b" becomes "b" and passes,
    // while "../b" starts with ".." and is refused.
    if (inside.empty() || *inside.begin() == "..") return {};
    return full.generic_string();
}

bool StreamingAssets::exists(const std::string& path) {
    std::string p = resolve(path);
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

bool StreamingAssets::readAll(const std::string& path, std::string& out) {
    std::string p = resolve(path);
    if (p.empty()) return false;
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Reached only once the file is open, so out keeps its old content when opening fails.
    out = ss.str();
    return true;
}

}  // namespace engine
