/*
 * Unpacks plain or scrambled zip archives into a folder and keeps a registry of requests by
 * archive path. A request is registered under a lock, unpacked on a worker thread and taken out of
 * the registry before its task completes. A request for an archive whose unpacking was stopped
 * waits for that one first, then starts its own if needed. The unpacking opens the archive through
 * libzip callbacks over a stream, checks the entries, and only then writes them, with size limits.
 * Registry entries are matched by their token source, so a finishing request leaves one that
 * replaced it alone.
 */
#include "client/update/ZipUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "client/resources/ZipReadStream.h"
#include "client/update/DADav.h"
#include "client/update/PackageNames.h"
#include "engine/assets/Stream.h"

namespace ROZazuvi {

namespace fs = std::filesystem;

// A cancellation source of one request; once released, cancelling it is ignored.
struct ZipUtil::TokenSource {
    // Declared before `link` so that it is destroyed after it: the callback in `link` points back
    // into this object.
    std::stop_source source;
    // Cancels this source when the caller's token is cancelled.
    std::unique_ptr<std::stop_callback<std::function<void()>>> link;
    bool released = false;  // guarded by mUnZipLock
    // The package key when the request was made: scripts may change it on the main thread while
    // a worker reads.
    std::vector<uint8_t> key;

    std::stop_token token() const { return source.get_token(); }
    bool cancelled() const { return source.stop_requested(); }
};

namespace {

// Its size is also the offset at which the body of a scrambled archive starts.
constexpr std::array<uint8_t, 5> kMagic{'Q', 'K', 'P', 'A', 'K'};
constexpr std::size_t kCopyBlock = 4096;

// libzip reads the archive through this: the package file itself or the descrambling view over it.
struct StreamSource {
    std::shared_ptr<engine::Stream> stream;
    // libzip fetches this through ZIP_SOURCE_ERROR after a command has returned -1.
    zip_error_t error{};
    std::string failure;  // what the stream threw, for the unpacking's error

    StreamSource() { zip_error_init(&error); }
    ~StreamSource() { zip_error_fini(&error); }
    StreamSource(const StreamSource&) = delete;
    StreamSource& operator=(const StreamSource&) = delete;
};

// Serves libzip's source commands from the stream. libzip is C code, so no exception may pass
// through it: whatever the stream throws is kept in `failure`, and libzip sees only -1 with a read
// error. Archive::fail later prefers the kept text over libzip's own.
zip_int64_t streamSourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<StreamSource*>(userdata);
    try {
        switch (cmd) {
            // Rewinds, because libzip may open a source again after closing it.
            case ZIP_SOURCE_OPEN:
                s->stream->SetPosition(0);
                return 0;
            case ZIP_SOURCE_READ:
                return s->stream->Read(
                    std::span<uint8_t>(static_cast<uint8_t*>(data), static_cast<std::size_t>(len)));
            // The stream stays open here, since a later open must still be able to read it;
            // ~Archive disposes of it.
            case ZIP_SOURCE_CLOSE:
                return 0;
            case ZIP_SOURCE_STAT: {
                // Yields null and sets the error when libzip's buffer is too small for a
                // zip_stat_t.
                auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
                if (!st) return -1;
                zip_stat_init(st);
                st->size = static_cast<zip_uint64_t>(s->stream->Length());
                // Only the size is marked as known, so libzip ignores the other fields.
                st->valid |= ZIP_STAT_SIZE;
                return sizeof(zip_stat_t);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&s->error, data, len);
            // Nothing is freed: the StreamSource belongs to Archive::source_, not to libzip.
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_SEEK: {
                // Turns SEEK_SET, SEEK_CUR or SEEK_END into an absolute offset and rejects one
                // outside the stream. With position 200 and length 1000, a SEEK_CUR of -50 gives
                // 150.
                zip_int64_t target = zip_source_seek_compute_offset(
                    static_cast<zip_uint64_t>(s->stream->Position()),
                    static_cast<zip_uint64_t>(s->stream->Length()), data, len, &s->error);
                if (target < 0) return -1;
                s->stream->SetPosition(target);
                return 0;
            }
            case ZIP_SOURCE_TELL:
                return s->stream->Position();
            case ZIP_SOURCE_SUPPORTS:
                // Announces the reading commands including seek and tell, but none for writing,
                // which suits the ZIP_RDONLY open.
                return ZIP_SOURCE_SUPPORTS_SEEKABLE;
            default:
                zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    } catch (const std::exception& e) {
        s->failure = e.what();
    } catch (...) {
        s->failure = "unknown failure of the archive stream";
    }
    // Reached only after a caught exception, since the cases of the switch all return.
    zip_error_set(&s->error, ZIP_ER_READ, EIO);
    return -1;
}

// An open archive, with what it reads from; discarded on every path.
class Archive {
public:
    // Tells a scrambled archive from a plain one by its first bytes, then opens it with libzip
    // over the matching stream. `fileLength` receives the size of the file on disk, magic
    // included, as the base for progress. If this throws, ~Archive does not run; the members
    // release what they hold.
    Archive(const std::string& path, const std::vector<uint8_t>& key, int64_t& fileLength) {
        auto file = engine::FileStream::OpenRead(path);
        std::array<uint8_t, kMagic.size()> head{};
        std::size_t got = 0;
        // Read may return fewer bytes than asked for, so it is repeated until the head is full or
        // the file ends.
        while (got < head.size()) {
            int64_t n = file->Read(std::span<uint8_t>(head.data() + got, head.size() - got));
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        fileLength = file->Length();
        // The plain case reads from the very first byte, which the probe above has already
        // consumed.
        file->SetPosition(0);
        // A file shorter than the magic counts as plain. The length check that follows refuses a
        // plain file of 0 bytes and a scrambled one of exactly 5, which is magic without a body.
        const bool scrambled = got == head.size() && head == kMagic;
        // libzip reads an empty source as an archive without entries; an empty body is no archive.
        if (fileLength <= (scrambled ? static_cast<int64_t>(kMagic.size()) : 0))
            throw engine::InvalidDataException("not an archive: " + fs::path(path).filename().string() +
                                               " holds no archive data");
        source_ = std::make_unique<StreamSource>();
        if (scrambled)
            source_->stream = std::make_shared<ZipReadStream>(file, key, static_cast<int32_t>(kMagic.size()));
        else
            source_->stream = file;
        zip_error_t error;
        zip_error_init(&error);
        // libzip keeps the raw pointer to the StreamSource, so source_ must outlive both the
        // source and the archive.
        zip_source_t* src = zip_source_function_create(&streamSourceCallback, source_.get(), &error);
        if (!src) fail(error);
        zip_ = zip_open_from_source(src, ZIP_RDONLY, &error);
        if (!zip_) {
            // zip_open_from_source takes over the source only when it succeeds; after a failure it
            // is still ours to free.
            zip_source_free(src);
            fail(error);
        }
        zip_error_fini(&error);
    }
    ~Archive() {
        // Must come before the stream is disposed of, because discarding still calls
        // streamSourceCallback. Discarding closes the archive without writing anything back.
        if (zip_) zip_discard(zip_);
        if (source_ && source_->stream) source_->stream->Dispose();
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    zip_t* get() const { return zip_; }
    // The stream's own failure when there was one (an empty key, an I/O error), else libzip's text.
    [[noreturn]] void fail(const std::string& libzipText) const {
        if (source_ && !source_->failure.empty()) throw engine::IOException(source_->failure);
        throw engine::InvalidDataException(libzipText);
    }

private:
    // Copies the message before finishing the error, since the text from zip_error_strerror
    // belongs to that error.
    [[noreturn]] void fail(zip_error_t& error) {
        std::string text = std::string("damaged or unreadable archive: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        fail(text);
    }

    std::unique_ptr<StreamSource> source_;
    zip_t* zip_ = nullptr;
};

// An entry name becomes a path only when it stays inside the target folder, however it is read.
// libzip hands names over as C strings: a name with a NUL arrives cut there and is checked as cut.
fs::path entryTarget(const fs::path& root, const std::string& name) {
    std::string why;
    fs::path target = PackageNames::ContainedPath(root, name, why);
    // An empty path means the name was refused, and `why` then carries the reason into the
    // message.
    if (target.empty()) throw engine::InvalidDataException("archive entry refused (" + why + "): " + name);
    return target;
}

// For entries made on Unix the upper 16 bits of the attributes hold the file mode. Attributes of
// 0xA1FF0000 give mode 0xA1FF, whose type bits 0xA000 are S_IFLNK, so the entry is a link.
bool isLinkEntry(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0) return false;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

[[noreturn]] void throwFileError(const std::string& what, const fs::path& path, int err) {
    throw fs::filesystem_error(what, path, std::error_code(err, std::generic_category()));
}

// Writes one entry; returns the bytes written. The running total is capped across the archive.
// An entry is refused at the first byte past its declared size (`declared`; the largest value when
// the archive gives none).
uint64_t writeEntry(zip_t* zip, zip_uint64_t index, const fs::path& target, uint64_t unpackedSoFar,
                    uint64_t declared, const Archive& archive) {
    // The guards below are destroyed in reverse order: the partial file is dealt with first, then
    // the descriptor, then this entry.
    zip_file_t* entry = zip_fopen_index(zip, index, 0);
    if (!entry) archive.fail(std::string("cannot open archive entry: ") + zip_strerror(zip));
    struct EntryCloser {
        zip_file_t* f;
        ~EntryCloser() { zip_fclose(f); }
    } closeEntry{entry};

    // O_NOFOLLOW makes the open fail when the target itself is a symbolic link, instead of writing
    // to where it points. O_TRUNC empties an existing file, so its old content is gone even if the
    // entry fails later. A failed open removes nothing, as the remover does not exist yet.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) throwFileError("cannot create file", target, errno);
    struct FdCloser {
        int fd;
        ~FdCloser() {
            if (fd >= 0) ::close(fd);
        }
    } closeFile{fd};
    // A file whose entry failed part-way (bad checksum, bad data, a full disk) is not left behind
    // looking like an unpacked one.
    struct PartialRemover {
        const fs::path& path;
        FdCloser& file;
        bool kept = false;
        ~PartialRemover() {
            if (kept) return;
            if (file.fd >= 0) ::close(file.fd);
            // Marks the descriptor as closed; otherwise FdCloser, which runs next, would close the
            // same number a second time.
            file.fd = -1;
            // The error_code form does not throw on a failed removal; an exception here, during
            // unwinding, would end the process.
            std::error_code ec;
            fs::remove(path, ec);
        }
    } removePartial{target, closeFile};

    std::array<uint8_t, kCopyBlock> buffer;
    uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
        if (n < 0) archive.fail(std::string("cannot read archive entry: ") + zip_file_strerror(entry));
        if (n == 0) break;
        // `written` never exceeds `declared`, so the subtraction cannot wrap. With 5000 declared,
        // a first block of 4096 leaves 904, and a second block of 905 bytes is refused before it
        // is written.
        if (static_cast<uint64_t>(n) > declared - written)
            throw engine::InvalidDataException("archive entry inflates past its declared " +
                                               std::to_string(declared) +
                                               " bytes: " + target.filename().string());
        written += static_cast<uint64_t>(n);
        // Counts the block just read before it reaches the disk. Reaching the limit exactly is
        // allowed; one byte more is refused.
        if (unpackedSoFar + written > ZipUtil::MaxUnpackedBytes.load()) {
            throw engine::InvalidDataException("archive unpacks to more than " +
                                               std::to_string(ZipUtil::MaxUnpackedBytes.load()) + " bytes");
        }
        const uint8_t* p = buffer.data();
        std::size_t left = static_cast<std::size_t>(n);
        // write may take only part of the block or be interrupted by a signal, so it goes on from
        // where it stopped.
        while (left > 0) {
            const ssize_t w = ::write(fd, p, left);
            if (w < 0) {
                if (errno == EINTR) continue;
                throwFileError("cannot write file", target, errno);
            }
            p += w;
            left -= static_cast<std::size_t>(w);
        }
    }
    // Closed by hand because close can report a late write error, which a destructor could not
    // pass on. The guard is disarmed first so that the descriptor is closed once.
    const int fd2 = closeFile.fd;
    closeFile.fd = -1;
    if (::close(fd2) != 0) throwFileError("cannot write file", target, errno);
    // Set only after a successful close, so any earlier exit removes the file.
    removePartial.kept = true;
    return written;
}

// The updater's own files in the game data: its record, its download folder and download parts. An
// archive unpacked there never writes them.
bool updaterFile(const std::string& name) {
    // Normalised first, so "x/../version.json" is recognised as "version.json". The record matches
    // only at the top: "sub/version.json" is not the updater's, while "sub/a.dl" is, because the
    // extension counts at any depth.
    const fs::path path = fs::path(name).lexically_normal();
    // An empty path has no first component, and reading one through begin() would be invalid.
    if (path.empty()) return false;
    const std::string first = path.begin()->string();
    return path == "version.json" || first == DADav::UPDATE_NEW_RES_FOLDER || path.extension() == ".dl";
}

// Works in two passes: the first plans and checks the entries, the second writes them.
// Cancellation is looked at only before the archive is opened, so a started unpacking is not left
// half done by a stop.
void unZip(const std::string& zipFile, const std::string& outPath, const ZipUtil::ProgressCallback& progress,
           bool bLowSpeed, std::stop_token ct, const std::vector<uint8_t>& key) {
    auto report = [&](float v) {
        if (progress) progress(v);
    };
    report(0);
    if (ct.stop_requested()) throw engine::OperationCanceledException();

    int64_t length = 0;
    Archive archive(zipFile, key, length);
    zip_t* zip = archive.get();

    // Created only after the archive has opened, so an unreadable archive does not leave a new
    // folder behind.
    fs::create_directories(outPath);
    // Resolved to an absolute path with links followed, so that the comparison with the game data
    // folder does not depend on how either path was spelled.
    const fs::path root = fs::weakly_canonical(fs::absolute(outPath));
    std::error_code ec;
    const bool intoGameData = root == fs::weakly_canonical(fs::absolute(Utility::GameDataPath()), ec);
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    // Every entry is checked before the first byte is written: an archive with a refused entry
    // writes nothing, rather than leaving a mix of old and new files.
    struct Planned {
        zip_uint64_t index;
        std::string name;
        fs::path target;
        zip_stat_t st;
    };
    std::vector<Planned> plan;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            archive.fail(std::string("cannot read archive entry: ") + zip_strerror(zip));
        const std::string name = st.name;
        // Folder entries are not planned; folders come into being as parents of the files written,
        // so an empty folder in the archive is not created.
        if (!name.empty() && name.back() == '/') continue;  // a folder
        if (isLinkEntry(zip, index))
            throw engine::InvalidDataException("archive entry refused (link entry): " + name);
        fs::path target = entryTarget(root, name);
        // Tested on the resolved target relative to the root rather than on the raw entry name, so
        // the check concerns the place really written to.
        if (intoGameData && updaterFile(target.lexically_relative(root).generic_string()))
            throw engine::InvalidDataException("archive entry refused (a file of the updater): " + name);
        plan.push_back({index, name, std::move(target), st});
    }
    // `total` counts compressed bytes for progress, `sum` the unpacked bytes since the last pause,
    // and `unpacked` all unpacked bytes for the cap across the archive.
    uint64_t total = 0, sum = 0, unpacked = 0;
    for (const Planned& entry : plan) {
        const auto index = entry.index;
        const zip_stat_t& st = entry.st;
        const fs::path& target = entry.target;
        if (ZipUtil::EntryObserver) ZipUtil::EntryObserver(entry.name);
        // Needed because writeEntry creates the file but not the folders above it.
        fs::create_directories(target.parent_path());
        const uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : UINT64_MAX;
        const uint64_t written = writeEntry(zip, index, target, unpacked, declared, archive);
        unpacked += written;

        total += (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        sum += written;
        // Checked between entries, so a single large entry is written without a pause. With
        // entries of 60000 bytes, the second brings the sum to 120000, above 104858, and the pause
        // follows.
        if (bLowSpeed && sum > static_cast<uint64_t>(ZipUtil::LOW_SPEED_UNZIP_MAX)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sum = 0;
        }
        // Compressed sizes are set against the whole file, whose headers and directory are not
        // counted. A 1000-byte archive with entries of 600 and 300 compressed bytes reports 0.6
        // and then 0.9.
        report(length > 0 ? static_cast<float>(total) / static_cast<float>(length) : 0.f);
    }
    const float last = length > 0 ? static_cast<float>(total) / static_cast<float>(length) : 0.f;
    // Closes the gap left by the headers but stays below 1, which RunUnCompress reports itself
    // once the archive has been dealt with.
    if (last < 1.f) report(0.99f);
}

// An exception_ptr does not reveal its type, so it is rethrown and caught to find out.
bool isCancellation(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const engine::OperationCanceledException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The failure and every failure it was caused by, outermost first.
std::string fullText(std::exception_ptr e) {
    std::string text;
    for (const auto& cause : engine::exceptionChain(e)) {
        if (!text.empty()) text += " ---> ";
        text += engine::describeException(cause);
    }
    return text;
}

// Values go to the main thread's queue in order; without a main thread straight to the callback.
ZipUtil::ProgressCallback makeReporter(ZipUtil::ProgressCallback callback) {
    // An empty function would throw when called, and RunUnCompress reports 1 without testing for
    // one.
    if (!callback) return [](float) {};
    // Decided once, by the thread that makes the request, not anew for each value.
    if (!engine::isMainThread()) return callback;
    // Each queued value shares ownership of the callback, so it stays alive for values delivered
    // after the task has ended.
    auto shared = std::make_shared<ZipUtil::ProgressCallback>(std::move(callback));
    return [shared](float v) { engine::MainThreadQueue::post([shared, v] { (*shared)(v); }); };
}

}  // namespace

// Guards the registry and the `released` flags. It is not recursive: a method that takes it must
// not be called while it is held.
std::mutex& ZipUtil::mUnZipLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::string, ZipUtil::Entry>& ZipUtil::mUnZipTasks() {
    static std::map<std::string, Entry> tasks;
    return tasks;
}

// Registers the request and starts it, or chains it behind a stopped one. Refusals come back as
// failed tasks rather than as exceptions from the call itself.
engine::Task<> ZipUtil::UnCompress(const std::string& file, const std::string& outPath,
                                   ProgressCallback progressCB, bool bSlow, bool autoDelete,
                                   std::stop_token cancellationToken) {
    if (file.empty() || outPath.empty()) {
        DIDid::Error("UnCompress Error, path or outpath is null");
        return engine::Task<>::fromException(
            std::make_exception_ptr(std::invalid_argument("UnCompress path or outpath is null")));
    }
    engine::Task<> earlier;
    auto source = std::make_shared<TokenSource>();
    source->key = DADav::PAK_K;
    {
        std::lock_guard lock(mUnZipLock());
        auto& tasks = mUnZipTasks();
        if (auto it = tasks.find(file); it != tasks.end()) {
            // An entry without a valid task is still being set up and offers nothing to wait for,
            // so it is refused even if it was stopped.
            if (!it->second.task.valid() || !it->second.source->cancelled()) {
                const std::string text = "File is already uncompressing " + file;
                DIDid::Error(text);
                return engine::Task<>::fromException(std::make_exception_ptr(std::logic_error(text)));
            }
            earlier = it->second.task;
        }
        if (cancellationToken.stop_possible()) {
            // A raw pointer, because a shared one would make the TokenSource own itself through
            // `link`. If the caller's token is already cancelled, the callback runs right here
            // under the lock, which works because it takes no lock itself.
            TokenSource* raw = source.get();
            source->link = std::make_unique<std::stop_callback<std::function<void()>>>(
                cancellationToken, std::function<void()>([raw] { raw->source.request_stop(); }));
        }
        // Claims the path before any work starts. It also replaces a stopped request's entry; that
        // one's cleanup then finds a different source and leaves this entry in place.
        tasks[file] = Entry{engine::Task<>{}, source};
    }
    ProgressCallback reporter = makeReporter(std::move(progressCB));
    if (!earlier.valid())
        return StartUnCompress(file, outPath, std::move(reporter), bSlow, autoDelete, source);

    auto waiting = WaitAndUnCompress(earlier, file, outPath, std::move(reporter), bSlow, autoDelete, source);
    std::lock_guard lock(mUnZipLock());
    auto& tasks = mUnZipTasks();
    // The lock was free while the work was being started, so the entry may be gone or belong to
    // another request by now. The task is stored only if the entry is still ours.
    if (auto it = tasks.find(file); it != tasks.end() && it->second.source == source)
        it->second.task = waiting;
    return waiting;
}

// Called by UnCompress directly and by WaitAndUnCompress after its wait. It checks the registry
// again because another request may have taken the path in between.
engine::Task<> ZipUtil::StartUnCompress(const std::string& file, const std::string& outPath,
                                        ProgressCallback progressHandler, bool bSlow, bool autoDelete,
                                        std::shared_ptr<TokenSource> tokenSource) {
    bool refused = false;
    {
        std::lock_guard lock(mUnZipLock());
        auto& tasks = mUnZipTasks();
        auto it = tasks.find(file);
        if (it != tasks.end() && it->second.source != tokenSource && !it->second.source->cancelled())
            refused = true;
        else
            tasks[file] = Entry{engine::Task<>{}, tokenSource};
    }
    if (refused) {
        // Only this request's token is released; the entry stays, as it belongs to the other
        // request.
        CleanupUnZipEntry(file, tokenSource, false);
        const std::string text = "File is already uncompressing " + file;
        DIDid::Error(text, !engine::isMainThread());
        return engine::Task<>::fromException(std::make_exception_ptr(std::logic_error(text)));
    }
    auto task = RunUnCompress(file, outPath, std::move(progressHandler), bSlow, autoDelete, tokenSource);
    std::lock_guard lock(mUnZipLock());
    auto& tasks = mUnZipTasks();
    if (auto it = tasks.find(file); it != tasks.end() && it->second.source == tokenSource)
        it->second.task = task;
    return task;
}

// The parameters are taken by value because the coroutine outlives the call, and references to the
// caller's strings could dangle after the first suspension.
engine::Task<> ZipUtil::RunUnCompress(std::string file, std::string outPath, ProgressCallback progressHandler,
                                      bool bSlow, bool autoDelete, std::shared_ptr<TokenSource> tokenSource) {
    co_await engine::switchToThreadPool();
    std::exception_ptr result;
    // A request stopped before the worker picks it up ends here, without opening the archive.
    if (tokenSource->cancelled()) {
        result = std::make_exception_ptr(engine::OperationCanceledException());
    } else {
        try {
            unZip(file, outPath, progressHandler, bSlow, tokenSource->token(), tokenSource->key);
        } catch (...) {
            result = std::current_exception();
        }
        if (result) {
            // A cancellation wrapped in other exceptions is reduced to the bare cancellation, so
            // awaiters can catch that type; it is not logged as an error.
            std::exception_ptr cause = engine::exceptionChain(result).back();
            if (isCancellation(cause)) {
                result = cause;
            } else {
                DIDid::Error("UnCompress failed " + file + " : " + fullText(result), true);
            }
        } else {
            if (autoDelete) {
                // The files are already in place, so failing to delete the archive is logged and
                // does not fail the unpacking.
                try {
                    fs::remove(file);
                } catch (...) {
                    DIDid::Exception(std::current_exception(), true);
                }
            }
            progressHandler(1.f);
        }
    }
    // Done before the rethrow and before the task completes, so whoever awaited it can request the
    // same archive again.
    CleanupUnZipEntry(file, tokenSource, true);
    if (result) std::rethrow_exception(result);
}

engine::Task<> ZipUtil::WaitAndUnCompress(engine::Task<> canceling, std::string file, std::string outPath,
                                          ProgressCallback progressHandler, bool bSlow, bool autoDelete,
                                          std::shared_ptr<TokenSource> tokenSource) {
    bool succeeded = false;
    try {
        // Its failure or cancellation is swallowed because it belongs to the earlier request. The
        // outcome is kept in a flag, as a catch block may not contain co_await.
        co_await canceling;
        succeeded = true;
    } catch (...) {
    }
    co_await engine::switchToThreadPool();
    if (succeeded) {
        // The stopped unpacking had already done the work.
        CleanupUnZipEntry(file, tokenSource, true);
        progressHandler(1.f);
        co_return;
    }
    // This request may have been stopped itself while it was waiting.
    if (tokenSource->cancelled()) {
        CleanupUnZipEntry(file, tokenSource, true);
        throw engine::OperationCanceledException();
    }
    // Passes on the same token source, so the key copied at the request and any later stop still
    // apply.
    auto restarted = StartUnCompress(file, outPath, progressHandler, bSlow, autoDelete, tokenSource);
    co_await restarted;
}

// Ends a request's hold on the registry. The entry is erased only if it still carries this token
// source, and the `released` flag makes a second call harmless.
void ZipUtil::CleanupUnZipEntry(const std::string& file, const std::shared_ptr<TokenSource>& tokenSource,
                                bool removeEntry) {
    std::lock_guard lock(mUnZipLock());
    auto& tasks = mUnZipTasks();
    if (removeEntry) {
        if (auto it = tasks.find(file); it != tasks.end() && it->second.source == tokenSource)
            tasks.erase(it);
    }
    if (tokenSource && !tokenSource->released) {
        tokenSource->released = true;
        // Detaches from the caller's token. This waits for a callback running on another thread,
        // which cannot deadlock because that callback does not need the lock held here.
        tokenSource->link.reset();
    }
}

// Only requests the stop; entries stay until their own tasks clean up. That is what lets a later
// UnCompress find the stopped unpacking and wait for it.
void ZipUtil::Stop(const std::string& zipFile) {
    std::lock_guard lock(mUnZipLock());
    for (auto& [file, entry] : mUnZipTasks()) {
        if (!zipFile.empty() && file != zipFile) continue;
        if (entry.source && !entry.source->released) entry.source->source.request_stop();
    }
}

bool ZipUtil::IsUnCompressing(const std::string& file) {
    std::lock_guard lock(mUnZipLock());
    return mUnZipTasks().count(file) > 0;
}

// Finishes before it returns, despite its name. Unlike UnCompress it neither deletes the archive
// nor adds the final report of 1, so progress normally ends at 0.99.
void ZipUtil::UnZipAsync(const std::string& zipFile, const std::string& outPath,
                         const ProgressCallback& progress, bool bLowSpeed, std::stop_token ct) {
    unZip(zipFile, outPath, progress, bLowSpeed, ct, DADav::PAK_K);
}

}  // namespace ROZazuvi
