#include "client/core/Utility.h"

#include <openssl/evp.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "client/core/DIDid.h"
#include "client/core/DOZuvora.h"
#include "client/core/FxLevel.h"
#include "client/core/I18NManager.h"
#include "client/core/PackageDef.h"
#include "engine/Application.h"
#include "engine/BuiltinResources.h"
#include "engine/GameObject.h"
#include "engine/Playables.h"
#include "engine/Quality.h"
#include "engine/Screen.h"
#include "engine/UIToolkit.h"
#include "engine/Volume.h"
#include "utility/security/Crc32.h"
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

struct DigestContext {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    DigestContext() {
        if (!ctx || EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1)
            throw std::runtime_error("MD5 is not available");
    }
    ~DigestContext() { EVP_MD_CTX_free(ctx); }
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;
    void update(const void* data, std::size_t n) {
        if (EVP_DigestUpdate(ctx, data, n) != 1) throw std::runtime_error("MD5 update failed");
    }
    std::array<unsigned char, 16> final() {
        std::array<unsigned char, 16> out{};
        unsigned int len = 0;
        if (EVP_DigestFinal_ex(ctx, out.data(), &len) != 1 || len != 16)
            throw std::runtime_error("MD5 failed");
        return out;
    }
};

std::array<unsigned char, 16> md5(const void* data, std::size_t n) {
    DigestContext d;
    d.update(data, n);
    return d.final();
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

bool isBase64Char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/';
}

// Compare-and-swap published handler list of RenderQualityChangeEvent.
struct QualityHandlers {
    std::vector<std::pair<int, Utility::RenderQualityChange>> list;
};
std::atomic<std::shared_ptr<const QualityHandlers>> gQualityHandlers{
    std::make_shared<const QualityHandlers>()};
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
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string Utility::GetFileExt(const std::string& path) {
    auto cut = path.rfind('.');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Utility::GetFilePathNoExt(const std::string& path) {
    auto cut = path.rfind('.');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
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
    DigestContext d;
    std::vector<char> block(1 << 16);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (in.gcount() > 0) d.update(block.data(), static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw std::ios_base::failure("Could not read file " + filePath);
    auto digest = d.final();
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
    std::string out(4 * ((text.size() + 2) / 3), '\0');
    int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string Utility::Base64Decode(const std::string& base64) {
    std::string clean;
    clean.reserve(base64.size());
    for (char c : base64)
        if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
    const FormatException bad("The input is not a valid Base-64 string.");
    if (clean.size() % 4 != 0) throw bad;
    std::size_t pad = 0;
    while (pad < 2 && pad < clean.size() && clean[clean.size() - 1 - pad] == '=') ++pad;
    for (std::size_t i = 0; i + pad < clean.size(); ++i)
        if (!isBase64Char(clean[i])) throw bad;
    if (clean.empty()) return {};
    std::string out(clean.size() / 4 * 3, '\0');
    int n =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0) throw bad;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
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
    auto current = gQualityHandlers.load();
    for (;;) {
        auto next = std::make_shared<QualityHandlers>(*current);
        next->list.emplace_back(id, handler);
        if (gQualityHandlers.compare_exchange_weak(current, std::shared_ptr<const QualityHandlers>(next)))
            return id;
    }
}

void Utility::RenderQualityChangeEvent::Remove(int id) {
    auto current = gQualityHandlers.load();
    for (;;) {
        auto next = std::make_shared<QualityHandlers>(*current);
        std::erase_if(next->list, [id](const auto& h) { return h.first == id; });
        if (next->list.size() == current->list.size()) return;
        if (gQualityHandlers.compare_exchange_weak(current, std::shared_ptr<const QualityHandlers>(next)))
            return;
    }
}

bool Utility::RenderQualityChangeEvent::HasHandlers() {
    return !gQualityHandlers.load()->list.empty();
}

void Utility::RenderQualityChangeEvent::Raise(ERenderQualityLevel level) {
    auto handlers = gQualityHandlers.load();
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
    if (auto* root = director->playableGraph().GetRootPlayable(0)) root->speed = speed;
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

}  // namespace ROZazuvi
