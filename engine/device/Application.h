#pragma once
// The running application: folders, platform, frame rate and process events.
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class RuntimePlatform {
    Android,
    IPhonePlayer,
    WindowsPlayer,
    OSXPlayer,
    LinuxPlayer,
    WindowsEditor,
    OSXEditor
};
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
// Memory pressure reported by the device.
enum class MemoryUsageLevel { Unknown = 0, Low = 1, Medium = 2, High = 3, Critical = 4 };

class Application {
public:
    struct Paths {
        std::string persistentData;  // writable, kept across runs
        std::string content;         // the installed package's packed files
        std::string data;            // the installed application's data folder
        std::string temporaryCache;
    };
    static void configure(const Paths& paths);
    static const std::string& persistentDataPath() { return s().paths.persistentData; }
    static const std::string& dataPath() { return s().paths.data; }
    static const std::string& temporaryCachePath() { return s().paths.temporaryCache; }
    // Where packed files are read from: the package form "jar:file://" + dataPath + "!/assets" on
    // Android (read through StreamingAssets), the content folder elsewhere.
    static std::string streamingAssetsPath();
    static const std::string& contentFolder() { return s().paths.content; }

    static RuntimePlatform platform() { return s().platform; }
    static void setPlatform(RuntimePlatform p) { s().platform = p; }
    static bool isMobilePlatform();
    static bool isEditor() {
        return s().platform == RuntimePlatform::WindowsEditor || s().platform == RuntimePlatform::OSXEditor;
    }
    static bool isPlaying() { return s().playing; }
    // The player sets it; tests clear it to run what the engine does outside play (editor previews).
    static void setPlaying(bool playing) { s().playing = playing; }
    static const std::string& productName() { return s().productName; }
    static void setProductName(std::string n) { s().productName = std::move(n); }
    static const std::string& version() { return s().version; }
    static void setVersion(std::string v) { s().version = std::move(v); }

    static int targetFrameRate() { return s().targetFrameRate; }
    static void setTargetFrameRate(int fps) { s().targetFrameRate = fps; }
    static bool runInBackground() { return s().runInBackground; }
    static void setRunInBackground(bool v) { s().runInBackground = v; }
    static NetworkReachability internetReachability() { return s().reachability; }
    static void setInternetReachability(NetworkReachability r) { s().reachability = r; }

    // Asks the player to stop after the current frame.
    static void Quit(int exitCode = 0);
    static bool quitRequested() { return s().quitRequested; }
    static int exitCode() { return s().exitCode; }

    // Hands an address to the system's handler for addresses (browser or store). The stand-in device
    // has none: it writes the address to the log, records it (the latest 64) and opens nothing.
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& openedURLs() { return s().openedURLs; }

    // Process notifications; handlers run on the main thread.
    static int addLowMemory(std::function<void()> fn);
    static int addMemoryUsageChanged(std::function<void(MemoryUsageLevel)> fn);
    static int addQuitting(std::function<void()> fn);
    // The quitting notification has gone out: nothing that waits for the player will be answered.
    static bool quitting() { return s().quitting; }
    static void removeHandler(int id);
    // Raised by the device (tests, the platform stand-ins).
    static void raiseLowMemory();
    static void raiseMemoryUsageChanged(MemoryUsageLevel level);

private:
    friend class Player;
    struct State {
        Paths paths;
        RuntimePlatform platform = RuntimePlatform::Android;
        bool playing = false;
        std::string productName = "fishclient";
        std::string version = "1.0.0";
        int targetFrameRate = -1;
        bool runInBackground = false;
        NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
        bool quitRequested = false;
        bool quitting = false;
        int exitCode = 0;
        std::vector<std::string> openedURLs;
    };
    static State& s();
    static void raiseQuitting();
    static void reset();
};

// Reads the application's packed files: accepts the package form of streamingAssetsPath and plain
// paths below the content folder.
class StreamingAssets {
public:
    // Local file path for a packed-file path; empty when it points outside the content folder.
    static std::string resolve(const std::string& path);
    static bool exists(const std::string& path);
    // The whole file; false when it cannot be read.
    static bool readAll(const std::string& path, std::string& out);
};

}  // namespace engine
