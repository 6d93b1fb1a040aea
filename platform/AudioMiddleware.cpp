/*
 * Keeps one in-memory record of archive binds and cue sheets, which the binder, the sound
 * component and the initialiser write and the registry getters read. Initialisation finishes some
 * frames after it is asked for, and cue sheets are refused until then, while archives can be bound
 * earlier. Binders tie their binds to themselves by id, and a cue sheet stores the id of its
 * binder, or 0 for none. Nothing here takes a lock, so calls belong on one thread.
 */
#include "platform/AudioMiddleware.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/FileIO.h"

namespace platform {

ENGINE_REGISTER_COMPONENT(AudioMiddlewareInitializer);
ENGINE_REGISTER_COMPONENT(AudioSoundComponent);

struct AudioMiddleware::State {
    bool initialized = false;
    int initializeCount = 0;
    std::vector<Bind> binds;
    std::vector<CueSheet> cueSheets;
    // Calls per cue sheet name, kept apart from cueSheets so that they still count after a sheet
    // is replaced or removed.
    std::map<std::string, int> adds;
    std::map<std::string, int> removes;
};

AudioMiddleware::State& AudioMiddleware::state() {
    static State s;
    return s;
}

namespace {
// Ids stay unique across resets, so a binder that outlives a reset never matches a newer one.
uint32_t gNextBindId = 1;
// Starts at 1, which leaves 0 free to mean "no binder" in a cue sheet.
uint32_t gNextBinderId = 1;

// The pointer goes into the vector, so it is good only until the next bind is added or the state
// is reset.
AudioMiddleware::Bind* findBind(std::vector<AudioMiddleware::Bind>& binds, uint32_t id) {
    auto it = std::find_if(binds.begin(), binds.end(), [id](const auto& b) { return b.id == id; });
    return it == binds.end() ? nullptr : &*it;
}

// Archives above this are refused: the stand-in holds a bound archive in memory while it checks it.
constexpr std::size_t kMaxArchiveBytes = std::size_t{256} << 20;

// The archive's bytes from a game-data file or a packed file; false when neither can be read.
bool readArchive(const std::string& path, std::string& out) {
    std::string why;
    return engine::readFile(path, out, kMaxArchiveBytes, why);
}
}  // namespace

// --- initialiser ---

void AudioMiddlewareInitializer::InitializeAsync(std::function<void()> onInitialized) {
    ++pending_;
    // Not forgotten: a task that is never resumed (the player shut down first) must not keep itself.
    finishLater(engine::Ref<AudioMiddlewareInitializer>(this), std::max(1, initializationFrames),
                std::move(onInitialized));
}

engine::Task<> AudioMiddlewareInitializer::finishLater(engine::Ref<AudioMiddlewareInitializer> self,
                                                       int frames, std::function<void()> onInitialized) {
    co_await engine::delayFrames(frames);
    AudioMiddlewareInitializer* init = self.get();
    // If the initialiser is gone by now, the middleware is not marked as up and the callback is
    // not called.
    if (!init) co_return;
    --init->pending_;
    auto& s = AudioMiddleware::state();
    // Set before the callback runs, so the callback can add cue sheets itself.
    s.initialized = true;
    ++s.initializeCount;
    if (!onInitialized) co_return;
    try {
        // An exception is logged and goes no further; the middleware stays initialised.
        onInitialized();
    } catch (...) {
        engine::Debug::LogError("audio: the initialisation callback failed: " +
                                engine::describeException(std::current_exception()));
    }
}

// --- binder ---

bool AudioBindRequest::isDone() const {
    // The outcome is already settled when the request is made; only its completion is held back. A
    // bind made in frame 100 is done from frame 101 on.
    return engine::Time::frameCount() >= readyFrame_;
}

AudioFileBinder::AudioFileBinder() : id_(gNextBinderId++) {}

AudioFileBinder::~AudioFileBinder() {
    Dispose();
}

std::shared_ptr<AudioBindRequest> AudioFileBinder::BindArchive(const std::string& path) {
    // Using a disposed binder throws, whereas an unreadable or empty archive is reported through
    // the request's error text.
    if (disposed_) throw std::logic_error("the archive binder is disposed");
    std::string bytes;
    std::string error;
    if (!readArchive(path, bytes))
        error = "cannot read the archive";
    else if (bytes.empty())
        error = "the archive is empty";
    AudioMiddleware::Bind bind;
    bind.id = gNextBindId++;
    bind.binderId = id_;
    bind.path = path;
    bind.error = error;
    bind.bound = error.empty();
    // Failed binds are stored too, with their own id, the error and bound set to false.
    AudioMiddleware::state().binds.push_back(bind);
    return std::make_shared<AudioBindRequest>(bind.id, path, error, engine::Time::frameCount() + 1);
}

void AudioFileBinder::SetPriority(uint32_t bindId, int priority) {
    // A bind made by another binder, or an unknown id, is ignored without an error.
    if (auto* b = findBind(AudioMiddleware::state().binds, bindId); b && b->binderId == id_)
        b->priority = priority;
}

void AudioFileBinder::Unbind(uint32_t bindId) {
    // The record stays in the list and only its flag changes, so binds() still shows what was
    // bound before.
    if (auto* b = findBind(AudioMiddleware::state().binds, bindId); b && b->binderId == id_) b->bound = false;
}

void AudioFileBinder::Dispose() {
    // Lets the destructor follow an explicit Dispose without doing the work twice.
    if (disposed_) return;
    disposed_ = true;
    for (auto& b : AudioMiddleware::state().binds)
        if (b.binderId == id_) b.bound = false;
}

// --- sound component ---

void AudioSoundComponent::Setup() {
    ++setupCount_;
    // Held for the whole loop so the binder cannot go away between sheets. An expired or unset
    // binder gives null, and the sheets are then added without one.
    auto owner = binder.lock();
    for (const auto& sheet : cueSheets) AddCueSheet(sheet.name, sheet.acbFile, sheet.awbFile, owner.get());
}

void AudioSoundComponent::AddAndLoadCueSheets(const std::vector<AudioCueSheetInfo>& sheets) {
    auto owner = binder.lock();
    for (const auto& sheet : sheets) {
        // Also kept in the component's own list, so a later Setup registers these sheets again.
        cueSheets.push_back(sheet);
        AddCueSheet(sheet.name, sheet.acbFile, sheet.awbFile, owner.get());
    }
}

bool AudioSoundComponent::AddCueSheet(const std::string& name, const std::string& acbFile,
                                      const std::string& awbFile, const AudioFileBinder* binder) {
    auto& s = AudioMiddleware::state();
    // A refused sheet is neither stored nor counted.
    if (!s.initialized) {
        engine::Debug::LogError("audio: the cue sheet " + name +
                                " cannot be added before the middleware is up");
        return false;
    }
    // Counts repeats as well: adding the same name twice gives a count of 2 but one entry, which
    // holds the files and binder of the second call.
    ++s.adds[name];
    AudioMiddleware::CueSheet sheet{name, acbFile, awbFile, binder ? binder->id() : 0u};
    auto it =
        std::find_if(s.cueSheets.begin(), s.cueSheets.end(), [&](const auto& c) { return c.name == name; });
    // Taken before the push_back below, which may invalidate the iterator.
    const bool again = it != s.cueSheets.end();
    if (again)
        *it = std::move(sheet);
    else
        s.cueSheets.push_back(std::move(sheet));
    engine::Debug::Log("audio: cue sheet " + name + (again ? " registered again (" : " registered (") +
                       acbFile + (awbFile.empty() ? "" : ", " + awbFile) + ")");
    return true;
}

void AudioSoundComponent::RemoveCueSheet(const std::string& name) {
    auto& s = AudioMiddleware::state();
    // Counted even when no such sheet is registered, so the count can exceed the number of sheets
    // really removed.
    ++s.removes[name];
    const auto removed = std::erase_if(s.cueSheets, [&](const auto& c) { return c.name == name; });
    engine::Debug::Log("audio: cue sheet " + name +
                       (removed ? " removed" : " removed (it was not registered)"));
}

// --- registry ---

bool AudioMiddleware::initialized() {
    return state().initialized;
}
int AudioMiddleware::initializeCount() {
    return state().initializeCount;
}
std::vector<AudioMiddleware::Bind> AudioMiddleware::binds() {
    return state().binds;
}
std::vector<AudioMiddleware::CueSheet> AudioMiddleware::cueSheets() {
    return state().cueSheets;
}

std::optional<AudioMiddleware::CueSheet> AudioMiddleware::findCueSheet(const std::string& name) {
    // AddCueSheet keeps names unique, so the first match is the only one.
    for (const auto& c : state().cueSheets)
        if (c.name == name) return c;
    return std::nullopt;
}

int AudioMiddleware::addCount(const std::string& cueSheet) {
    auto& m = state().adds;
    // Uses find because indexing the map would insert a zero entry for each name asked about.
    auto it = m.find(cueSheet);
    return it == m.end() ? 0 : it->second;
}

int AudioMiddleware::removeCount(const std::string& cueSheet) {
    auto& m = state().removes;
    auto it = m.find(cueSheet);
    return it == m.end() ? 0 : it->second;
}

void AudioMiddleware::reset() {
    // Clears the flag, the lists and the counters together. The id counters live outside State and
    // keep running, so after a reset an old binder's Dispose finds none of its binds and leaves
    // newer ones alone.
    state() = State{};
}

}  // namespace platform
