/*
 * Plays a scripted live room to a viewer: a host joins, publishes, sends test pictures and leaves
 * at the times the installed RoomsScript sets. Calls on the engine and its rooms are logged at
 * once, while the room events they cause wait in a Host record. A pump run once per frame delivers
 * those queued events and then moves the host along its timeline, so handlers run inside the frame
 * update and not inside the request. Destroying a room or releasing the engine drops the records
 * with their undelivered events. Nothing here is locked, so calls have to come from the thread
 * that runs the pump.
 */
#include "platform/RealtimeRooms.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace platform::rtc {

RoomsScript::RoomsScript() = default;

namespace {

RoomsScript& installedScript() {
    static RoomsScript s;
    return s;
}

// Holds plain pointers, entered by Create and removed by the destructor. Membership is how the
// pump learns that a handler has destroyed an engine, without touching the engine itself.
std::set<RtcEngine*>& liveEngines() {
    static std::set<RtcEngine*> engines;
    return engines;
}

// Drives the service once per frame; made with the first engine of a player.
class RoomsPump : public engine::Behaviour {
protected:
    void update() override { RtcEngine::pumpAll(); }
};

void ensurePump() {
    static engine::Ref<engine::GameObject> pump;
    // One pump object serves all engines, since pumpAll goes through the whole live set; a second
    // one would pump each engine twice a frame.
    if (pump) return;
    auto* go = engine::GameObject::Create("RtcEngine");
    engine::Object::DontDestroyOnLoad(go);
    go->AddComponent<RoomsPump>();
    pump = go;
}

// Both 0 and -2 count as joined. With another result the room stays without a Host record, so no
// events follow.
bool accepted(int result) {
    return result == 0 || result == -2;
}

// Calls a copy of the handler: it may leave or destroy its own room, which clears the handlers.
template <class F, class... A>
void fire(const F& handler, const A&... args) {
    if (F copy = handler) copy(args...);
}

}  // namespace

ENGINE_REGISTER_COMPONENT(RoomsPump);

const char* mediaTypeName(MediaType type) {
    switch (type) {
        case MediaType::Audio:
            return "Audio";
        case MediaType::Video:
            return "Video";
        case MediaType::Both:
            return "Both";
    }
    return "?";
}

// Makes a three-plane picture with the chroma halved both ways. A 5x3 frame with strides 8, 4, 4
// has 3x2 chroma samples, so the planes take 24, 8 and 8 bytes. Luma is 16 or 216 in bands 8
// pixels wide: the top left pixel is 16 in frame 0, and in frame 2 it is 216, because (0 + 0 + 8)
// / 8 is odd.
VideoFrame makeTestPattern(int width, int height, std::array<int, 3> strides, int rotation, int frameIndex) {
    VideoFrame f;
    f.Width = width;
    f.Height = height;
    f.Rotation = rotation;
    f.PlaneLineSize = strides;
    // Rounded up, so that the last column or row of an odd-sized picture still has a chroma
    // sample.
    const int chromaRows = (height + 1) / 2, chromaWidth = (width + 1) / 2;
    for (int p = 0; p < 3; ++p) {
        const int rows = p == 0 ? height : chromaRows;
        // A negative stride counts as 0 and leaves the plane empty; the x < strides checks below
        // then keep the loops from writing to it.
        f.PlaneData[p].assign(
            static_cast<std::size_t>(std::max(strides[p], 0)) * static_cast<std::size_t>(rows), 0);
    }
    // Luma: diagonal bands moving four pixels a frame; padding stays 0 so that it shows if sampled.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width && x < strides[0]; ++x)
            f.PlaneData[0][static_cast<std::size_t>(y) * strides[0] + x] =
                static_cast<uint8_t>(16 + ((x + y + frameIndex * 4) / 8 % 2) * 200);
    // Chroma: four quadrants of colour.
    for (int y = 0; y < chromaRows; ++y)
        for (int x = 0; x < chromaWidth; ++x) {
            // Chroma coordinates are doubled to compare them with the picture's middle: at width
            // 640 the right half starts at x = 160 of 320.
            const bool right = x * 2 >= width / 2, bottom = y * 2 >= height / 2;
            if (x < strides[1])
                f.PlaneData[1][static_cast<std::size_t>(y) * strides[1] + x] = right ? 200 : 60;
            if (x < strides[2])
                f.PlaneData[2][static_cast<std::size_t>(y) * strides[2] + x] = bottom ? 200 : 60;
        }
    return f;
}

// The scripted host of one joined room and the events due to the viewer.
struct RtcEngine::Host {
    // Not owned. The room's Destroy removes the record through forget(), so the pointer and the
    // closures in due do not outlive the room.
    RtcRoom* room = nullptr;
    std::string roomId, hostId;
    // hostJoinedAt means something only once hostIn is set; the later script times are measured
    // from it, not from the viewer's join.
    double joinedAt = 0, hostJoinedAt = -1;
    bool hostIn = false, hostGone = false, banned = false, tokenWarned = false;
    bool sink = false, firstAudio = false;
    double nextFrame = 0;
    int frameIndex = 0;
    // Events queued by the viewer's requests, delivered at the next pump.
    std::vector<std::function<void()>> due;
};

RtcRoom::~RtcRoom() {
    if (!destroyed_) Destroy();
}

int RtcRoom::JoinRoom(const std::string& token, const std::string& userId, const std::string& extraInfo,
                      const RoomConfig& config) {
    if (destroyed_ || !engine_) return -1;
    (void)extraInfo;
    config_ = config;
    userId_ = userId;
    token_ = token;
    const auto& results = engine_->script_.joinResults;
    const int n = engine_->joinCount_++;
    // Joins are counted over the whole engine, not per room, and the last entry repeats: with
    // results {-1, 0} the first join gets -1 and later ones get 0. An empty list accepts each
    // join.
    const int result = results.empty() ? 0 : results[std::min<std::size_t>(n, results.size() - 1)];
    engine_->calls_.push_back(fmt::format("join {} {} -> {}", id_, userId, result));
    if (!accepted(result)) return result;
    joined_ = true;
    engine_->onJoined(this, engine::Time::unscaledTimeAsDouble());
    return result;
}

void RtcRoom::UpdateToken(const std::string& token) {
    if (destroyed_ || !engine_) return;
    token_ = token;
    engine_->calls_.push_back("update token " + id_);
}

// The media type only goes into the log. The answer is queued by onSubscribe, so a room without a
// Host record gets none.
void RtcRoom::SubscribeStream(const std::string& user, MediaType type) {
    if (destroyed_ || !engine_) return;
    engine_->calls_.push_back(fmt::format("subscribe {} {}", mediaTypeName(type), user));
    engine_->onSubscribe(this, false, true, user);
}

// Only logged: no event answers it, and what the pump delivers does not depend on it.
void RtcRoom::UnsubscribeStream(const std::string& user, MediaType type) {
    if (destroyed_ || !engine_) return;
    engine_->calls_.push_back(fmt::format("unsubscribe {} {}", mediaTypeName(type), user));
}

void RtcRoom::SubscribeScreen(const std::string& user, MediaType type) {
    if (destroyed_ || !engine_) return;
    engine_->calls_.push_back(fmt::format("subscribe screen {} {}", mediaTypeName(type), user));
    engine_->onSubscribe(this, true, true, user);
}

void RtcRoom::UnsubscribeScreen(const std::string& user, MediaType type) {
    if (destroyed_ || !engine_) return;
    engine_->calls_.push_back(fmt::format("unsubscribe screen {} {}", mediaTypeName(type), user));
}

void RtcRoom::LeaveRoom() {
    if (destroyed_ || !engine_) return;
    engine_->calls_.push_back("leave " + id_);
    const bool was = joined_;
    joined_ = false;
    RtcEngine* engine = engine_;
    // Drops the old record with its undelivered events before the room-left record is added, so
    // that the room has one record at a time.
    engine->forget(this);
    if (was) {
        // The room-left event comes with the next frame, as long as the room lives.
        auto host = std::make_unique<RtcEngine::Host>();
        host->room = this;
        host->roomId = id_;
        // Marks the scripted part as over, so the pump delivers the queued room-left event and
        // then plays no host for this record.
        host->hostGone = true;
        const std::string id = id_;
        host->due.push_back([this, id] { fire(events.onLeaveRoom, id, "{}"); });
        engine->hosts_.push_back(std::move(host));
    }
}

// Runs once; the flag also makes later requests on the room return early. The record is forgotten
// here because its queued closures hold a plain pointer to this room.
void RtcRoom::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    joined_ = false;
    if (engine_) {
        engine_->calls_.push_back("destroy room " + id_);
        engine_->forget(this);
    }
    events = {};
}

std::unique_ptr<RtcEngine> RtcEngine::Create(const std::string& appId,
                                             const std::map<std::string, std::string>&) {
    std::unique_ptr<RtcEngine> e(new RtcEngine());
    e->appId_ = appId;
    // The engine keeps its own copy, so a later setScript affects only engines created after it.
    e->script_ = installedScript();
    e->calls_.push_back("create engine");
    liveEngines().insert(e.get());
    ensurePump();
    return e;
}

RtcEngine::~RtcEngine() {
    liveEngines().erase(this);
    for (auto& h : hosts_)
        if (h->room) h->room->engine_ = nullptr;
}

// The caller owns the room, which keeps a plain pointer to this engine. A script can make creation
// fail, and a released engine refuses too; both give null.
std::unique_ptr<RtcRoom> RtcEngine::CreateRoom(const std::string& roomId) {
    if (released_ || script_.createRoomFails) {
        calls_.push_back("create room " + roomId + " -> none");
        return nullptr;
    }
    calls_.push_back("create room " + roomId);
    return std::unique_ptr<RtcRoom>(new RtcRoom(this, roomId));
}

void RtcEngine::SetRemoteVideoSink(const std::string& room, const std::string& user) {
    calls_.push_back(fmt::format("video sink {} {}", room, user));
    // The sink is kept in the Host record, so a call made before the join, or for a user other
    // than the scripted host, is logged and has no other effect. Setting nextFrame to now makes
    // the first picture due at the next pump.
    for (auto& h : hosts_)
        if (h->roomId == room && h->hostId == user && h->room && h->room->joined()) {
            h->sink = true;
            h->nextFrame = engine::Time::unscaledTimeAsDouble();
        }
}

// The engine stays in the live set until it is destroyed; pumpAll skips it by the released_ flag.
void RtcEngine::Release() {
    if (released_) return;
    released_ = true;
    calls_.push_back("release engine");
    for (auto& h : hosts_)
        if (h->room) h->room->engine_ = nullptr;
    hosts_.clear();
    events = {};
}

void RtcEngine::setScript(const RoomsScript& script) {
    installedScript() = script;
}
RoomsScript RtcEngine::script() {
    return installedScript();
}

void RtcEngine::onJoined(RtcRoom* room, double now) {
    // Joining again starts the script afresh: the old record goes, with its host state and queued
    // events.
    forget(room);
    auto host = std::make_unique<Host>();
    host->room = room;
    host->roomId = room->roomId();
    host->hostId = "host" + room->roomId();
    host->joinedAt = now;
    const std::string id = room->roomId(), user = room->userId_;
    // Queued instead of fired, so the event arrives after JoinRoom has returned, and a handler set
    // right after the join still gets it. Room "42" has the host "host42".
    host->due.push_back([room, id, user] { fire(room->events.onRoomStateChanged, id, user, 0, "{}"); });
    hosts_.push_back(std::move(host));
}

void RtcEngine::onSubscribe(RtcRoom* room, bool screen, bool, const std::string& user) {
    for (auto& h : hosts_) {
        if (h->room != room) continue;
        // The outcome is settled at the request, not at delivery: subscribing before the host is
        // in fails even if the host joins before the event goes out. The counter comes first in
        // the condition so that it advances on each request that gets here; with subscribeFailures
        // at 1, the first fails for that reason and the second does not.
        const bool fail = subscribeCount_++ < script_.subscribeFailures || user != h->hostId || !h->hostIn;
        const std::string id = h->roomId;
        h->due.push_back([room, id, user, screen, fail] {
            fire(room->events.onStreamSubscribed, id, fail ? 1 : 0, user,
                 SubscribeConfig{screen, false, true});
        });
        return;
    }
}

void RtcEngine::forget(RtcRoom* room) {
    hosts_.erase(std::remove_if(hosts_.begin(), hosts_.end(), [room](auto& h) { return h->room == room; }),
                 hosts_.end());
}

void RtcEngine::pumpAll() {
    const double now = engine::Time::unscaledTimeAsDouble();
    // Handlers can create or destroy engines, which would invalidate an iterator over the live
    // set. The loop walks a copy and looks each pointer up before using it; an engine created
    // meanwhile waits for the next frame.
    std::vector<RtcEngine*> engines(liveEngines().begin(), liveEngines().end());
    for (RtcEngine* e : engines)
        if (liveEngines().count(e) && !e->released_) e->pump(now);
}

void RtcEngine::pump(double now) {
    // Handlers may leave or destroy rooms and release or destroy this engine: every step finds its
    // host again by room and stops when the engine is gone.
    auto alive = [this] { return liveEngines().count(this) && !released_; };
    auto find = [this](RtcRoom* room) -> Host* {
        for (auto& h : hosts_)
            if (h->room == room) return h.get();
        return nullptr;
    };
    // Room pointers are copied because handlers change hosts_. A copied pointer is only compared
    // until find() confirms that its record still exists.
    std::vector<RtcRoom*> rooms;
    for (auto& h : hosts_) rooms.push_back(h->room);
    for (RtcRoom* room : rooms) {
        Host* h = find(room);
        if (!h) continue;
        // Moved out before running, because a handler may leave the room and so destroy the record
        // that held the closures. Requests made by handlers queue into the record for the next
        // pump.
        auto due = std::move(h->due);
        h->due.clear();
        for (auto& fn : due) {
            if (!alive() || !find(room)) return;
            fn();
        }
        if (!alive()) return;
        h = find(room);
        if (!h || h->hostGone || !room->joined()) continue;
        const RoomsScript& s = script_;
        const std::string id = h->roomId, host = h->hostId;
        if (!h->hostIn) {
            // A negative hostJoinAfter means the host never comes. With 2, a viewer who joined at
            // 10.0 sees the host at the first pump from 12.0 on, with an elapsed value of about
            // 2000 milliseconds.
            if (s.hostJoinAfter < 0 || now - h->joinedAt < s.hostJoinAfter) continue;
            h->hostIn = true;
            h->hostJoinedAt = now;
            const int elapsed = static_cast<int>((now - h->joinedAt) * 1000);
            fire(room->events.onUserJoined, id, host, "", elapsed);
            if (!alive() || !(h = find(room))) continue;
            if (s.publish) fire(room->events.onUserPublishStream, id, host, *s.publish);
            if (!alive() || !(h = find(room))) continue;
            if (s.screenAudio) fire(room->events.onUserPublishScreen, id, host, MediaType::Audio);
            if (!alive() || !(h = find(room))) continue;
        }
        // This is 0 in the frame in which the host joins, so script times of 0 take effect in that
        // same pump.
        const double since = now - h->hostJoinedAt;
        // Fires once per join, and only when the host publishes sound, that is Audio or Both. The
        // flag is set before the handler runs, since the record may be gone afterwards.
        if (!h->firstAudio && s.publish && *s.publish != MediaType::Video) {
            h->firstAudio = true;
            fire(events.onFirstRemoteAudioFrame, id, host, StreamIndex::Main);
            if (!alive() || !(h = find(room))) continue;
        }
        if (s.tokenWillExpireAfter && !h->tokenWarned && since >= *s.tokenWillExpireAfter) {
            h->tokenWarned = true;
            fire(room->events.onTokenWillExpire, id);
            if (!alive() || !(h = find(room))) continue;
        }
        if (s.bannedAfter && !h->banned && since >= *s.bannedAfter) {
            // Stays set for the rest of this join and stops the video frames below, starting with
            // this pump.
            h->banned = true;
            fire(room->events.onVideoStreamBanned, id, host, true);
            if (!alive() || !(h = find(room))) continue;
        }
        if (s.hostLeaveAfter && since >= *s.hostLeaveAfter) {
            // Set before the handler runs; from the next pump on, this record delivers only queued
            // events.
            h->hostGone = true;
            fire(room->events.onUserLeave, id, host, 0);
            continue;
        }
        const bool video = s.publish && *s.publish != MediaType::Audio;
        if (h->sink && video && !h->banned && s.videoFrameRate > 0 && now >= h->nextFrame) {
            // Counted from now and not from the missed due time, so a slow frame causes no burst:
            // at 10 frames a second a picture sent at 5.00 makes the next due at 5.10, and if the
            // pump only comes at 5.25, one picture goes out and the next is due at 5.35.
            h->nextFrame = now + 1.0 / s.videoFrameRate;
            const VideoFrame frame = makeTestPattern(s.videoWidth, s.videoHeight, s.videoStrides,
                                                     s.videoRotation, h->frameIndex++);
            fire(events.onRemoteVideoFrame, id, host, StreamIndex::Main, frame);
        }
    }
}

}  // namespace platform::rtc
