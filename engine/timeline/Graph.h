#pragma once
// Playable graphs: nodes ("playables") with inputs and their weights, a local time, a duration, a
// speed and a play state, each driven by a behaviour that the graph calls back.
//
// Handles (Playable, PlayableGraph) are small values; a handle to a destroyed node or graph tests
// invalid and its operations do nothing (getters give defaults). Graph records are pooled and never
// freed while the process runs, so a stale handle never dangles.
//
// Call-backs, in the order a node meets them:
//   OnPlayableCreate    when the node is made
//   OnGraphStart        when its graph first plays or is first evaluated
//   OnBehaviourPlay     when the node becomes effectively playing: the graph plays, and the node and
//                       every node it feeds are in the Playing state
//   PrepareFrame        every evaluation while the node and all it feeds are Playing; a node before its
//                       inputs
//   ProcessFrame        the same, in a second pass after every PrepareFrame of the graph
//   OnBehaviourPause    when it stops being effectively playing. FrameData::effectivePlayState tells
//                       why: Paused when the node, a node it feeds or the graph was paused; Playing when
//                       the graph was stopped while the node still played
//   OnGraphStop         when the graph stops (after the pauses)
//   OnPlayableDestroy   when the node or its graph is destroyed
// Every call-back is guarded: a failure is logged and the walk goes on. Nodes in the Paused state are
// not visited by evaluations, nor is anything that feeds them.
#include <any>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

enum class PlayState : uint8_t { Paused = 0, Playing = 1 };
enum class FrameEvaluationType { Evaluate = 0, Playback = 1 };

class Playable;
class PlayableAsset;
class PlayableGraph;
class PlayableGraphOutput;
class PlayableOutput;

namespace detail {
struct GraphCore;
}

// A message that a node sends to the receivers of its graph's owner while it evaluates.
class INotification {
public:
    virtual ~INotification() = default;
    virtual std::string id() const = 0;
};

// Components on a director's object that implement this receive its graph's notifications, after
// the evaluation (or the stop) that pushed them.
class INotificationReceiver {
public:
    virtual ~INotificationReceiver() = default;
    virtual void OnNotify(Playable origin, const std::shared_ptr<const INotification>& notification,
                          const std::any& context) = 0;
};

// Resolves the exposed names of assets to scene objects (a director does it for its graph).
class IExposedPropertyTable {
public:
    virtual ~IExposedPropertyTable() = default;
    // The object under that name; idValid tells whether the name is known at all.
    virtual Object* GetReferenceValue(const std::string& name, bool& idValid) = 0;
    virtual void SetReferenceValue(const std::string& name, Object* value) = 0;
    virtual void ClearReferenceValue(const std::string& name) = 0;
};

// A reference by name that each resolver maps to its own object, so one asset can point at different
// objects in different scenes.
template <class T>
struct ExposedReference {
    std::string exposedName;
    T* Resolve(IExposedPropertyTable* resolver) const {
        if (!resolver || exposedName.empty()) return nullptr;
        bool valid = false;
        Object* o = resolver->GetReferenceValue(exposedName, valid);
        return valid ? dynamic_cast<T*>(o) : nullptr;
    }
};

// Where the nodes of a graph push their notifications.
class PlayableOutput {
public:
    void PushNotification(Playable origin, std::shared_ptr<const INotification> notification,
                          std::any context = {});

private:
    friend struct detail::GraphCore;
    explicit PlayableOutput(detail::GraphCore* core) : core_(core) {}
    detail::GraphCore* core_;
};

struct FrameData {
    unsigned long long frameId = 0;
    // The graph's step scaled by the speeds of this node and all it feeds.
    float deltaTime = 0;
    // This node's weight on the node it feeds, and the product of the weights up to the root.
    float weight = 1, effectiveWeight = 1;
    double effectiveSpeed = 1;
    PlayState effectivePlayState = PlayState::Paused;
    FrameEvaluationType evaluationType = FrameEvaluationType::Evaluate;
    // The root's time was set since the last evaluation, or wrapped around the end.
    bool seekOccurred = false;
    bool timeLooped = false;
    PlayableOutput* output = nullptr;  // never null in a call-back
};

class PlayableBehaviour {
public:
    virtual ~PlayableBehaviour() = default;
    virtual void OnPlayableCreate(Playable playable);
    virtual void OnGraphStart(Playable playable);
    virtual void OnGraphStop(Playable playable);
    virtual void OnBehaviourPlay(Playable playable, const FrameData& info);
    virtual void OnBehaviourPause(Playable playable, const FrameData& info);
    virtual void PrepareFrame(Playable playable, const FrameData& info);
    // playerData: the object bound to the output this node feeds (a track's binding), or null.
    virtual void ProcessFrame(Playable playable, const FrameData& info, Object* playerData);
    virtual void OnPlayableDestroy(Playable playable);
};

class Playable {
public:
    Playable() = default;
    static Playable Null() { return {}; }

    bool IsValid() const;
    PlayableGraph GetGraph() const;

    double GetTime() const;
    // Also marks a seek for the next evaluation; with propagation on, sets the inputs' times too.
    void SetTime(double time);
    double GetPreviousTime() const;
    // Infinity unless set.
    double GetDuration() const;
    void SetDuration(double duration);
    double GetSpeed() const;
    void SetSpeed(double speed);
    bool IsDone() const;
    void SetDone(bool done);
    // Time, speed and duration in one read, for callers that need them every frame; false, with the
    // getters' defaults, for an invalid handle.
    struct Clock {
        double time = 0, speed = 1, duration = std::numeric_limits<double>::infinity();
    };
    bool GetClock(Clock& clock) const;
    void SetPropagateSetTime(bool value);

    PlayState GetPlayState() const;
    void Play();
    void Pause();

    int GetInputCount() const;
    void SetInputCount(int count);
    Playable GetInput(int port) const;
    float GetInputWeight(int port) const;
    void SetInputWeight(int port, float weight);
    // Connects `source` (which must feed nothing yet) to this node's port, growing the inputs to it.
    // False for invalid handles, another graph, a taken source or a connection that makes a cycle.
    bool ConnectInput(int port, Playable source, float weight = 0);
    void DisconnectInput(int port);
    // The node this one feeds, or an invalid handle.
    Playable GetOutput() const;

    PlayableBehaviour* GetBehaviour() const;
    template <class T>
    T* GetBehaviour() const {
        return dynamic_cast<T*>(GetBehaviour());
    }
    // The behaviour for callers that keep it beyond the graph's life.
    std::shared_ptr<PlayableBehaviour> GetSharedBehaviour() const;

    int index() const { return index_; }
    friend bool operator==(const Playable& a, const Playable& b) {
        return a.core_ == b.core_ && a.gen_ == b.gen_ && a.index_ == b.index_ && a.version_ == b.version_;
    }

private:
    friend class PlayableGraph;
    friend struct detail::GraphCore;
    Playable(detail::GraphCore* core, uint32_t gen, int index, uint32_t version)
        : core_(core), gen_(gen), index_(index), version_(version) {}
    detail::GraphCore* core() const;

    detail::GraphCore* core_ = nullptr;
    uint32_t gen_ = 0;
    int index_ = -1;
    uint32_t version_ = 0;
};

class PlayableGraph {
public:
    PlayableGraph() = default;
    static PlayableGraph Create(std::string name = {});

    bool IsValid() const;
    // Tears every node down (stopping the graph first); deferred to the end of an evaluation in
    // progress.
    void Destroy();
    const std::string& GetName() const;

    // Nodes evaluated from the top. A root feeds nothing.
    int GetRootPlayableCount() const;
    Playable GetRootPlayable(int index) const;
    bool AddRoot(Playable playable);

    int GetPlayableCount() const;
    // A node with a behaviour (or none) and `inputCount` empty inputs.
    Playable CreatePlayable(std::shared_ptr<PlayableBehaviour> behaviour = {}, int inputCount = 0);
    void DestroyPlayable(Playable playable);

    // OnGraphStart (once) and OnBehaviourPlay for the nodes that become effectively playing.
    void Play();
    // OnBehaviourPause (effective state Paused) for the nodes that played; the graph stays started.
    void Pause();
    // OnBehaviourPause (effective state Playing) and OnGraphStop.
    void Stop();
    bool IsPlaying() const;
    bool IsEvaluating() const;

    // Advances each playing root by dt times its speed and evaluates the graph.
    void Evaluate(double dt = 0);

    IExposedPropertyTable* GetResolver() const;
    void SetResolver(IExposedPropertyTable* resolver);
    // The object whose components receive the notifications; with none, they are dropped.
    void SetNotificationTarget(Object* target);

    friend bool operator==(const PlayableGraph& a, const PlayableGraph& b) {
        return a.core_ == b.core_ && a.gen_ == b.gen_;
    }

    // For the timeline and the director: evaluations with the root times set by the caller.
    struct EvaluationFlags {
        FrameEvaluationType type = FrameEvaluationType::Playback;
        bool advanceRoots = true;
        bool timeLooped = false;
    };
    void EvaluateWith(double dt, EvaluationFlags flags);
    // Stops and destroys, giving the pauses of the stop a step of dt.
    void DestroyAfterStep(double dt);
    // The binding handed to ProcessFrame of the node and of all that feed it.
    void SetPlayerData(Playable playable, Object* playerData);
    // Sets a node's time without marking a seek (and without propagation).
    void SetTimeQuietly(Playable playable, double time);
    // The same for many clip nodes at once, from one time t (a timeline's active clips each frame):
    // a clip's node gets clipIn + (t - start) * timeScale. A clock names its node by place and
    // version only (the graph is the caller's) and carries the clip's end and a tag of the caller's,
    // so that a timeline keeps one compact record per active clip.
    struct ClipClock {
        ClipClock() = default;
        ClipClock(Playable node, double start, double clipIn, double timeScale, double end, std::size_t tag)
            : index(node.index_),
              version(node.version_),
              start(start),
              clipIn(clipIn),
              timeScale(timeScale),
              end(end),
              tag(tag) {}
        int index = -1;
        uint32_t version = 0;
        double start = 0, clipIn = 0, timeScale = 1, end = 0;
        std::size_t tag = 0;
    };
    void SetClipTimesQuietly(std::span<const ClipClock> clocks, double t);
    // A timeline's clip starting and stopping on its track's mixer: the same as
    //   SetTimeQuietly(node, time); mixer.SetInputWeight(port, 1); node.Play();   (start)
    //   mixer.SetInputWeight(port, 0); node.Pause();                               (stop)
    // done in place for a clip node without inputs or play call-backs, as most are.
    void StartClip(Playable node, Playable mixer, int port, double time);
    void StopClip(Playable node, Playable mixer, int port);
    // A clip that stops and the next on the same mixer that starts, in one go: the same as
    // StopClip(from, mixer, fromPort) then StartClip(to, mixer, toPort, time), done in place when both
    // are clip nodes as above and the one starting takes the other's place among the mixer's
    // playing inputs (none plays between their ports). False, changing nothing, otherwise.
    bool SwitchClip(Playable from, Playable to, Playable mixer, int fromPort, int toPort, double time);
    // Sends the notifications pushed so far to the target's receivers; the director calls it once its
    // own step is over.
    void FlushNotifications();
    // Hints that ask the processor to fetch ahead what the next evaluation reads (nothing changes):
    // the graph's walk with the hints kept for the next step, then the nodes and behaviours the walk
    // calls (the walk fetched first).
    void PrefetchPlan() const;
    // The graph's own record, reading nothing (the first of the hints).
    void PrefetchCore() const { __builtin_prefetch(core_); }
    void PrefetchLastWalk() const;
    // Hints kept for the start of the next evaluation, given then by PrefetchPlan (while the graphs
    // stepped before this one evaluate): what a clip starting or stopping at the next step reads
    // (with its mixer, what that reads of the mixer too; null for none), and the first and last
    // byte of a record of the caller's (null for none). The addresses are taken now and only ever
    // prefetched, so one that goes stale meanwhile costs nothing. Beyond a small budget a hint is
    // dropped.
    void PrefetchAtNextStep(const Playable* playable, const Playable* output, int port,
                            const void* record = nullptr, std::size_t recordBytes = 0);

    // What the graph plays into: one output per track a timeline built, fed by a port of a node (the
    // root's input that carries the track's mixer), naming the asset it stands for (kept alive by
    // whoever owns the graph's asset, as a director does). The walks do not read the outputs: a
    // caller that silences one sets the source's input weight and disconnects it, and records the
    // output's own weight here.
    int AddOutput(const PlayableAsset* referenceObject, Playable source, int sourcePort);
    int GetOutputCount() const;
    // An invalid output for an index out of range.
    PlayableGraphOutput GetOutput(int index) const;

private:
    friend class Playable;
    friend class PlayableGraphOutput;
    friend struct detail::GraphCore;
    PlayableGraph(detail::GraphCore* core, uint32_t gen) : core_(core), gen_(gen) {}
    detail::GraphCore* core() const;

    detail::GraphCore* core_ = nullptr;
    uint32_t gen_ = 0;
};

// A handle to one output of a graph; invalid once the graph is destroyed (getters give defaults).
class PlayableGraphOutput {
public:
    PlayableGraphOutput() = default;
    bool IsOutputValid() const;
    const PlayableAsset* GetReferenceObject() const;
    Playable GetSourcePlayable() const;
    // -1 for an invalid output.
    int GetSourceOutputPort() const;
    float GetWeight() const;
    void SetWeight(float weight);

private:
    friend class PlayableGraph;
    PlayableGraphOutput(PlayableGraph graph, int index) : graph_(graph), index_(index) {}
    PlayableGraph graph_;
    int index_ = -1;
};

// Typed creation of script nodes.
template <class T>
struct ScriptPlayable {
    static Playable Create(PlayableGraph graph, int inputCount = 0) {
        return graph.CreatePlayable(std::make_shared<T>(), inputCount);
    }
    // A node whose behaviour is a copy of the template.
    static Playable Create(PlayableGraph graph, const T& templ, int inputCount = 0) {
        return graph.CreatePlayable(std::make_shared<T>(templ), inputCount);
    }
};

}  // namespace engine
