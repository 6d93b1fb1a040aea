#pragma once
// The staged timeline player on the root of a timeline object, as far as the tracks here need it:
// its own clock, the effect objects that effect clips hand it until their time is up, and the owner
// lookup through which event clips learn whether a staged player dispatches their events.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/timeline/Director.h"
#include "game/timeline/TimelineExtension.h"

namespace RAZoro::Timeline {

class TimelineManager : public engine::Behaviour {
public:
    TimelineManager() = default;
    TimelineManager(const TimelineManager& other);
    ~TimelineManager() override;
    ENGINE_CLONEABLE(TimelineManager)

    std::string id;
    std::vector<Fx> fxList;
    // The player clock: seconds of unscaled time while the player runs (not while paused).
    double currentTime = 0;
    bool paused = false;
    bool isStopping = false;

    engine::PlayableDirector* Director() const { return _director.get(); }
    bool isPaused() const { return paused; }

    // Keeps the object on until the player clock reaches now + duration.
    void ShowFxClip(engine::GameObject* obj, double duration);
    // Switches off and drops the effects whose time is up, newest first.
    void UpdateFx();
    // Switches off every effect still there, newest first, and forgets them.
    void CleanFx();

    // The staged player that dispatches the events of a director's timeline: the player that owns the
    // director as a nested one, or whose scope holds it, else the player on the director's own object.
    static TimelineManager* ResolveEventOwner(engine::PlayableDirector* director);
    // Takes a nested director (and the objects under which its timeline counts as owned).
    void RegisterControlledChildTimelineOwner(engine::PlayableDirector* childDirector,
                                              engine::GameObject* controlRoot = nullptr);
    void ClearControlledChildTimelineOwners();

protected:
    void awake() override;
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

private:
    engine::Ref<engine::PlayableDirector> _director;
    std::map<int32_t, engine::Ref<engine::PlayableDirector>> controlledChildDirectors;
    std::map<const engine::PlayableAsset*, std::shared_ptr<engine::PlayableAsset>>
        controlledChildTimelineAssets;
    std::map<const engine::PlayableAsset*, std::vector<engine::Ref<engine::GameObject>>>
        controlledChildTimelineScopes;
};

}  // namespace RAZoro::Timeline
