#pragma once
// The timeline player: a component that plays a playable asset (a timeline) through a graph it
// builds, on the game clock, the unscaled clock or under manual control.
//
// Time: the director's time is the time of its graph's root node. Playing directors advance once per
// frame, after the routines and before the late updates, by the frame's (scaled or unscaled) delta
// times the root's speed; the first evaluation after a start happens at the start time itself. At
// the end of the timeline: Hold keeps the end time (the root reports done), Loop wraps around,
// None stops the director (the clips still playing then get OnBehaviourPause with the effective
// state Playing, and the root reports done). A root speed of 0 holds the time while the director
// keeps playing.
//
// Notifications pushed while the director evaluates or stops reach the components of its object that
// implement INotificationReceiver once that step is over.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/timeline/Timeline.h"

namespace engine {

enum class DirectorWrapMode { Hold = 0, Loop = 1, None = 2 };
enum class DirectorUpdateMode { GameTime = 1, UnscaledGameTime = 2, Manual = 3 };

class PlayableDirector : public Behaviour, public IExposedPropertyTable, public ITrackBindings {
public:
    PlayableDirector() = default;
    PlayableDirector(const PlayableDirector& other);
    ~PlayableDirector() override;
    ENGINE_CLONEABLE(PlayableDirector)

    const std::shared_ptr<PlayableAsset>& playableAsset() const { return asset_; }
    // A new asset stops what plays.
    void setPlayableAsset(std::shared_ptr<PlayableAsset> asset);
    DirectorWrapMode extrapolationMode() const { return wrap_; }
    void setExtrapolationMode(DirectorWrapMode mode) { wrap_ = mode; }
    DirectorUpdateMode timeUpdateMode() const { return update_; }
    void setTimeUpdateMode(DirectorUpdateMode mode) { update_ = mode; }
    bool playOnAwake = true;
    double initialTime = 0;

    PlayState state() const { return state_; }
    double time() const;
    // Marks a seek: the next evaluation compares the clips active before and after.
    void setTime(double time);
    double duration() const;

    // Builds the graph when there is none and plays; resumes when paused.
    void Play();
    void Play(std::shared_ptr<PlayableAsset> asset);
    void Pause();
    void Resume();
    // Stops and destroys the graph; the time returns to the initial time.
    void Stop();
    // Evaluates once at the current time (building the graph when there is none).
    void Evaluate();
    void RebuildGraph();
    PlayableGraph playableGraph() const { return graph_; }

    // The object bound to a track (the binding table), with the asset's default bindings after it.
    Object* GetGenericBinding(const TrackAsset* track) const override;
    void SetGenericBinding(const TrackAsset* track, Object* value);
    Object* GetReferenceValue(const std::string& name, bool& idValid) override;
    void SetReferenceValue(const std::string& name, Object* value) override;
    void ClearReferenceValue(const std::string& name) override;

    using Handler = std::function<void(PlayableDirector*)>;
    int addPlayed(Handler h) { return addHandler(played_, std::move(h)); }
    int addPaused(Handler h) { return addHandler(paused_, std::move(h)); }
    int addStopped(Handler h) { return addHandler(stopped_, std::move(h)); }
    void removeHandler(int id);

    // For a director that another timeline drives (manual mode): plays when needed and evaluates at
    // `time` of the driver, a step of `dt` after the last one. End wrap as set, except that None
    // holds the end: the driver decides when it stops.
    void driveTo(double time, double dt, FrameEvaluationType type, bool seek);

    // The frame step of every playing director; the player runs it once per frame.
    static void updateAll();

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    using Handlers = std::vector<std::pair<int, Handler>>;
    int addHandler(Handlers& list, Handler h);
    void raise(const Handlers& list);
    // The new state, the graph's change (with the call-backs it makes), its notifications, the event.
    void changeState(PlayState to, void (PlayableGraph::*change)(), const Handlers& handlers);
    void step(double dt);
    void stopNow(double dt);
    Playable root() const { return graph_.GetRootPlayable(0); }
    Object* resolvePath(const std::map<std::string, std::string>& table, const std::string& name,
                        bool& found) const;

    std::shared_ptr<PlayableAsset> asset_;
    DirectorWrapMode wrap_ = DirectorWrapMode::Hold;
    DirectorUpdateMode update_ = DirectorUpdateMode::GameTime;
    PlayState state_ = PlayState::Paused;
    PlayableGraph graph_;
    double time_ = 0;
    double lastDriven_ = 0;
    bool fresh_ = false;
    std::map<std::string, Ref<Object>> references_;
    std::map<const TrackAsset*, Ref<Object>> bindings_;
    Handlers played_, paused_, stopped_;
    int nextHandler_ = 1;
};

}  // namespace engine
