#pragma once
// Unpacking of package archives into a folder. An archive is a plain zip archive, or a scrambled one:
// the 5 bytes "QKPAK" followed by the zip archive XORed with the repeating key DADav::PAK_K.
//
// UnCompress runs one unpacking on the worker pool and hands back its task; at most one unpacking
// per archive path is in flight. Progress values (fractions 0..1) reach the callback in order on the
// main thread (inline when the process has none), possibly after the task has ended. The task ends
// in success, failure with the error that stopped it, or engine::OperationCanceledException. The
// task completes on a worker thread: await it and switch back to the main thread before touching
// main-thread state.
//
//   auto t = ZipUtil::UnCompress(archive, Utility::GameDataPath(), [](float p) { ... });
//   co_await t;   // on a worker now
//   co_await engine::switchToMainThread();
//
// Entries are written only inside the target folder: absolute names, drive letters, ".." segments,
// backslashes and link entries fail the unpacking and nothing is written for them (a NUL cuts the
// name where it stands, and the cut name is checked). The unpacked bytes
// of one archive are capped at MaxUnpackedBytes.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "engine/async/Task.h"

namespace ROZazuvi {

class ZipUtil {
public:
    using ProgressCallback = std::function<void(float)>;

    // Slow mode pauses for 1 ms after more than this many unpacked bytes.
    static constexpr int LOW_SPEED_UNZIP_MAX = 104858;
    // The most bytes one archive may unpack to; a hostile archive cannot fill the disk.
    static inline std::atomic<uint64_t> MaxUnpackedBytes{4ull << 30};

    // Unpacks `file` into `outPath` (created when missing). The archive is deleted after success
    // when autoDelete is set; it stays after a failure or cancellation. A request for a file that is
    // being unpacked fails unless that unpacking was stopped: then it waits for it, and succeeds at
    // once when the stopped one succeeded. Cancelling `cancellationToken` stops this request. A
    // scrambled archive is read with DADav::PAK_K as it is at this call.
    static engine::Task<> UnCompress(const std::string& file, const std::string& outPath,
                                     ProgressCallback progressCB = {}, bool bSlow = false,
                                     bool autoDelete = true, std::stop_token cancellationToken = {});
    // Stops the unpacking of one archive, or of all with an empty name: an unpacking that has not
    // begun never runs, waiting requests end as cancelled, one that has begun runs to its end.
    static void Stop(const std::string& zipFile = "");
    // Whether the registry holds an entry for `file` (an unpacking running or waiting).
    static bool IsUnCompressing(const std::string& file);

    // The unpacking itself on the calling thread, without the registry: progress goes straight to
    // `progress`; `ct` is looked at once, before anything is read. Throws what stopped it.
    static void UnZipAsync(const std::string& zipFile, const std::string& outPath,
                           const ProgressCallback& progress, bool bLowSpeed = false, std::stop_token ct = {});

    // Called on the worker before each entry is written (name relative to the target); null in
    // the client. Tests hold an unpacking at a known point through it.
    static inline std::function<void(const std::string&)> EntryObserver;

private:
    struct TokenSource;
    struct Entry {
        engine::Task<> task;  // not valid while the entry is being set up
        std::shared_ptr<TokenSource> source;
    };

    static engine::Task<> StartUnCompress(const std::string& file, const std::string& outPath,
                                          ProgressCallback progressHandler, bool bSlow, bool autoDelete,
                                          std::shared_ptr<TokenSource> tokenSource);
    static engine::Task<> WaitAndUnCompress(engine::Task<> canceling, std::string file, std::string outPath,
                                            ProgressCallback progressHandler, bool bSlow, bool autoDelete,
                                            std::shared_ptr<TokenSource> tokenSource);
    static engine::Task<> RunUnCompress(std::string file, std::string outPath,
                                        ProgressCallback progressHandler, bool bSlow, bool autoDelete,
                                        std::shared_ptr<TokenSource> tokenSource);
    static void CleanupUnZipEntry(const std::string& file, const std::shared_ptr<TokenSource>& tokenSource,
                                  bool removeEntry = true);

    static std::mutex& mUnZipLock();
    static std::map<std::string, Entry>& mUnZipTasks();
};

}  // namespace ROZazuvi
