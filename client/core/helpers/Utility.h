#pragma once
// Helpers shared by the client core, the bundle layer and the scripts: the three folder roots of
// every data file, text and path helpers, digests and Base64, network queries, a directory walk, the
// clean-up of downloaded resources, a time stamp and the render-quality switches; restarting the
// application, device memory, render textures for interface models and the remote image loader.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/async/Task.h"
#include "utility/strings/Format.h"

namespace engine {
class Camera;
class GameObject;
class RenderTexture;
class Texture2D;
namespace ui {
class GComponent;
}
}  // namespace engine

namespace platform {
class JavaObject;
}

namespace ROZazuvi {

// Index of the engine quality level; VeryLow is the lowest setting although its number is highest.
enum class ERenderQualityLevel : int32_t { Low = 0, Medium = 1, High = 2, VeryLow = 3 };

// Text that is not valid Base64, or a malformed composite format.
using FormatException = RAZoro::Orbit::Tools::Strings::FormatException;

class Utility {
public:
    // --- folder roots, each ending with "/" ---
    // Writable folder of downloaded and updated files.
    static std::string GameDataPath();
    // The files packed into the application; on Android the package form that StreamingAssets reads.
    static std::string ContentPath();
    static std::string PackagePath();

    // --- text and path helpers ---
    // Replaces the first `oldValue` at or after `startIndex` (ordinal comparison); throws
    // std::out_of_range when startIndex is beyond the text.
    static std::string Replace(const std::string& text, const std::string& oldValue,
                               const std::string& newValue, int startIndex);
    // The translation of `key`, composite-formatted ("{0}", "{1}", ...) with `args` when there are any.
    static std::string GetText(const std::string& key, const std::vector<std::string>& args = {});
    // Text of the built-in text resource at `path`; empty when there is none.
    static std::string LoadTextRes(const std::string& path);
    static std::string ResolveFileName(const std::string& path, char separator);
    // The part before the last "/"; empty without one.
    static std::string GetDirName(const std::string& path);
    // The part after the last "."; the whole path without one.
    static std::string GetFileExt(const std::string& path);
    // The part before the last "."; empty without one.
    static std::string GetFilePathNoExt(const std::string& path);
    static bool IsFileExists(const std::string& path);
    // Whether a path lies inside a folder the client writes (the game data, the persistent data or
    // the temporary cache): the only places where paths that scripts give may change files.
    static bool IsInsideWritableRoot(const std::string& path);
    static void DeleteFile(const std::string& path);
    // Appends files (".meta" skipped) and folders below `dirRoot`, depth first, folders before their
    // files. Links to folders are neither listed nor walked.
    static void WalkDir(const std::string& dirRoot, std::vector<std::string>& outFiles,
                        std::vector<std::string>& outPaths);
    // Drops the downloaded version records and updates; false when there is no "Data/Infos/vs.xml".
    static bool CleanClientRes();
    // Seconds (bFull) or milliseconds since 1970-01-01 UTC, rounded halves to even.
    static double GetTimeStamp(bool bFull);
    static double GetTimeStamp(bool bFull, std::chrono::system_clock::time_point now);

    // --- digests and encodings ---
    static std::string CalcFileMD5(const std::string& filePath);
    static engine::Task<std::string> CalcFileMD5Async(std::string filePath);
    static std::string CalcMD5(const std::string& text);
    static bool CalcMD5(std::span<const uint8_t> source, std::span<uint8_t> destination);
    // From the stream's position to its end.
    static uint32_t CalcCrc32(std::istream& stream);
    static engine::Task<uint32_t> CalcFileCrc32(std::string filePath);
    static std::string Base64Encode(const std::string& text);
    // Throws FormatException for text that is not Base64.
    static std::string Base64Decode(const std::string& base64);

    // --- network and device ---
    static bool CheckNetStatus();
    static bool IsConnectedWiFi();
    static bool IsSupportGpuInstancing();

    // --- render quality ---
    static ERenderQualityLevel RenderQualityLevel();
    static void SetQualityLevel(int qualityLevel, int fxLevel);
    static void SetBloomActive(bool active);
    static void SetGlowLevel(int level);
    static void SetBloomIntensity(float intensity);
    static void PauseTimeline(engine::GameObject* go);
    static void ResumeTimeline(engine::GameObject* go);
    // (x, y, width * s, height * s) of the component in global coordinates, s the content scale.
    static std::array<float, 4> GetGComponentActualBounds(const engine::ui::GComponent* component);
    static int SetCullingMask(int mask, int n, bool flag);
    static bool GetCullingMaskState(int mask, int n);

    // --- application restart and device queries ---
    // Relaunches the application through its launch intent and ends this process; on any failure
    // it logs "RestartApp failed: ..." and quits.
    static void RestartApp();
    // The restart proper; raises the bridge's exception when a step fails.
    static void RestartAndroidAppByIntent(const std::shared_ptr<platform::JavaObject>& currentActivity);
    // The "android.app.ActivityManager$MemoryInfo" filled by the activity manager; raises the
    // bridge's exception when the device cannot answer.
    static std::shared_ptr<platform::JavaObject> GetMemoryInfo();
    // Whole mebibytes, rounded down.
    static int GetAvailMemory();
    static int GetTotalMemory();
    static bool IsQKSS() { return false; }
    // Size as given, 24-bit depth, ARGB32 colour, named "UIModelRT"; not yet created on the device.
    static std::unique_ptr<engine::RenderTexture> CreateRenderTextureForUI(int width, int height);
    // The camera renders into the texture; nothing when either is missing.
    static void ConnectCameraToRT(engine::Camera* modelCamera, engine::RenderTexture* rt);

    // --- remote images ---
    using ImageLoaded = std::function<void(const std::shared_ptr<engine::Texture2D>&)>;
    // Fraction of the download done, 0 to 1; only while downloading with a known size.
    using ImageProgress = std::function<void(float)>;
    using ImageFailed = std::function<void(const std::string& error)>;
    // Loads a PNG image from an http(s) address, from the memory cache, the disk cache (under the
    // temporary-cache folder) or the network; callers asking for an address already on its way
    // wait for that download. Callbacks run on the main thread; a memory-cache hit answers at once.
    // Server certificates are always verified (the engine's web request and its trust settings).
    static void LoadRemoteImage(const std::string& url, ImageLoaded onLoaded, ImageProgress onProgress = {},
                                ImageFailed onFailed = {});
    // Drops the address from the memory and disk caches.
    static void RemoveImageFromCache(const std::string& url);
    // Empties both caches. Downloads on their way still answer their callers but fill no cache.
    static void ClearImageCache();

    // Raised with the new level whenever the quality level is written. Handlers may be added and
    // removed from any thread.
    using RenderQualityChange = std::function<void(ERenderQualityLevel)>;
    class RenderQualityChangeEvent {
    public:
        static int Add(RenderQualityChange handler);
        static void Remove(int id);
        static bool HasHandlers();
        static void Raise(ERenderQualityLevel level);
    };

private:
    static ERenderQualityLevel _RenderQualityLevel();
    static void _RenderQualityLevel(ERenderQualityLevel level);
    static float _RenderScale();
    static void _RenderScale(float scale);
};

}  // namespace ROZazuvi
