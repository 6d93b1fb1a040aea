#include "engine/timeline/Graph.h"

#include <algorithm>
#include <cstddef>

#include "engine/async/Task.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

namespace detail {

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Notifications waiting for their flush; more means nothing flushes them.
constexpr std::size_t kMaxPendingNotifications = 4096;
}  // namespace

struct PlayableInput {
    int node = -1;
    float weight = 0;
    // Mirrors the source's own play state, so walks skip paused inputs without touching them.
    bool playing = false;
};

// A playing input as the walks read it: its port, its source and its weight (kept equal to the
// input's), so a walk reads one list and no more.
struct PlayingInput {
    int port = -1;
    int node = -1;
    float weight = 0;
};

// What every walk reads comes first, in one cache line; the rest after it.
struct alignas(64) PlayableNode {
    uint32_t version = 0;
    PlayState state = PlayState::Playing;
    bool alive = true, hasPlayerData = false, seeked = false;
    double speed = 1;
    std::shared_ptr<PlayableBehaviour> behaviour;
    std::vector<PlayingInput> playing;  // the inputs whose sources play, in port order

    double time = 0, previousTime = 0, duration = kInfinity;
    bool propagate = false, done = false, effPlaying = false;
    int output = -1, outputPort = -1;
    std::vector<PlayableInput> inputs;
    Ref<Object> playerData;
};
static_assert(offsetof(PlayableNode, playing) + sizeof(std::vector<PlayingInput>) <= 64);

struct GraphCore {
    uint32_t gen = 1;
    bool alive = false;
    std::string name;
    std::vector<PlayableNode> nodes;  // contiguous: walks stay in cache; pointers die with a callback
    std::vector<int> roots;
    std::vector<int> walk;
    std::vector<const void*> touched;  // the memory the last walk read, fetched ahead by the next
    bool playing = false, started = false, stopping = false;
    int busy = 0;
    bool evaluating = false;
    bool destroyPending = false;
    double pendingDt = 0;
    IExposedPropertyTable* resolver = nullptr;
    Ref<Object> resolverObject;  // set when the resolver is an engine object: its death clears it
    Ref<Object> target;
    PlayableOutput output{this};
    struct Pending {
        Playable origin;
        std::shared_ptr<const INotification> notification;
        std::any context;
    };
    std::vector<Pending> notifications;
    // Behaviours of nodes destroyed while the graph calls out, freed once nothing runs.
    std::vector<std::shared_ptr<PlayableBehaviour>> graveyard;
    struct Output {
        const PlayableAsset* reference = nullptr;
        Playable source;
        int port = -1;
        float weight = 1;
    };
    std::vector<Output> outputs;
    // The evaluation in progress (or the last one).
    double dt = 0;
    FrameEvaluationType type = FrameEvaluationType::Evaluate;
    bool looped = false;
    unsigned long long frameId = 0;

    Playable handle(int i) const { return Playable(const_cast<GraphCore*>(this), gen, i, nodes[i].version); }
    PlayableNode* node(int i) const {
        return i >= 0 && i < static_cast<int>(nodes.size()) && nodes[i].alive
                   ? const_cast<PlayableNode*>(&nodes[i])
                   : nullptr;
    }

    template <class F>
    void call(const char* hook, F&& fn) {
        try {
            fn();
        } catch (...) {
            Debug::LogError(std::string("Exception in ") + hook + " of a playable of graph '" + name +
                            "': " + describeException(std::current_exception()));
        }
    }

    // Frame data of a node outside the evaluation walk: speeds and weights from its outputs.
    FrameData frameFor(int i, PlayState effective) {
        FrameData fd;
        fd.frameId = frameId;
        fd.evaluationType = type;
        fd.timeLooped = looped;
        fd.output = &output;
        fd.effectivePlayState = effective;
        double speed = 1;
        float weight = 1;
        bool first = true;
        for (int at = i, hops = 0; at >= 0 && hops < 1024; ++hops) {
            PlayableNode* n = node(at);
            if (!n) break;
            speed *= n->speed;
            if (n->output >= 0) {
                PlayableNode* up = node(n->output);
                float w = up && n->outputPort >= 0 ? up->inputs[n->outputPort].weight : 1.0f;
                if (first) fd.weight = w;
                weight *= w;
            } else if (n->seeked) {
                fd.seekOccurred = true;
            }
            first = false;
            at = n->output;
        }
        fd.effectiveSpeed = speed;
        fd.effectiveWeight = weight;
        fd.deltaTime = static_cast<float>(dt * speed);
        return fd;
    }

    bool wantsPlay(const PlayableNode& n) const {
        if (!playing || n.state != PlayState::Playing) return false;
        if (n.output < 0) return true;
        PlayableNode* up = node(n.output);
        return up && up->effPlaying;
    }

    // Brings the effective state of a node and all that feed it up to date, parents first.
    void refresh(int i, int depth = 0) {
        PlayableNode* n = node(i);
        if (!n || depth > 256) return;
        bool want = wantsPlay(*n);
        if (want != n->effPlaying) {
            n->effPlaying = want;
            if (auto b = n->behaviour) {
                Playable p = handle(i);
                if (want) {
                    FrameData fd = frameFor(i, PlayState::Playing);
                    call("OnBehaviourPlay", [&] { b->OnBehaviourPlay(p, fd); });
                } else {
                    FrameData fd = frameFor(i, stopping ? PlayState::Playing : PlayState::Paused);
                    call("OnBehaviourPause", [&] { b->OnBehaviourPause(p, fd); });
                }
            }
        }
        n = node(i);
        if (!n) return;
        for (std::size_t k = 0; k < n->inputs.size(); ++k) {
            int src = n->inputs[k].node;
            if (src >= 0) refresh(src, depth + 1);
            n = node(i);
            if (!n) return;
        }
    }

    void refreshAll() {
        for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
            if (PlayableNode* n = node(i); n && n->output < 0) refresh(i);
    }

    static std::vector<PlayingInput>::iterator playingAt(PlayableNode& up, int port) {
        return std::lower_bound(up.playing.begin(), up.playing.end(), port,
                                [](const PlayingInput& p, int v) { return p.port < v; });
    }

    static void setInputPlaying(PlayableNode& up, int port, bool playing) {
        PlayableInput& in = up.inputs[port];
        if (in.playing == playing) return;
        in.playing = playing;
        auto at = playingAt(up, port);
        if (playing)
            up.playing.insert(at, {port, in.node, in.weight});
        else if (at != up.playing.end() && at->port == port)
            up.playing.erase(at);
    }

    static void setInputWeight(PlayableNode& up, int port, float weight) {
        PlayableInput& in = up.inputs[port];
        in.weight = weight;
        if (!in.playing) return;
        if (auto at = playingAt(up, port); at != up.playing.end() && at->port == port) at->weight = weight;
    }

    void setState(int i, PlayState s) {
        PlayableNode* n = node(i);
        if (!n || n->state == s) return;
        n->state = s;
        if (PlayableNode* up = node(n->output)) {
            setInputPlaying(*up, n->outputPort, s == PlayState::Playing);
        }
        refresh(i);
    }

    void startGraph() {
        if (started) return;
        started = true;
        for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
            if (PlayableNode* n = node(i))
                if (auto b = n->behaviour) {
                    Playable p = handle(i);
                    call("OnGraphStart", [&] { b->OnGraphStart(p); });
                }
    }

    void play() {
        if (playing) return;
        startGraph();
        playing = true;
        refreshAll();
    }

    void pause() {
        if (!playing) return;
        playing = false;
        refreshAll();
    }

    void stop() {
        bool wasStarted = started;
        if (playing) {
            stopping = true;
            playing = false;
            refreshAll();
            stopping = false;
        }
        started = false;
        if (!wasStarted) return;
        for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
            if (PlayableNode* n = node(i))
                if (auto b = n->behaviour) {
                    Playable p = handle(i);
                    call("OnGraphStop", [&] { b->OnGraphStop(p); });
                }
    }

    void prepare(int i, double parentSpeed, float parentWeight, float portWeight) {
        PlayableNode* n = node(i);
        if (!n || n->state != PlayState::Playing) return;
        double speed = parentSpeed * n->speed;
        float weight = parentWeight * portWeight;
        touched.push_back(n);
        if (!n->playing.empty()) touched.push_back(n->playing.data());
        if (PlayableBehaviour* b = n->behaviour.get()) {  // kept alive by the graveyard meanwhile
            touched.push_back(b);
            FrameData fd = walkFrame(speed, portWeight, weight);
            Playable p = handle(i);
            call("PrepareFrame", [&] { b->PrepareFrame(p, fd); });
            if (!(n = node(i))) return;
        }
        for (std::size_t k = 0; k < n->playing.size(); ++k) {
            PlayingInput in = n->playing[k];
            prepare(in.node, speed, weight, in.weight);
            if (!(n = node(i))) return;
        }
    }

    void process(int i, double parentSpeed, float parentWeight, float portWeight, Object* playerData) {
        PlayableNode* n = node(i);
        if (!n || n->state != PlayState::Playing) return;
        double speed = parentSpeed * n->speed;
        float weight = parentWeight * portWeight;
        if (n->hasPlayerData) playerData = n->playerData.get();
        if (PlayableBehaviour* b = n->behaviour.get()) {
            FrameData fd = walkFrame(speed, portWeight, weight);
            Playable p = handle(i);
            call("ProcessFrame", [&] { b->ProcessFrame(p, fd, playerData); });
            if (!(n = node(i))) return;
            if (n->hasPlayerData) playerData = n->playerData.get();
        }
        for (std::size_t k = 0; k < n->playing.size(); ++k) {
            PlayingInput in = n->playing[k];
            process(in.node, speed, weight, in.weight, playerData);
            if (!(n = node(i))) return;
        }
    }

    FrameData walkFrame(double speed, float portWeight, float weight) {
        FrameData fd;
        fd.frameId = frameId;
        fd.deltaTime = static_cast<float>(dt * speed);
        fd.weight = portWeight;
        fd.effectiveWeight = weight;
        fd.effectiveSpeed = speed;
        fd.effectivePlayState = playing ? PlayState::Playing : PlayState::Paused;
        fd.evaluationType = type;
        fd.seekOccurred = seekOccurred;
        fd.timeLooped = looped;
        fd.output = &output;
        return fd;
    }
    bool seekOccurred = false;

    void evaluate(double step, const PlayableGraph::EvaluationFlags& flags) {
        if (!alive) return;
        if (evaluating) {
            Debug::LogError("Graph '" + name + "' cannot be evaluated while it evaluates");
            return;
        }
        Busy guard(this);
        evaluating = true;
        dt = step;
        type = flags.type;
        looped = flags.timeLooped;
        ++frameId;
        startGraph();
        seekOccurred = false;
        for (int r : roots)
            if (PlayableNode* n = node(r)) {
                if (n->seeked) seekOccurred = true;
                if (flags.advanceRoots && n->state == PlayState::Playing) {
                    n->previousTime = n->time;
                    n->time += step * n->speed;
                }
            }
        // What the last evaluation walked is fetched ahead all at once: the walk itself goes from a
        // node to what it feeds, one miss after another.
        for (const void* at : touched) __builtin_prefetch(at);
        touched.clear();
        walk.assign(roots.begin(), roots.end());  // evaluations do not nest: one list will do
        for (int r : walk) prepare(r, 1.0, 1.0f, 1.0f);
        for (int r : walk) process(r, 1.0, 1.0f, 1.0f, nullptr);
        for (int r : walk)
            if (PlayableNode* n = node(r)) n->seeked = false;
        evaluating = false;
    }

    void destroyNode(int i) {
        PlayableNode* n = node(i);
        if (!n) return;
        if (auto b = n->behaviour) {
            Playable p = handle(i);
            call("OnPlayableDestroy", [&] { b->OnPlayableDestroy(p); });
        }
        if (!(n = node(i))) return;
        disconnectOutput(i);
        for (std::size_t k = 0; k < n->inputs.size(); ++k)
            if (PlayableNode* src = node(n->inputs[k].node)) src->output = src->outputPort = -1;
        n->inputs.clear();
        n->playing.clear();
        n->alive = false;
        ++n->version;
        graveyard.push_back(std::move(n->behaviour));
        roots.erase(std::remove(roots.begin(), roots.end(), i), roots.end());
    }

    void disconnectOutput(int i) {
        PlayableNode* n = node(i);
        if (!n) return;
        if (PlayableNode* up = node(n->output)) {
            setInputPlaying(*up, n->outputPort, false);
            up->inputs[n->outputPort] = {};
        }
        n->output = n->outputPort = -1;
    }

    void destroyNow();

    // Held while the graph calls out: a destruction asked for meanwhile waits for the last guard.
    struct Busy {
        GraphCore* c;
        explicit Busy(GraphCore* core) : c(core) { ++c->busy; }
        ~Busy() {
            if (--c->busy > 0) return;
            if (c->destroyPending)
                c->destroyNow();
            else
                c->graveyard.clear();
        }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
    };
};

namespace {
std::vector<std::unique_ptr<GraphCore>>& corePool() {
    static std::vector<std::unique_ptr<GraphCore>> pool;
    return pool;
}
std::vector<GraphCore*>& freeCores() {
    static std::vector<GraphCore*> free;
    return free;
}
}  // namespace

void GraphCore::destroyNow() {
    if (!alive) return;
    destroyPending = false;
    ++busy;  // no second destruction from the call-backs below
    double saved = dt;
    dt = pendingDt;
    stop();
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        if (PlayableNode* n = node(i))
            if (auto b = n->behaviour) {
                Playable p = handle(i);
                call("OnPlayableDestroy", [&] { b->OnPlayableDestroy(p); });
            }
    dt = saved;
    --busy;
    evaluating = false;
    alive = false;
    ++gen;
    PlayableGraph(this, gen).FlushNotifications();
    nodes.clear();
    nodes.shrink_to_fit();
    graveyard.clear();
    roots.clear();
    outputs.clear();
    notifications.clear();
    resolver = nullptr;
    resolverObject = nullptr;
    target = nullptr;
    playing = started = false;
    freeCores().push_back(this);
}

}  // namespace detail

using detail::GraphCore;
using detail::PlayableNode;

// --- behaviour defaults ---
void PlayableBehaviour::OnPlayableCreate(Playable) {}
void PlayableBehaviour::OnGraphStart(Playable) {}
void PlayableBehaviour::OnGraphStop(Playable) {}
void PlayableBehaviour::OnBehaviourPlay(Playable, const FrameData&) {}
void PlayableBehaviour::OnBehaviourPause(Playable, const FrameData&) {}
void PlayableBehaviour::PrepareFrame(Playable, const FrameData&) {}
void PlayableBehaviour::ProcessFrame(Playable, const FrameData&, Object*) {}
void PlayableBehaviour::OnPlayableDestroy(Playable) {}

void PlayableOutput::PushNotification(Playable origin, std::shared_ptr<const INotification> notification,
                                      std::any context) {
    if (!core_ || !core_->target) return;
    if (core_->notifications.size() >= detail::kMaxPendingNotifications) {
        Debug::LogError("Graph '" + core_->name + "' drops a notification: too many are waiting");
        return;
    }
    core_->notifications.push_back({origin, std::move(notification), std::move(context)});
}

// --- Playable ---
GraphCore* Playable::core() const {
    return core_ && core_->alive && core_->gen == gen_ && core_->node(index_) &&
                   core_->nodes[index_].version == version_
               ? core_
               : nullptr;
}

bool Playable::IsValid() const {
    return core() != nullptr;
}

PlayableGraph Playable::GetGraph() const {
    GraphCore* c = core();
    return c ? PlayableGraph(c, c->gen) : PlayableGraph();
}

double Playable::GetTime() const {
    GraphCore* c = core();
    return c ? c->nodes[index_].time : 0;
}

void Playable::SetTime(double time) {
    GraphCore* c = core();
    if (!c) return;
    PlayableNode* n = &c->nodes[index_];
    n->previousTime = n->time;
    n->time = time;
    n->seeked = true;
    if (n->propagate)
        for (auto& in : n->inputs)
            if (in.node >= 0) c->handle(in.node).SetTime(time);
}

double Playable::GetPreviousTime() const {
    GraphCore* c = core();
    return c ? c->nodes[index_].previousTime : 0;
}

double Playable::GetDuration() const {
    GraphCore* c = core();
    return c ? c->nodes[index_].duration : detail::kInfinity;
}

void Playable::SetDuration(double duration) {
    if (GraphCore* c = core()) c->nodes[index_].duration = duration;
}

double Playable::GetSpeed() const {
    GraphCore* c = core();
    return c ? c->nodes[index_].speed : 1;
}

void Playable::SetSpeed(double speed) {
    if (GraphCore* c = core()) c->nodes[index_].speed = speed;
}

bool Playable::IsDone() const {
    GraphCore* c = core();
    return c && c->nodes[index_].done;
}

void Playable::SetDone(bool done) {
    if (GraphCore* c = core()) c->nodes[index_].done = done;
}

void Playable::SetPropagateSetTime(bool value) {
    if (GraphCore* c = core()) c->nodes[index_].propagate = value;
}

PlayState Playable::GetPlayState() const {
    GraphCore* c = core();
    return c ? c->nodes[index_].state : PlayState::Paused;
}

void Playable::Play() {
    if (GraphCore* c = core()) {
        GraphCore::Busy guard(c);
        c->setState(index_, PlayState::Playing);
    }
}

void Playable::Pause() {
    if (GraphCore* c = core()) {
        GraphCore::Busy guard(c);
        c->setState(index_, PlayState::Paused);
    }
}

int Playable::GetInputCount() const {
    GraphCore* c = core();
    return c ? static_cast<int>(c->nodes[index_].inputs.size()) : 0;
}

void Playable::SetInputCount(int count) {
    GraphCore* c = core();
    if (!c || count < 0) return;
    PlayableNode* n = &c->nodes[index_];
    for (int port = count; port < static_cast<int>(n->inputs.size()); ++port)
        if (n->inputs[port].node >= 0) c->disconnectOutput(n->inputs[port].node);
    n->inputs.resize(static_cast<std::size_t>(count));
}

Playable Playable::GetInput(int port) const {
    GraphCore* c = core();
    if (!c || port < 0 || port >= GetInputCount()) return {};
    int src = c->nodes[index_].inputs[port].node;
    return c->node(src) ? c->handle(src) : Playable();
}

float Playable::GetInputWeight(int port) const {
    GraphCore* c = core();
    if (!c || port < 0 || port >= GetInputCount()) return 0;
    return c->nodes[index_].inputs[port].weight;
}

void Playable::SetInputWeight(int port, float weight) {
    GraphCore* c = core();
    if (!c || port < 0 || port >= GetInputCount()) return;
    GraphCore::setInputWeight(c->nodes[index_], port, weight);
}

bool Playable::ConnectInput(int port, Playable source, float weight) {
    GraphCore* c = core();
    if (!c || port < 0 || source.core() != c || source.index_ == index_) return false;
    PlayableNode* src = &c->nodes[source.index_];
    if (src->output >= 0) return false;
    for (int at = index_, hops = 0; at >= 0; at = c->nodes[at].output)
        if (at == source.index_ || ++hops > 100000) return false;
    PlayableNode* n = &c->nodes[index_];
    if (port >= static_cast<int>(n->inputs.size())) n->inputs.resize(static_cast<std::size_t>(port) + 1);
    if (n->inputs[port].node >= 0) c->disconnectOutput(n->inputs[port].node);
    n->inputs[port] = {source.index_, weight, false};
    c->setInputPlaying(*n, port, src->state == PlayState::Playing);
    src->output = index_;
    src->outputPort = port;
    c->roots.erase(std::remove(c->roots.begin(), c->roots.end(), source.index_), c->roots.end());
    GraphCore::Busy guard(c);
    c->refresh(source.index_);
    return true;
}

void Playable::DisconnectInput(int port) {
    GraphCore* c = core();
    if (!c || port < 0 || port >= GetInputCount()) return;
    int src = c->nodes[index_].inputs[port].node;
    if (src < 0) return;
    c->disconnectOutput(src);
    GraphCore::Busy guard(c);
    c->refresh(src);
}

Playable Playable::GetOutput() const {
    GraphCore* c = core();
    if (!c) return {};
    int out = c->nodes[index_].output;
    return c->node(out) ? c->handle(out) : Playable();
}

PlayableBehaviour* Playable::GetBehaviour() const {
    GraphCore* c = core();
    return c ? c->nodes[index_].behaviour.get() : nullptr;
}

std::shared_ptr<PlayableBehaviour> Playable::GetSharedBehaviour() const {
    GraphCore* c = core();
    return c ? c->nodes[index_].behaviour : nullptr;
}

// --- PlayableGraph ---
GraphCore* PlayableGraph::core() const {
    return core_ && core_->alive && core_->gen == gen_ ? core_ : nullptr;
}

PlayableGraph PlayableGraph::Create(std::string name) {
    GraphCore* c;
    auto& free = detail::freeCores();
    if (!free.empty()) {
        c = free.back();
        free.pop_back();
    } else {
        detail::corePool().push_back(std::make_unique<GraphCore>());
        c = detail::corePool().back().get();
    }
    c->alive = true;
    c->name = std::move(name);
    c->frameId = 0;
    c->destroyPending = false;
    return PlayableGraph(c, c->gen);
}

bool PlayableGraph::IsValid() const {
    GraphCore* c = core();
    return c && !c->destroyPending;
}

void PlayableGraph::Destroy() {
    DestroyAfterStep(0);
}

void PlayableGraph::DestroyAfterStep(double dt) {
    GraphCore* c = core();
    if (!c) return;
    c->pendingDt = dt;
    if (c->busy) {
        c->destroyPending = true;
        return;
    }
    c->destroyNow();
}

const std::string& PlayableGraph::GetName() const {
    static const std::string none;
    GraphCore* c = core();
    return c ? c->name : none;
}

int PlayableGraph::GetRootPlayableCount() const {
    GraphCore* c = core();
    return c ? static_cast<int>(c->roots.size()) : 0;
}

Playable PlayableGraph::GetRootPlayable(int index) const {
    GraphCore* c = core();
    if (!c || index < 0 || index >= static_cast<int>(c->roots.size())) return {};
    return c->handle(c->roots[index]);
}

bool PlayableGraph::AddRoot(Playable playable) {
    GraphCore* c = core();
    if (!c || playable.core() != c || c->nodes[playable.index_].output >= 0) return false;
    if (std::find(c->roots.begin(), c->roots.end(), playable.index_) == c->roots.end())
        c->roots.push_back(playable.index_);
    return true;
}

int PlayableGraph::GetPlayableCount() const {
    GraphCore* c = core();
    if (!c) return 0;
    return static_cast<int>(std::count_if(c->nodes.begin(), c->nodes.end(), [](auto& n) { return n.alive; }));
}

Playable PlayableGraph::CreatePlayable(std::shared_ptr<PlayableBehaviour> behaviour, int inputCount) {
    GraphCore* c = core();
    if (!c) return {};
    c->nodes.emplace_back();
    c->nodes.back().behaviour = std::move(behaviour);
    c->nodes.back().inputs.resize(static_cast<std::size_t>(std::max(0, inputCount)));
    int i = static_cast<int>(c->nodes.size()) - 1;
    Playable p = c->handle(i);
    GraphCore::Busy guard(c);
    if (auto b = c->nodes[i].behaviour) c->call("OnPlayableCreate", [&] { b->OnPlayableCreate(p); });
    if (c->started && c->nodes[i].alive)
        if (auto b = c->nodes[i].behaviour) c->call("OnGraphStart", [&] { b->OnGraphStart(p); });
    c->refresh(i);
    return p;
}

void PlayableGraph::DestroyPlayable(Playable playable) {
    GraphCore* c = core();
    if (!c || playable.core() != c) return;
    GraphCore::Busy guard(c);
    c->destroyNode(playable.index_);
}

void PlayableGraph::Play() {
    if (GraphCore* c = core()) {
        GraphCore::Busy guard(c);
        c->play();
    }
}

void PlayableGraph::Pause() {
    if (GraphCore* c = core()) {
        GraphCore::Busy guard(c);
        c->pause();
    }
}

void PlayableGraph::Stop() {
    if (GraphCore* c = core()) {
        GraphCore::Busy guard(c);
        c->stop();
    }
}

bool PlayableGraph::IsPlaying() const {
    GraphCore* c = core();
    return c && c->playing;
}

bool PlayableGraph::IsEvaluating() const {
    GraphCore* c = core();
    return c && c->evaluating;
}

void PlayableGraph::Evaluate(double dt) {
    EvaluateWith(dt, {FrameEvaluationType::Evaluate, true, false});
    FlushNotifications();
}

void PlayableGraph::EvaluateWith(double dt, EvaluationFlags flags) {
    if (GraphCore* c = core()) c->evaluate(dt, flags);
}

IExposedPropertyTable* PlayableGraph::GetResolver() const {
    GraphCore* c = core();
    if (!c) return nullptr;
    if (c->resolverObject.id() != 0 && !c->resolverObject) return nullptr;
    return c->resolver;
}

void PlayableGraph::SetResolver(IExposedPropertyTable* resolver) {
    GraphCore* c = core();
    if (!c) return;
    c->resolver = resolver;
    c->resolverObject = dynamic_cast<Object*>(resolver);
}

void PlayableGraph::SetNotificationTarget(Object* target) {
    if (GraphCore* c = core()) c->target = target;
}

void PlayableGraph::SetPlayerData(Playable playable, Object* playerData) {
    GraphCore* c = core();
    if (!c || playable.core() != c) return;
    PlayableNode* n = &c->nodes[playable.index_];
    n->hasPlayerData = true;
    n->playerData = playerData;
}

void PlayableGraph::SetTimeQuietly(Playable playable, double time) {
    GraphCore* c = core();
    if (!c || playable.core() != c) return;
    PlayableNode* n = &c->nodes[playable.index_];
    n->previousTime = n->time;
    n->time = time;
    if (n->propagate)
        for (auto& in : n->inputs)
            if (in.node >= 0) SetTimeQuietly(c->handle(in.node), time);
}

void PlayableGraph::PrefetchLastWalk() const {
    if (GraphCore* c = core())
        for (const void* at : c->touched) __builtin_prefetch(at);
}

void PlayableGraph::FlushNotifications() {
    // Also reached by a graph that just died, to hand over what its last stop pushed.
    GraphCore* c = core_ && core_->gen == gen_ ? core_ : nullptr;
    if (!c || c->notifications.empty()) return;
    auto pending = std::move(c->notifications);
    c->notifications.clear();
    Object* t = c->target.get();
    GameObject* go = dynamic_cast<GameObject*>(t);
    if (!go)
        if (auto* comp = dynamic_cast<Component*>(t)) go = comp->gameObject();
    if (!go) return;
    Ref<GameObject> owner(go);
    std::vector<Ref<Component>> receivers;
    for (Component* comp : go->components())
        if (dynamic_cast<INotificationReceiver*>(comp)) receivers.emplace_back(comp);
    for (auto& p : pending)
        for (auto& r : receivers) {
            if (!owner) return;
            auto* receiver = dynamic_cast<INotificationReceiver*>(r.get());
            if (!receiver) continue;
            try {
                receiver->OnNotify(p.origin, p.notification, p.context);
            } catch (...) {
                Debug::LogError("Exception in OnNotify of " + r->typeName() + " on '" + r->name() +
                                "': " + describeException(std::current_exception()));
            }
        }
}

// --- outputs ---
int PlayableGraph::AddOutput(const PlayableAsset* referenceObject, Playable source, int sourcePort) {
    GraphCore* c = core();
    if (!c) return -1;
    c->outputs.push_back({referenceObject, source, sourcePort, 1.0f});
    return static_cast<int>(c->outputs.size()) - 1;
}

int PlayableGraph::GetOutputCount() const {
    GraphCore* c = core();
    return c ? static_cast<int>(c->outputs.size()) : 0;
}

PlayableGraphOutput PlayableGraph::GetOutput(int index) const {
    GraphCore* c = core();
    if (!c || index < 0 || index >= static_cast<int>(c->outputs.size())) return {};
    return PlayableGraphOutput(*this, index);
}

namespace {
GraphCore::Output* outputOf(GraphCore* c, int index) {
    if (!c || index < 0 || index >= static_cast<int>(c->outputs.size())) return nullptr;
    return &c->outputs[index];
}
}  // namespace

bool PlayableGraphOutput::IsOutputValid() const {
    return outputOf(graph_.core(), index_) != nullptr;
}

const PlayableAsset* PlayableGraphOutput::GetReferenceObject() const {
    auto* o = outputOf(graph_.core(), index_);
    return o ? o->reference : nullptr;
}

Playable PlayableGraphOutput::GetSourcePlayable() const {
    auto* o = outputOf(graph_.core(), index_);
    return o ? o->source : Playable();
}

int PlayableGraphOutput::GetSourceOutputPort() const {
    auto* o = outputOf(graph_.core(), index_);
    return o ? o->port : -1;
}

float PlayableGraphOutput::GetWeight() const {
    auto* o = outputOf(graph_.core(), index_);
    return o ? o->weight : 0.0f;
}

void PlayableGraphOutput::SetWeight(float weight) {
    if (auto* o = outputOf(graph_.core(), index_)) o->weight = weight;
}

}  // namespace engine
