/*
 * Carries one video from Prepare, which takes the player and lends the graph a pooled texture,
 * through OpenVideo, at once or after OpenLater's wait, to StopStep, which gives everything back.
 * The engine player's events arrive in the handlers that Init subscribes and reach the script
 * through Report; a video that can't be opened goes through Refuse. A callback may stop, retake or
 * destroy this player while it runs. Code that goes on after one therefore holds a Ref to the
 * player and compares mTicket, which changes with each Prepare and stop.
 */
#include "client/services/media/QKUVideoPlayer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "engine/core/GameObject.h"
#include "engine/render/RenderTexture.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(QKUVideoPlayer);

namespace {

// A side in whole pixels, truncated; what no texture can have (NaN, infinite, too large) stays out
// of range so that the texture check names it.
int pixels(double side) {
    // A side of 150.9 gives 150, while NaN, infinity, zero and negative sides give 0.
    if (!std::isfinite(side) || side <= 0) return 0;
    // Converting a double beyond int's range is undefined behaviour, so a side of 3e9 becomes
    // INT_MAX instead.
    return side >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(side);
}

// A path as a log line may show it: control characters as '?'.
std::string printable(const std::string& path) {
    std::string out = path;
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there and
    // turn into '?' as well.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// Why a script's video path would leave the video folder, or empty when it stays inside.
std::string escapeOf(const std::string& path) {
    if (path.find('\0') != std::string::npos) return "holds a NUL character";
    if (path.find('\\') != std::string::npos) return "holds a backslash";
    if (!path.empty() && path.front() == '/') return "is absolute";
    std::size_t start = 0;
    // Parts are compared whole: "a/../b" is refused at its second part, characters 2 and 3, while
    // "a..b" and "..a" pass.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return "has a \"..\" part";
        start = end + 1;
    }
    return {};
}

}  // namespace

const char* toString(VideoEventType type) {
    switch (type) {
        case VideoEventType::Started:
            return "Started";
        case VideoEventType::End:
            return "End";
        case VideoEventType::Loop:
            return "Loop";
        case VideoEventType::Error:
            return "Error";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "Error";
}

void QKUVideoPlayer::Init() {
    // Drops the handlers of an earlier Init, which would otherwise report each event twice.
    Unsubscribe();
    mVideoPlayer = gameObject()->GetComponent<engine::VideoPlayer>();
    engine::VideoPlayer* vp = mVideoPlayer.get();
    if (!vp) {
        DIDid::Error("QKUVideoPlayer: Init, no video player on " + gameObject()->name());
        return;
    }
    // The handlers hold a Ref instead of a bare this, so an event that comes after the player is
    // destroyed finds null and does nothing.
    const engine::Ref<QKUVideoPlayer> self(this);
    mStartedId = vp->started.Add([self](engine::VideoPlayer* p) {
        if (QKUVideoPlayer* me = self.get()) me->OnStarted(p);
    });
    mErrorId = vp->errorReceived.Add([self](engine::VideoPlayer* p, const std::string& message) {
        if (QKUVideoPlayer* me = self.get()) me->OnErrorReceived(p, message);
    });
    mLoopId = vp->loopPointReached.Add([self](engine::VideoPlayer* p) {
        if (QKUVideoPlayer* me = self.get()) me->OnLoopPointReached(p);
    });
}

void QKUVideoPlayer::Unsubscribe() {
    if (engine::VideoPlayer* vp = mVideoPlayer.get()) {
        vp->started.Remove(mStartedId);
        vp->errorReceived.Remove(mErrorId);
        vp->loopPointReached.Remove(mLoopId);
    }
    mStartedId = mErrorId = mLoopId = 0;
}

void QKUVideoPlayer::Setup(bool bAutoPlay, bool bLoop, bool bPlayAudio) {
    // Kept even without an engine player, because OpenVideo and SetVolume read it later.
    mPlayAudio = bPlayAudio;
    engine::VideoPlayer* vp = mVideoPlayer.get();
    if (!vp) return;
    vp->playOnAwake = bAutoPlay;
    vp->isLooping = bLoop;
    if (!bPlayAudio) {
        vp->audioOutputMode = engine::VideoAudioOutputMode::None;
        return;
    }
    vp->audioOutputMode = engine::VideoAudioOutputMode::Direct;
    // The volume is set on track 0, so at least one controlled track is needed; a count already
    // above zero stays.
    if (vp->controlledAudioTrackCount() == 0) vp->setControlledAudioTrackCount(1);
}

void QKUVideoPlayer::Prepare(std::shared_ptr<engine::ui::GGraph> graph, const std::string& filePath,
                             EventCallback callback, float delay) {
    const engine::Ref<QKUVideoPlayer> self(this);
    // The video it still plays ends first; its callback may take this player again or destroy it.
    if (mIsUsing) {
        StopPlayback();
        if (!self) return;
        if (mIsUsing) {
            // That callback took the player for a video of its own, which stands.
            const std::string why =
                "QKUVideoPlayer: Prepare, the player was taken again while its video stopped";
            DIDid::Error(why);
            // The refused caller is told through its own callback, since mOnEvent now belongs to
            // the other video. Each call has its own try, so a callback that throws on Error still
            // hears End.
            for (auto type : {VideoEventType::Error, VideoEventType::End}) {
                try {
                    if (callback) callback(type, type == VideoEventType::Error ? why : std::string());
                } catch (...) {
                    DIDid::Exception(std::current_exception());
                }
            }
            return;
        }
    }
    // Callback and use mark are set before the checks below, because Refuse and StopPlayback
    // report to mOnEvent and Refuse stops only a player in use.
    mOnEvent = std::move(callback);
    mIsUsing = true;
    const uint64_t ticket = ++mTicket;

    if (!graph) {
        DIDid::Error("QKUVideoPlayer: Prepare, fguiGraph is null.");
        StopPlayback();
        return;
    }
    std::string pathError;
    // Only the path's form matters here, before anything is shown or lent. OpenVideo resolves the
    // path again, so a game-data copy that arrives during the delay is still found.
    if (FullFilePath(filePath, &pathError).empty()) {
        Refuse(pathError);
        return;
    }
    graph->visible = true;
    mFGUIGraph = graph;

    // The texture shrinks with the interface but never exceeds the graph's own size: an 800 by 600
    // graph gets 400 by 300 at scale 0.5 and 800 by 600 at scale 2.
    const float scale = std::min(engine::ui::UIContentScaler::scaleFactor(), 1.0f);
    const engine::RenderTextureDescriptor descriptor(pixels(static_cast<double>(graph->width) * scale),
                                                     pixels(static_cast<double>(graph->height) * scale),
                                                     engine::RenderTextureFormat::ARGB32, 0);
    // Checked before asking the pool: a graph too large for a texture allocates nothing.
    if (std::string why = engine::RenderTexture::CheckDescriptor(descriptor); !why.empty()) {
        Refuse("QKUVideoPlayer: Prepare, no texture for the graph: " + why);
        return;
    }
    engine::RenderTexture* rt = engine::RenderTexture::GetTemporary(descriptor);
    if (!rt) {
        Refuse("QKUVideoPlayer: Prepare, no texture for the graph");
        return;
    }
    // The release function holds a Ref, so a render texture that is already destroyed is not
    // handed back to the pool.
    const engine::Ref<engine::RenderTexture> lent(rt);
    mFGUITexture = std::make_shared<engine::ui::NTexture>(rt, [lent](engine::Texture*) {
        if (engine::RenderTexture* t = lent.get()) engine::RenderTexture::ReleaseTemporary(t);
    });
    if (engine::VideoPlayer* vp = mVideoPlayer.get()) vp->setTargetTexture(rt);
    graph->SetNativeTexture(mFGUITexture);

    // StopStep leaves the object inactive, so it is switched on before the coroutine or the video
    // starts on it.
    gameObject()->SetActive(true);
    if (delay > 0)
        StartCoroutine(OpenLater(ticket, filePath, delay));
    else
        OpenVideo(filePath);
}

// The path is taken by value because the coroutine runs on after Prepare has returned, when a
// reference could dangle.
engine::Routine QKUVideoPlayer::OpenLater(uint64_t ticket, std::string filePath, double delay) {
    co_await engine::waitSeconds(delay);
    // Stopped, or taken by a later Prepare, while it waited.
    if (ticket != mTicket || !mIsUsing) co_return;
    OpenVideo(filePath);
}

void QKUVideoPlayer::OpenVideo(const std::string& filePath) {
    std::string pathError;
    const std::string path = FullFilePath(filePath, &pathError);
    if (path.empty()) {
        Refuse(pathError);
        return;
    }
    engine::VideoPlayer* vp = mVideoPlayer.get();
    if (!vp) return;
    vp->source = engine::VideoSource::Url;
    vp->setUrl(path);
    // SetVolume passes a change on only while the player is in use, so a volume set in between
    // reaches the engine player here.
    if (mPlayAudio && vp->audioOutputMode == engine::VideoAudioOutputMode::Direct)
        vp->SetDirectAudioVolume(0, mVolume);
    vp->Play();
}

std::string QKUVideoPlayer::FullFilePath(const std::string& filePath, std::string* error) {
    if (std::string why = escapeOf(filePath); !why.empty()) {
        if (error)
            *error = "QKUVideoPlayer: the video path '" + printable(filePath) + "' is refused: it " + why +
                     " and would leave \"" + kVideoFolder + "\"";
        return {};
    }
    // Only A to Z change, 'A' (65) becoming 'a' (97), whatever the locale; the bytes of other
    // UTF-8 letters stay as they are.
    std::string lower = filePath;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    std::string candidate = Utility::GameDataPath() + kVideoFolder + lower;
    if (Utility::IsFileExists(candidate)) return candidate;
    // This path is not checked for existence, so a result that isn't empty does not prove that the
    // file is there.
    return Utility::ContentPath() + kVideoFolder + lower;
}

void QKUVideoPlayer::SetVolume(float volume) {
    mVolume = volume;
    engine::VideoPlayer* vp = mVideoPlayer.get();
    if (mIsUsing && mPlayAudio && vp && vp->audioOutputMode == engine::VideoAudioOutputMode::Direct)
        vp->SetDirectAudioVolume(0, volume);
}

void QKUVideoPlayer::PausePlayback() {
    if (engine::VideoPlayer* vp = mVideoPlayer.get()) vp->Pause();
}

void QKUVideoPlayer::ResumePlayback() {
    if (engine::VideoPlayer* vp = mVideoPlayer.get()) vp->Play();
}

void QKUVideoPlayer::StopPlayback() {
    // The engine player stops first, so that the callback for End finds it stopped and can start
    // another video on it.
    if (engine::VideoPlayer* vp = mVideoPlayer.get()) vp->Stop();
    StopStep();
}

bool QKUVideoPlayer::IsPaused() const {
    engine::VideoPlayer* vp = mVideoPlayer.get();
    return vp && vp->isPaused();
}

bool QKUVideoPlayer::IsPlaying() const {
    engine::VideoPlayer* vp = mVideoPlayer.get();
    return vp && vp->isPlaying();
}

void QKUVideoPlayer::StopStep() {
    // The player is free before the callback runs, so a Prepare from inside it takes the player
    // directly instead of stopping it again.
    mIsUsing = false;
    const uint64_t ticket = ++mTicket;
    // What this video holds is released after the callback, which may take the player again for
    // another video (on the same graph, even) or destroy it: the new video's share stays untouched.
    std::shared_ptr<engine::ui::GGraph> graph = std::move(mFGUIGraph);
    std::shared_ptr<engine::ui::NTexture> texture = std::move(mFGUITexture);
    mFGUIGraph = nullptr;
    mFGUITexture = nullptr;
    const engine::Ref<QKUVideoPlayer> self(this);
    if (mOnEvent) Report(VideoEventType::End, {});
    // If the stop made the ticket 5, a Prepare inside the callback makes it 6, and the difference
    // shows that the members now belong to the new video. They are then left alone below.
    const bool retaken = self && ticket != mTicket;
    if (self && !retaken) {
        gameObject()->SetActive(false);
        if (engine::VideoPlayer* vp = mVideoPlayer.get()) {
            vp->setUrl({});
            // The texture goes back to the pool for others to draw into.
            vp->setTargetTexture(nullptr);
        }
        mOnEvent = nullptr;
    }
    // The local shares make this work even when the callback destroyed the player; onDestroy found
    // the members empty, so it did not dispose the texture.
    if (texture) texture->Dispose();
    // A callback that reused the same graph needs it visible; one that moved to another graph
    // leaves the old one to be hidden.
    const bool shownAgain = retaken && graph == mFGUIGraph;
    if (graph && !graph->isDisposed() && !shownAgain) graph->visible = false;
}

void QKUVideoPlayer::Refuse(const std::string& reason) {
    DIDid::Error(reason);
    const engine::Ref<QKUVideoPlayer> self(this);
    // The ticket is read, not advanced, as the refused video still holds the player. If the
    // callback stops or retakes it, the ticket differs and the stop below is skipped.
    const uint64_t ticket = mTicket;
    Report(VideoEventType::Error, reason);
    if (self && ticket == mTicket && mIsUsing) StopPlayback();
}

void QKUVideoPlayer::Report(VideoEventType type, const std::string& text) {
    // A copy: the callback may replace or drop the player's own.
    EventCallback callback = mOnEvent;
    if (!callback) return;
    // An exception must not pass from here into the engine's event call, nor cut StopStep short
    // before it has released the graph and texture.
    try {
        callback(type, text);
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
}

void QKUVideoPlayer::OnStarted(engine::VideoPlayer*) {
    Report(VideoEventType::Started, {});
}

void QKUVideoPlayer::OnErrorReceived(engine::VideoPlayer*, const std::string& message) {
    // An engine error is only passed on; the player stays taken until its video ends or is
    // stopped.
    Report(VideoEventType::Error, message);
}

void QKUVideoPlayer::OnLoopPointReached(engine::VideoPlayer* source) {
    // A looping video keeps the player, its graph and its texture; one that doesn't loop goes on
    // to give them back.
    if (source && source->isLooping) {
        Report(VideoEventType::Loop, {});
        return;
    }
    const engine::Ref<QKUVideoPlayer> self(this);
    const uint64_t ticket = mTicket;
    Report(VideoEventType::End, {});
    // The callback may have stopped the player or taken it for another video already.
    if (self && ticket == mTicket) StopPlayback();
}

void QKUVideoPlayer::onDestroy() {
    // Unlike a stop, destruction reports no End: the handlers go first and the callback is dropped
    // uncalled.
    Unsubscribe();
    // The graph may outlive this player: the texture goes back to the pool now.
    if (mFGUITexture) mFGUITexture->Dispose();
    mFGUITexture = nullptr;
    if (mFGUIGraph && !mFGUIGraph->isDisposed()) mFGUIGraph->visible = false;
    mFGUIGraph = nullptr;
    mOnEvent = nullptr;
}

}  // namespace ROZazuvi
