#pragma once
// An idle timeline: one timeline asset played on its own object under the scripts' control, on the
// unscaled clock, without stages. The process-wide registry lists the ids of the idle timelines that
// play now; two idle timelines with one id share one entry, and the first to leave removes it.
#include <mutex>
#include <set>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/lua/LuaRef.h"
#include "engine/render/Camera.h"
#include "engine/timeline/Director.h"

namespace RAZoro::Timeline {

class TimelineIdleManager : public engine::Behaviour {
public:
    TimelineIdleManager() = default;
    TimelineIdleManager(const TimelineIdleManager& other);
    ~TimelineIdleManager() override;
    ENGINE_CLONEABLE(TimelineIdleManager)

    // Stored here for others to read (the fish take it from their model); never used here.
    engine::Ref<engine::Camera> camera;
    std::string id;

    engine::PlayableDirector* director() const { return _director.get(); }
    bool isPaused() const { return paused; }
    // Under the registry's lock: the ids joined by "|", in no fixed order; "" when none plays.
    static std::string ActiveTimelineIdleIdsCsv();

    void SetLuaTable(engine::lua::LuaTable table);
    // Leaves the registry, then calls the table's "Dispose" with the table as its argument.
    void LuaDispose();
    void SetId(const std::string& timelineId);
    // Stores max(0, speed) and applies it (unless paused).
    void SetPlaybackSpeed(float speed);
    // start < 0: plays now; otherwise one frame later, from start when it is above 0.
    void Play(float startTime = 0);
    void ResumeTimeline();
    void PauseTimeline();
    void JumpTo(float time);

protected:
    void awake() override;
    void onDisable() override;
    void onDestroy() override;

private:
    engine::Routine PlayNextFrame(float startTime);
    void StartPlaying(float startTime);
    void ApplyPlaybackSpeed();
    bool hasGraph() const;
    void MarkActive();
    void UnmarkActive();

    engine::Ref<engine::PlayableDirector> _director;
    double _playbackSpeed = 1.0;
    bool paused = false;
    engine::lua::LuaTable lt;
};

}  // namespace RAZoro::Timeline
