#pragma once
// Stand-in for the audio middleware: the initialiser component that a scene carries and that is
// configured before it starts, archive binders whose bind requests finish on a later frame, the
// sound component that loads cue sheets, and the process-wide registry of what is loaded. It keeps
// everything in memory (decryption keys included) and writes nothing out; tests read what it was
// asked through AudioMiddleware. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/async/Task.h"
#include "engine/core/Behaviour.h"

namespace platform {

class AudioFileBinder;

struct AudioFileSystemConfig {
    int numberOfLoaders = 16;
    int numberOfBinders = 16;
    int numberOfInstallers = 2;
    int installBufferSize = 4096;
    int maxPath = 256;
    int androidDeviceReadBitrate = 0;
    std::string userAgentString;
    bool minimizeFileDescriptorUsage = false;
    bool enableCrcCheck = false;
};

struct AudioSoundConfig {
    static constexpr int kRendererNative = 1;
    static constexpr int kRendererSpatializer = 4;

    int maxVirtualVoices = 32;
    int maxVoiceLimitGroups = 32;
    int maxParameterBlocks = 1024;
    int maxBuses = 8;
    int maxCategories = 32;
    int maxAisacs = 8;
    int maxBusSends = 8;
    int maxSequenceEventsPerFrame = 2;
    int maxBeatSyncCallbacksPerFrame = 1;
    int maxCueLinkCallbacksPerFrame = 1;
    int categoriesPerPlayback = 4;
    int maxFaders = 4;
    int outputSamplingRate = 0;
    int asrOutputChannels = 0;
    float serverFrequency = 60.0f;
    bool useRandomSeedWithTime = false;
    bool keepPlayingSoundOnPause = true;
    bool enableSonicSync = false;
    bool switchInitializeSocket = false;
    int rendererType = kRendererNative;
    int inGamePreviewMode = 0;
    bool usesInGamePreview = false;
    int maxPreviewObjects = 200;
    int communicationBufferSize = 2048;
    int playbackPositionUpdateInterval = -1;
    int memoryVoices = 16;
    int streamingVoices = 8;
    bool iosEnableSonicSync = false;
    bool iosOverrideIPodMusic = false;
    int iosBufferingTime = 50;
    bool androidEnableSonicSync = false;
    bool androidUsesAndroidFastMixer = true;
    bool androidForceToUseAsrForDefaultPlayback = true;
    bool androidUsesAAudio = false;
    int androidBufferingTime = 133;
    int androidStartBufferingTime = 100;
    int androidStreamType = 0;
    int androidMemoryVoices = 0;
    int androidStreamingVoices = 0;
};

struct AudioDecrypterConfig {
    bool enableSoundDecryption = false;
    bool enableMovieDecryption = false;
    // Held in memory only; never logged.
    std::string key;
};

// The initialiser: its settings groups are what a scene authored (a group may be absent), and
// InitializeAsync starts the middleware with them.
class AudioMiddlewareInitializer : public engine::Behaviour {
public:
    std::optional<AudioFileSystemConfig> fileSystemConfig = AudioFileSystemConfig{};
    std::optional<AudioSoundConfig> soundConfig = AudioSoundConfig{};
    std::optional<AudioDecrypterConfig> decrypterConfig = AudioDecrypterConfig{};
    bool initializesSound = true;
    bool initializesMovie = true;
    bool useDecrypter = false;
    // Frames between InitializeAsync and its completion (at least one).
    int initializationFrames = 1;

    ENGINE_CLONEABLE(AudioMiddlewareInitializer)

    // Starts the middleware with the current settings; `onInitialized` runs on the main thread once
    // it is up, unless this initialiser has been destroyed by then.
    void InitializeAsync(std::function<void()> onInitialized);
    bool initializing() const { return pending_ > 0; }

private:
    static engine::Task<> finishLater(engine::Ref<AudioMiddlewareInitializer> self, int frames,
                                      std::function<void()> onInitialized);
    int pending_ = 0;
};

// One bind of an archive file; done on a later frame, with an error text when it failed.
class AudioBindRequest {
public:
    AudioBindRequest(uint32_t bindId, std::string path, std::string error, long long readyFrame)
        : bindId_(bindId), path_(std::move(path)), error_(std::move(error)), readyFrame_(readyFrame) {}
    bool isDone() const;
    // Empty on success; only meaningful once done.
    const std::string& error() const { return error_; }
    uint32_t bindId() const { return bindId_; }
    const std::string& path() const { return path_; }

private:
    uint32_t bindId_;
    std::string path_;
    std::string error_;
    long long readyFrame_;
};

// Binds archive files so that cue sheets can be read from them. A file that cannot be read, or an
// empty one, is refused. Destroying the binder disposes it.
class AudioFileBinder {
public:
    AudioFileBinder();
    ~AudioFileBinder();
    AudioFileBinder(const AudioFileBinder&) = delete;
    AudioFileBinder& operator=(const AudioFileBinder&) = delete;

    uint32_t id() const { return id_; }
    // A game-data file path, or a packed-file path of the content folder. Throws std::logic_error
    // once the binder is disposed.
    std::shared_ptr<AudioBindRequest> BindArchive(const std::string& path);
    void SetPriority(uint32_t bindId, int priority);
    void Unbind(uint32_t bindId);
    // Unbinds everything bound through it; later binds throw.
    void Dispose();
    bool disposed() const { return disposed_; }

private:
    uint32_t id_;
    bool disposed_ = false;
};

struct AudioCueSheetInfo {
    std::string name;
    std::string acbFile;
    std::string awbFile;
};

// The sound component: global settings file, DSP bus setting and the cue sheets it loads.
class AudioSoundComponent : public engine::Behaviour {
public:
    bool keepAcrossSceneLoads = false;
    bool keepEarlierCueSheets = true;
    std::string acfFile;
    std::string dspBusSetting;
    std::vector<AudioCueSheetInfo> cueSheets;
    std::weak_ptr<AudioFileBinder> binder;

    // Loads the global settings and every listed cue sheet.
    void Setup();
    int setupCount() const { return setupCount_; }
    // Appends the cue sheets to the list and loads them.
    void AddAndLoadCueSheets(const std::vector<AudioCueSheetInfo>& sheets);

    // Registers a cue sheet with the middleware (again: replaces it); false (logged) before the
    // middleware is initialised.
    static bool AddCueSheet(const std::string& name, const std::string& acbFile, const std::string& awbFile,
                            const AudioFileBinder* binder);
    static void RemoveCueSheet(const std::string& name);

private:
    int setupCount_ = 0;
};

// What the middleware holds and was asked, process-wide.
class AudioMiddleware {
public:
    struct Bind {
        uint32_t id = 0;
        uint32_t binderId = 0;
        std::string path;
        std::string error;
        int priority = 0;
        bool bound = false;
    };
    struct CueSheet {
        std::string name;
        std::string acbFile;
        std::string awbFile;
        uint32_t binderId = 0;  // 0: no binder
    };

    static bool initialized();
    static int initializeCount();
    // Every bind request in the order asked, with its current state.
    static std::vector<Bind> binds();
    // Registered cue sheets in registration order.
    static std::vector<CueSheet> cueSheets();
    static std::optional<CueSheet> findCueSheet(const std::string& name);
    static int addCount(const std::string& cueSheet);
    static int removeCount(const std::string& cueSheet);
    // Forgets everything: not initialised, nothing bound or registered.
    static void reset();

private:
    friend class AudioMiddlewareInitializer;
    friend class AudioFileBinder;
    friend class AudioSoundComponent;
    struct State;
    static State& state();
};

}  // namespace platform
