#include "client/core/helpers/Utility.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include "client/core/app/DOZuvora.h"
#include "client/core/app/FxLevel.h"
#include "client/core/app/PackageDef.h"
#include "client/core/data/I18NManager.h"
#include "client/core/log/DIDid.h"
#include "engine/async/Threading.h"
#include "engine/core/GameObject.h"
#include "engine/device/Application.h"
#include "engine/device/FileIO.h"
#include "engine/device/Quality.h"
#include "engine/device/Screen.h"
#include "engine/net/WebRequest.h"
#include "engine/render/BuiltinResources.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Volume.h"
#include "engine/timeline/Playables.h"
#include "engine/ui/UIToolkit.h"
#include "platform/AndroidBridge.h"
#include "platform/AndroidJavaObject.h"
#include "utility/security/Base64.h"
#include "utility/security/Crc32.h"
#include "utility/security/Digests.h"
#include "utility/strings/Format.h"

namespace ROZazuvi {

namespace fs = std::filesystem;
using engine::Application;
using engine::RuntimePlatform;

namespace {

std::string folderName() {
    std::string name = PackageDef::AppName;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

std::string hex(const unsigned char* bytes, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

std::array<unsigned char, 16> md5(const void* data, std::size_t n) {
    const auto digest =
        RAZoro::Orbit::Tools::Security::Md5::Compute(std::span(static_cast<const uint8_t*>(data), n));
    std::array<unsigned char, 16> out{};
    std::copy(digest.begin(), digest.end(), out.begin());
    return out;
}

uint32_t crc32Of(std::istream& in) {
    RAZoro::Orbit::Tools::Security::Crc32 crc;
    auto h = crc.ComputeHash(in);
    return (uint32_t(h[0]) << 24) | (uint32_t(h[1]) << 16) | (uint32_t(h[2]) << 8) | uint32_t(h[3]);
}

std::ifstream openForRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::ios_base::failure("Could not open file " + path);
    return in;
}

// Compare-and-swap published handler list of RenderQualityChangeEvent.
struct QualityHandlers {
    std::vector<std::pair<int, Utility::RenderQualityChange>> list;
};
// Copy on write: a raise walks the list it took, whatever is added or removed meanwhile.
std::mutex gQualityMutex;
std::shared_ptr<const QualityHandlers> gQualityHandlers = std::make_shared<const QualityHandlers>();

std::shared_ptr<const QualityHandlers> qualityHandlers() {
    std::lock_guard lock(gQualityMutex);
    return gQualityHandlers;
}
std::atomic<int> gNextHandler{1};

}  // namespace

// --- folder roots --------------------------------------------------------------------------------

std::string Utility::GameDataPath() {
    if (Application::isMobilePlatform()) return Application::persistentDataPath() + "/" + folderName() + "/";
    auto p = Application::platform();
    if (p == RuntimePlatform::WindowsPlayer || p == RuntimePlatform::OSXPlayer)
        return Application::streamingAssetsPath() + "/";
    return "D:/" + folderName() + "/";
}

std::string Utility::ContentPath() {
    switch (Application::platform()) {
        case RuntimePlatform::Android:
            return "jar:file://" + Application::dataPath() + "!/assets/";
        case RuntimePlatform::IPhonePlayer:
            return Application::dataPath() + "/Raw/";
        default:
            return Application::dataPath() + "/StreamingAssets/";
    }
}

std::string Utility::PackagePath() {
    switch (Application::platform()) {
        case RuntimePlatform::Android:
            return "jar:file://" + Application::dataPath() + "!/assets/";
        case RuntimePlatform::IPhonePlayer:
            return Application::dataPath() + "/Raw/";
        default:
            return Application::streamingAssetsPath() + "/";
    }
}

// --- text and path helpers -----------------------------------------------------------------------

std::string Utility::Replace(const std::string& text, const std::string& oldValue,
                             const std::string& newValue, int startIndex) {
    if (startIndex < 0 || static_cast<std::size_t>(startIndex) > text.size())
        throw std::out_of_range("startIndex is outside the text");
    auto at = text.find(oldValue, startIndex);
    if (at == std::string::npos || oldValue.empty()) return text;
    return text.substr(0, at) + newValue + text.substr(at + oldValue.size());
}

std::string Utility::GetText(const std::string& key, const std::vector<std::string>& args) {
    if (key.empty()) return {};
    std::string text = I18NManager::Instance().GetText(key);
    if (args.empty()) return text;
    std::vector<RAZoro::Orbit::Tools::Strings::FormatArg> values(args.begin(), args.end());
    return RAZoro::Orbit::Tools::Strings::Format(text, values);
}

std::string Utility::LoadTextRes(const std::string& path) {
    return engine::BuiltinResources::LoadText(path).value_or(std::string());
}

std::string Utility::ResolveFileName(const std::string& path, char separator) {
    auto cut = path.rfind(separator);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Utility::GetDirName(const std::string& path) {
    auto cut = path.rfind('/');
    if (cut == std::string::npos) throw std::out_of_range("GetDirName: the path has no \"/\": " + path);
    return path.substr(0, cut);
}

std::string Utility::GetFileExt(const std::string& path) {
    auto cut = path.rfind('.');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Utility::GetFilePathNoExt(const std::string& path) {
    auto cut = path.rfind('.');
    if (cut == std::string::npos) throw std::out_of_range("GetFilePathNoExt: the path has no \".\": " + path);
    return path.substr(0, cut);
}

bool Utility::IsInsideWritableRoot(const std::string& path) {
    // The file system reads a name only up to a NUL: the check and the write would see two paths.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    std::error_code ec;
    fs::path target = fs::weakly_canonical(fs::absolute(path), ec);
    if (ec) return false;
    for (const std::string& root :
         {GameDataPath(), Application::persistentDataPath(), Application::temporaryCachePath()}) {
        if (root.empty()) continue;
        fs::path base = fs::weakly_canonical(fs::absolute(root), ec);
        if (ec) continue;
        fs::path inside = target.lexically_relative(base);
        if (!inside.empty() && *inside.begin() != ".." && inside != ".") return true;
    }
    return false;
}

bool Utility::IsFileExists(const std::string& path) {
    return fs::is_regular_file(path);
}

void Utility::DeleteFile(const std::string& path) {
    fs::remove(path);
}

void Utility::WalkDir(const std::string& dirRoot, std::vector<std::string>& outFiles,
                      std::vector<std::string>& outPaths) {
    auto slashes = [](std::string s) {
        std::replace(s.begin(), s.end(), '\\', '/');
        return s;
    };
    std::vector<std::string> files, folders;
    for (const auto& e : fs::directory_iterator(dirRoot)) {
        // A link to a folder is not walked: it may lead out of the root, or back into it for ever.
        if (e.is_symlink() && e.is_directory()) continue;
        if (e.is_directory())
            folders.push_back(e.path().string());
        else
            files.push_back(e.path().string());
    }
    for (const auto& f : files)
        if (fs::path(f).extension() != ".meta") outFiles.push_back(slashes(f));
    for (const auto& d : folders) {
        outPaths.push_back(slashes(d));
        WalkDir(d, outFiles, outPaths);
    }
}

bool Utility::CleanClientRes() {
    const std::string root = GameDataPath();
    const std::string record = root + "Data/Infos/vs.xml";
    if (!fs::is_regular_file(record)) return false;
    fs::remove(record);
    if (fs::is_directory(root + "Data/Infos/Versions")) fs::remove_all(root + "Data/Infos/Versions");
    try {
        if (fs::is_directory(root + "Update")) fs::remove_all(root + "Update");
    } catch (const std::exception& e) {
        DIDid::Error(std::string("CleanRes Error ") + e.what());
    }
    return true;
}

double Utility::GetTimeStamp(bool bFull) {
    return GetTimeStamp(bFull, std::chrono::system_clock::now());
}

double Utility::GetTimeStamp(bool bFull, std::chrono::system_clock::time_point now) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    double units = bFull ? static_cast<double>(ns) / 1e9 : static_cast<double>(ns) / 1e6;
    return std::nearbyint(units);  // the default rounding mode sends halves to the even neighbour
}

// --- digests and encodings -----------------------------------------------------------------------

std::string Utility::CalcFileMD5(const std::string& filePath) {
    std::ifstream in = openForRead(filePath);
    RAZoro::Orbit::Tools::Security::Md5 md5;
    auto digest = md5.ComputeHash(in);
    if (in.bad()) throw std::ios_base::failure("Could not read file " + filePath);
    return hex(digest.data(), digest.size());
}

engine::Task<std::string> Utility::CalcFileMD5Async(std::string filePath) {
    // Named first: temporaries inside a co_await operand are not safe with every compiler.
    auto work = engine::runOnThreadPool([filePath] { return CalcFileMD5(filePath); });
    std::string digest = co_await work;
    DIDid::Debug("CalcFileMD5Async End: " + filePath);
    co_return digest;
}

std::string Utility::CalcMD5(const std::string& text) {
    auto digest = md5(text.data(), text.size());
    std::string out = hex(digest.data(), digest.size());
    if (out.size() < 32) out.insert(0, 32 - out.size(), '0');
    return out;
}

bool Utility::CalcMD5(std::span<const uint8_t> source, std::span<uint8_t> destination) {
    if (destination.size() < 16) return false;
    auto digest = md5(source.data(), source.size());
    std::copy(digest.begin(), digest.end(), destination.begin());
    return true;
}

uint32_t Utility::CalcCrc32(std::istream& stream) {
    return crc32Of(stream);
}

engine::Task<uint32_t> Utility::CalcFileCrc32(std::string filePath) {
    auto work = engine::runOnThreadPool([filePath] {
        std::ifstream in = openForRead(filePath);
        uint32_t value = crc32Of(in);
        if (in.bad()) throw std::ios_base::failure("Could not read file " + filePath);
        return value;
    });
    uint32_t crc = co_await work;
    DIDid::Debug("CalcFileCrc32 End: " + filePath);
    co_return crc;
}

std::string Utility::Base64Encode(const std::string& text) {
    return RAZoro::Orbit::Tools::Security::Base64::Encode(text);
}

std::string Utility::Base64Decode(const std::string& base64) {
    auto bytes = RAZoro::Orbit::Tools::Security::Base64::Decode(base64);
    if (!bytes) throw FormatException("The input is not a valid Base-64 string.");
    return std::move(*bytes);
}

// --- network and device --------------------------------------------------------------------------

bool Utility::CheckNetStatus() {
    if (!Application::isMobilePlatform()) return true;
    return Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

bool Utility::IsConnectedWiFi() {
    if (!Application::isMobilePlatform()) return true;
    return Application::internetReachability() == engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

bool Utility::IsSupportGpuInstancing() {
    return engine::QualitySettings::graphicsDeviceType() != engine::GraphicsDeviceType::OpenGLES2;
}

// --- render quality ------------------------------------------------------------------------------

int Utility::RenderQualityChangeEvent::Add(RenderQualityChange handler) {
    int id = gNextHandler.fetch_add(1);
    std::lock_guard lock(gQualityMutex);
    auto next = std::make_shared<QualityHandlers>(*gQualityHandlers);
    next->list.emplace_back(id, std::move(handler));
    gQualityHandlers = std::move(next);
    return id;
}

void Utility::RenderQualityChangeEvent::Remove(int id) {
    std::lock_guard lock(gQualityMutex);
    auto next = std::make_shared<QualityHandlers>(*gQualityHandlers);
    if (std::erase_if(next->list, [id](const auto& h) { return h.first == id; }) == 0) return;
    gQualityHandlers = std::move(next);
}

bool Utility::RenderQualityChangeEvent::HasHandlers() {
    return !qualityHandlers()->list.empty();
}

void Utility::RenderQualityChangeEvent::Raise(ERenderQualityLevel level) {
    auto handlers = qualityHandlers();
    for (const auto& [id, fn] : handlers->list) fn(level);
}

ERenderQualityLevel Utility::RenderQualityLevel() {
    return _RenderQualityLevel();
}

ERenderQualityLevel Utility::_RenderQualityLevel() {
    return static_cast<ERenderQualityLevel>(engine::QualitySettings::GetQualityLevel());
}

void Utility::_RenderQualityLevel(ERenderQualityLevel level) {
    engine::QualitySettings::SetQualityLevel(static_cast<int>(level), false);
    if (RenderQualityChangeEvent::HasHandlers()) RenderQualityChangeEvent::Raise(level);
}

float Utility::_RenderScale() {
    return engine::QualitySettings::renderScale();
}
void Utility::_RenderScale(float scale) {
    engine::QualitySettings::setRenderScale(scale);
}

void Utility::SetQualityLevel(int qualityLevel, int fxLevel) {
    int level =
        fxLevel == -1 ? static_cast<int>(ERenderQualityLevel::VeryLow) : std::clamp(qualityLevel, 0, 2);
    _RenderQualityLevel(static_cast<ERenderQualityLevel>(level));
    int h = engine::Screen::height();
    FxLevel::FxDeviceLevel = static_cast<EFxLevel>(fxLevel);
    double scale;
    int lod;
    switch (engine::QualitySettings::GetQualityLevel()) {
        case 2:
            scale = 1.0;
            lod = 500;
            break;
        case 1:
            scale = 0.9;
            lod = 400;
            break;
        case 0:
            scale = std::max(720.0 / h * 0.9, 0.8);
            lod = 300;
            break;
        default:
            scale = std::max(720.0 / h * 0.9, 0.6);
            lod = 300;
            break;
    }
    _RenderScale(static_cast<float>(scale));
    engine::QualitySettings::setGlobalMaximumLOD(lod);
    // The root applies its own part with the level as asked, not the limited one.
    if (DOZuvora::HasInstance()) DOZuvora::Instance()->SetQualityLevel(qualityLevel);
}

void Utility::SetBloomActive(bool active) {
    for (engine::Volume* v : engine::Volume::GetVolumes(~0))
        if (v->profile)
            if (auto* bloom = v->profile->TryGet<engine::Bloom>()) bloom->active = active;
}

void Utility::SetGlowLevel(int level) {
    SetBloomActive(level != 0);
}

void Utility::SetBloomIntensity(float intensity) {
    engine::GameObject* go = engine::GameObject::Find("Bloom Volume");
    if (!go) return;
    auto* volume = go->GetComponent<engine::Volume>();
    if (!volume || !volume->profile) return;
    if (auto* bloom = volume->profile->TryGet<engine::Bloom>()) bloom->intensity = intensity;
}

namespace {
void setTimelineSpeed(engine::GameObject* go, double speed) {
    if (engine::isNull(go)) return;
    auto* director = go->GetComponent<engine::PlayableDirector>();
    if (!director) return;
    director->playableGraph().GetRootPlayable(0).SetSpeed(speed);  // no graph: nothing happens
}
}  // namespace

void Utility::PauseTimeline(engine::GameObject* go) {
    setTimelineSpeed(go, 0.0);
}
void Utility::ResumeTimeline(engine::GameObject* go) {
    setTimelineSpeed(go, 1.0);
}

std::array<float, 4> Utility::GetGComponentActualBounds(const engine::ui::GComponent* component) {
    if (!component) return {0, 0, 0, 0};
    engine::Vector2 local{0, 0};
    if (component->pivotAsAnchor)
        local = {-component->width * component->pivotX, -component->height * component->pivotY};
    engine::Vector2 global = component->LocalToGlobal(local);
    float s = engine::ui::UIContentScaler::scaleFactor();
    return {global.x, global.y, component->width * s, component->height * s};
}

int Utility::SetCullingMask(int mask, int n, bool flag) {
    uint32_t bit = 1u << (static_cast<uint32_t>(n) & 31u);
    uint32_t m = static_cast<uint32_t>(mask);
    return static_cast<int>(flag ? (m | bit) : (m & ~bit));
}

bool Utility::GetCullingMaskState(int mask, int n) {
    return (static_cast<uint32_t>(mask) >> (static_cast<uint32_t>(n) & 31u)) & 1u;
}

// --- application restart and device queries -----------------------------------------------------

namespace {
// FLAG_ACTIVITY_NEW_TASK | FLAG_ACTIVITY_CLEAR_TOP | FLAG_ACTIVITY_CLEAR_TASK
constexpr int32_t kRestartIntentFlags = 0x10000000 | 0x04000000 | 0x00008000;
constexpr int64_t kMebibyte = 1048576;
constexpr const char* kMemoryInfoClass = "android.app.ActivityManager$MemoryInfo";

// A null answer where the device would have raised a NullPointerException.
platform::JavaObjectPtr require(platform::JavaObjectPtr object, const std::string& what) {
    if (!object) throw platform::BridgeException("java.lang.NullPointerException: " + what + " is null");
    return object;
}
}  // namespace

void Utility::RestartApp() {
    try {
        platform::JavaObjectPtr activity = platform::currentActivity();
        if (!activity) {
            DIDid::Error("RestartApp failed: currentActivity is null");
            Application::Quit();
            return;
        }
        RestartAndroidAppByIntent(activity);
    } catch (const std::exception& e) {
        DIDid::Error(std::string("RestartApp failed: ") + e.what());
        Application::Quit();
    }
}

void Utility::RestartAndroidAppByIntent(const std::shared_ptr<platform::JavaObject>& currentActivity) {
    auto activity = require(currentActivity, "currentActivity");
    auto context =
        require(activity->Call<platform::JavaObjectPtr>("getApplicationContext"), "applicationContext");
    auto packageManager =
        require(context->Call<platform::JavaObjectPtr>("getPackageManager"), "packageManager");
    std::string packageName = context->Call<std::string>("getPackageName");
    auto intent = packageManager->Call<platform::JavaObjectPtr>("getLaunchIntentForPackage", packageName);
    if (!intent) {
        DIDid::Error("RestartApp failed: launchIntent is null, package=" + packageName);
        Application::Quit();
        return;
    }
    intent->Call<platform::JavaValue>("addFlags", kRestartIntentFlags);
    context->Call("startActivity", intent);
    try {
        activity->Call("finishAffinity");
    } catch (const std::exception&) {
        activity->Call("finish");
    }
    platform::AndroidJavaClass process("android.os.Process");
    process.CallStatic("killProcess", process.CallStatic<int32_t>("myPid"));
    platform::AndroidJavaClass("java.lang.System").CallStatic("exit", 0);
}

std::shared_ptr<platform::JavaObject> Utility::GetMemoryInfo() {
    auto activity = require(platform::currentActivity(), "currentActivity");
    auto manager =
        require(activity->Call<platform::JavaObjectPtr>("getSystemService", "activity"), "activity service");
    platform::AndroidJavaObject info(kMemoryInfoClass);
    manager->Call("getMemoryInfo", info.object());
    return info.object();
}

int Utility::GetAvailMemory() {
    return static_cast<int>(platform::getField(GetMemoryInfo(), "availMem").asLong() / kMebibyte);
}

int Utility::GetTotalMemory() {
    return static_cast<int>(platform::getField(GetMemoryInfo(), "totalMem").asLong() / kMebibyte);
}

std::unique_ptr<engine::RenderTexture> Utility::CreateRenderTextureForUI(int width, int height) {
    auto rt = std::make_unique<engine::RenderTexture>(width, height, 24, engine::RenderTextureFormat::ARGB32);
    rt->setName("UIModelRT");
    return rt;
}

void Utility::ConnectCameraToRT(engine::Camera* modelCamera, engine::RenderTexture* rt) {
    if (engine::isNull(modelCamera) || engine::isNull(rt)) return;
    modelCamera->setTargetTexture(rt);
}

// --- remote images -------------------------------------------------------------------------------

namespace {

struct ImageWaiter {
    Utility::ImageLoaded onLoaded;
    Utility::ImageProgress onProgress;
    Utility::ImageFailed onFailed;
};

struct ImageDownload {
    std::string url;
    std::vector<ImageWaiter> waiters;
    std::string cacheFile;
    uint64_t generation = 0;
    // While on the network.
    std::unique_ptr<engine::net::WebRequest> request;
};

// Main thread only, except `generation`, which workers read to learn that the caches were cleared.
struct ImageCache {
    // The web requests' own state is made first, so that it outlives the requests held here at exit.
    ImageCache() { engine::net::WebRequests::running(); }
    std::map<std::string, std::shared_ptr<engine::Texture2D>> memory;
    std::map<uint64_t, ImageDownload> running;
    // The download that fills the caches for an address; cleared with the caches.
    std::map<std::string, uint64_t> pending;
    uint64_t nextDownload = 1;
    std::atomic<uint64_t> generation{0};
};
ImageCache& imageCache() {
    static ImageCache c;
    return c;
}

// What one remote image may take, on the wire and in the disk cache: remote images are pictures
// for the interface, far smaller than this.
constexpr std::size_t kMaxRemoteImageBytes = 32 << 20;
// A server that sends nothing for half a minute has failed.
constexpr int kImageStallSeconds = 30;

struct FetchResult {
    bool ok = false;
    engine::DecodedImage image;
    std::string error;
};

FetchResult failed(std::string error) {
    FetchResult r;
    r.error = std::move(error);
    return r;
}

bool isWebAddress(const std::string& url) {
    auto lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

std::string imageCacheFolder() {
    std::string root = Application::temporaryCachePath();
    if (root.empty()) root = Application::persistentDataPath();
    return root.empty() ? std::string() : (fs::path(root) / "RemoteImages").string();
}

// Named by the address's digest, so nothing of the address reaches the file system.
std::string imageCacheFile(const std::string& folder, const std::string& url) {
    return folder.empty() ? std::string() : (fs::path(folder) / (Utility::CalcMD5(url) + ".png")).string();
}

bool readWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Whole or not at all, so that a reader never sees half an image. A cache that cannot be written
// only means the image is fetched again.
void storeAtomically(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string error;
    engine::tryWriteFileAtomically(path, bytes, error);
}

std::span<const uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// On a worker. Not ok when the disk cache has no usable copy; a damaged one is removed.
FetchResult readCachedImage(const std::string& cacheFile) {
    FetchResult r;
    std::string bytes;
    std::error_code ec;
    if (cacheFile.empty() || fs::file_size(cacheFile, ec) > kMaxRemoteImageBytes || ec ||
        !readWholeFile(cacheFile, bytes))
        return r;
    if (engine::Texture2D::DecodeImage(asBytes(bytes), r.image, r.error))
        r.ok = true;
    else
        fs::remove(cacheFile, ec);  // fetched again
    return r;
}

// On a worker: the downloaded answer becomes the image, and the disk cache's copy unless the caches
// were cleared meanwhile.
FetchResult decodeDownloaded(const std::string& bytes, const std::string& cacheFile, uint64_t generation) {
    FetchResult r;
    std::string why;
    if (!engine::Texture2D::DecodeImage(asBytes(bytes), r.image, why))
        return failed("the answer is not an image (" + why + ")");
    if (!cacheFile.empty() && generation == imageCache().generation.load()) storeAtomically(cacheFile, bytes);
    r.ok = true;
    return r;
}

// Runs `work` on a worker and hands its result to `then` on the main thread; a throw is a failure.
void offMainThread(std::function<FetchResult()> work, std::function<void(FetchResult)> then) {
    engine::ThreadPool::shared().post([work = std::move(work), then = std::move(then)] {
        FetchResult result;
        try {
            result = work();
        } catch (const std::exception& e) {
            result = failed(e.what());
        }
        auto done = std::make_shared<FetchResult>(std::move(result));
        engine::MainThreadQueue::post([then, done] { then(std::move(*done)); });
    });
}

// One caller's failing callback must not keep the others from their answer.
template <class F, class... A>
void answer(const F& fn, A&&... args) {
    if (!fn) return;
    try {
        fn(std::forward<A>(args)...);
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
}

void reportImageProgress(uint64_t id, float fraction) {
    auto& cache = imageCache();
    auto it = cache.running.find(id);
    if (it == cache.running.end()) return;
    auto waiters = it->second.waiters;  // a callback may start other loads
    for (const auto& w : waiters) answer(w.onProgress, fraction);
}

// Takes the download out; `fillsCache` tells whether it is still the one of its address.
std::optional<ImageDownload> takeDownload(uint64_t id, bool& fillsCache) {
    auto& cache = imageCache();
    auto node = cache.running.extract(id);
    if (node.empty()) return std::nullopt;
    ImageDownload download = std::move(node.mapped());
    auto pending = cache.pending.find(download.url);
    fillsCache = pending != cache.pending.end() && pending->second == id;
    if (fillsCache) cache.pending.erase(pending);
    return download;
}

void finishImage(uint64_t id, FetchResult result) {
    bool fillsCache = false;
    auto download = takeDownload(id, fillsCache);
    if (!download) return;
    if (!result.ok) {
        DIDid::Error("LoadRemoteImage failed: " + download->url + ", " + result.error);
        for (const auto& w : download->waiters) answer(w.onFailed, result.error);
        return;
    }
    auto texture = std::make_shared<engine::Texture2D>(download->url);
    texture->SetImage(std::move(result.image));
    if (fillsCache) imageCache().memory[download->url] = texture;
    for (const auto& w : download->waiters) answer(w.onLoaded, texture);
}

// The answer's bytes, up to the limit of one image: a larger answer, announced or sent, is refused.
class ImageBody : public engine::net::DownloadHandler {
public:
    explicit ImageBody(uint64_t id) : id_(id) {}

    bool ReceiveData(const uint8_t* data, int length) override {
        if (length < 0) return false;
        const auto n = static_cast<std::size_t>(length);
        if (tooLarge_ || n > kMaxRemoteImageBytes - bytes_.size()) {
            tooLarge_ = true;
            return false;
        }
        bytes_.append(reinterpret_cast<const char*>(data), n);
        reportProgress();
        return true;
    }
    void ReceiveResponseCode(long code) override { image_ = code >= 200 && code < 300; }
    void ReceiveContentLengthHeader(uint64_t length) override {
        expected_ = length;
        if (length > kMaxRemoteImageBytes) tooLarge_ = true;
    }
    float GetProgress() const override {
        return expected_ ? static_cast<float>(static_cast<double>(bytes_.size()) / expected_) : 0.0f;
    }
    void Dispose() override { std::string().swap(bytes_); }

    bool tooLarge() const { return tooLarge_; }
    std::string take() { return std::exchange(bytes_, {}); }

private:
    // Whole percents of an image whose size is known.
    void reportProgress() {
        if (!image_ || expected_ == 0) return;
        const int percent = static_cast<int>(std::min<uint64_t>(bytes_.size() * 100 / expected_, 100));
        if (percent == lastPercent_) return;
        lastPercent_ = percent;
        // This runs inside the transfer: callers hear of it once the network code has returned.
        engine::MainThreadQueue::post([id = id_, fraction = static_cast<float>(percent) / 100.0f] {
            reportImageProgress(id, fraction);
        });
    }

    uint64_t id_;
    std::string bytes_;
    uint64_t expected_ = 0;
    int lastPercent_ = -1;
    bool image_ = false;
    bool tooLarge_ = false;
};

void imageDownloaded(uint64_t id, ImageBody& body, bool canceled) {
    auto& cache = imageCache();
    auto it = cache.running.find(id);
    if (it == cache.running.end()) return;
    if (canceled) {
        // The player is going away: nobody is left to answer.
        bool fillsCache = false;
        takeDownload(id, fillsCache);
        return;
    }
    ImageDownload& download = it->second;
    auto request = std::move(download.request);
    const long status = request->responseCode();
    if (body.tooLarge())
        return finishImage(id,
                           failed(fmt::format("the answer is larger than {} bytes", kMaxRemoteImageBytes)));
    if (request->result() != engine::net::WebRequestResult::Success &&
        request->result() != engine::net::WebRequestResult::ProtocolError)
        return finishImage(id, failed(request->error()));
    if (status < 200 || status >= 300)
        return finishImage(id, failed("HTTP status " + std::to_string(status)));
    auto work = [bytes = body.take(), file = download.cacheFile, generation = download.generation] {
        return decodeDownloaded(bytes, file, generation);
    };
    offMainThread(work, [id](FetchResult r) { finishImage(id, std::move(r)); });
}

// The disk cache had no copy: the image comes from the network.
void startImageDownload(uint64_t id) {
    auto it = imageCache().running.find(id);
    if (it == imageCache().running.end()) return;
    ImageDownload& download = it->second;
    try {
        auto body = std::make_shared<ImageBody>(id);
        download.request = engine::net::WebRequest::Get(download.url);
        auto& request = *download.request;
        request.downloadHandler = body;
        request.redirectLimit = 5;
        request.replyTimeout = kImageStallSeconds;
        request.stallTimeout = kImageStallSeconds;
        request.SendWebRequest();
        // May answer at once (an address the request refuses), so nothing of the download is used after.
        request.completion().onCompleted(
            [id, body](const engine::Task<>& done) { imageDownloaded(id, *body, done.isCanceled()); });
    } catch (const std::exception& e) {
        finishImage(id, failed(e.what()));
    }
}

}  // namespace

void Utility::LoadRemoteImage(const std::string& url, ImageLoaded onLoaded, ImageProgress onProgress,
                              ImageFailed onFailed) {
    if (!isWebAddress(url)) {
        const std::string error = "not an http or https address";
        DIDid::Error("LoadRemoteImage failed: " + url + ", " + error);
        answer(onFailed, error);
        return;
    }
    auto& cache = imageCache();
    if (auto hit = cache.memory.find(url); hit != cache.memory.end()) {
        auto texture = hit->second;
        answer(onLoaded, texture);
        return;
    }
    ImageWaiter waiter{std::move(onLoaded), std::move(onProgress), std::move(onFailed)};
    if (auto on = cache.pending.find(url); on != cache.pending.end()) {
        cache.running[on->second].waiters.push_back(std::move(waiter));
        return;
    }
    uint64_t id = cache.nextDownload++;
    ImageDownload& download = cache.running[id];
    download.url = url;
    download.waiters.push_back(std::move(waiter));
    download.cacheFile = imageCacheFile(imageCacheFolder(), url);
    download.generation = cache.generation.load();
    cache.pending[url] = id;

    offMainThread([file = download.cacheFile] { return readCachedImage(file); },
                  [id](FetchResult cached) {
                      if (cached.ok)
                          finishImage(id, std::move(cached));
                      else
                          startImageDownload(id);
                  });
}

void Utility::RemoveImageFromCache(const std::string& url) {
    imageCache().memory.erase(url);
    std::string file = imageCacheFile(imageCacheFolder(), url);
    std::error_code ec;
    if (!file.empty()) fs::remove(file, ec);
}

void Utility::ClearImageCache() {
    auto& cache = imageCache();
    cache.generation.fetch_add(1);
    cache.memory.clear();
    cache.pending.clear();
    std::string folder = imageCacheFolder();
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
}

}  // namespace ROZazuvi
