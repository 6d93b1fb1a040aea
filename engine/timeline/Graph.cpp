#include "engine/timeline/Graph.h"

#include <algorithm>
#include <array>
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

// What every walk and handle reads comes first, in one cache line; the rest after it.
struct alignas(64) PlayableNode {
    uint32_t version = 0;
    PlayState state = PlayState::Playing;
    bool alive : 1 = true, hasPlayerData : 1 = false, seeked : 1 = false, propagate : 1 = false,
                 done : 1 = false, effPlaying : 1 = false;
    uint8_t calls = 0;  // callsOf(behaviour), worked out once: a node keeps its behaviour for life
    double time = 0, previousTime = 0;
    double speed = 1;
    PlayableBehaviour* behaviour = nullptr;  // owned by `owner`
    std::vector<PlayingInput> playing;       // the inputs whose sources play, in port order

    std::shared_ptr<PlayableBehaviour> owner;
    double duration = kInfinity;
    int output = -1, outputPort = -1;
    std::vector<PlayableInput> inputs;
};
static_assert(offsetof(PlayableNode, playing) + sizeof(std::vector<PlayingInput>) <= 64);
// Two lines a node (bindings are kept apart, in GraphCore::bindings), so nodes index by a shift and
// a graph's nodes take two thirds of the memory they would with the binding inside.
static_assert(sizeof(PlayableNode) == 128);

// One node of an evaluation's walk, in the order the walk visits them (a node before its inputs),
// with what the walk hands it worked out beforehand: the walk itself reads this list and no node.
// Kept to 48 bytes, so that a graph's plan spans as few cache lines as it can: the node's handle is
// its index and version (the graph and its generation are the plan's own).
struct WalkStep {
    PlayableBehaviour* behaviour;  // null for a node that only passes speed and weight on
    double speed;                  // the product of the speeds up to the root
    int index;                     // of its node
    uint32_t version;              // of its node when the step was made
    int parent;                    // the step of the node it feeds, -1 for a root
    int position;                  // its place in that node's playing inputs (in the roots for a root)
    int dataNode;                  // the node whose binding ProcessFrame gets, -1 for none
    float portWeight, weight;
    uint8_t calls;  // which of the frame call-backs the behaviour has of its own (kCallPrepare, ...)
    int node() const { return index; }
    // A place kept for an input that stopped playing (no node, no call-backs): it keeps its parent
    // so the branches stay whole, and an input that starts playing at that place takes it back.
    bool hole() const { return index < 0; }
};
static_assert(sizeof(WalkStep) <= 48);

constexpr uint8_t kCallPrepare = 1, kCallProcess = 2, kCallPlay = 4, kCallPause = 8;

// A step of the plan whose behaviour has a ProcessFrame of its own, with what that call reads: the
// processing pass reads these alone, and so touches none of the plan's other steps (a timeline's
// mixers, which only pass weights on, are half its plan).
struct ProcessStep {
    PlayableBehaviour* behaviour;
    double speed;
    int step;  // its place in the plan
    int index;
    uint32_t version;
    int dataNode;
    float portWeight, weight;
};
static_assert(sizeof(ProcessStep) <= 40);

// The frame call-backs a behaviour overrides: the walk leaves out the calls that would do nothing.
// Where the compiler cannot tell, every call is made.
uint8_t callsOf(PlayableBehaviour* b) {
    if (!b) return 0;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    static PlayableBehaviour plain;
    using Prepare = void (*)(PlayableBehaviour*, Playable, const FrameData&);
    using Process = void (*)(PlayableBehaviour*, Playable, const FrameData&, Object*);
    static const auto plainPrepare = reinterpret_cast<Prepare>(plain.*(&PlayableBehaviour::PrepareFrame));
    static const auto plainProcess = reinterpret_cast<Process>(plain.*(&PlayableBehaviour::ProcessFrame));
    static const auto plainPlay = reinterpret_cast<Prepare>(plain.*(&PlayableBehaviour::OnBehaviourPlay));
    static const auto plainPause = reinterpret_cast<Prepare>(plain.*(&PlayableBehaviour::OnBehaviourPause));
    uint8_t calls = 0;
    if (reinterpret_cast<Prepare>(b->*(&PlayableBehaviour::OnBehaviourPlay)) != plainPlay) calls |= kCallPlay;
    if (reinterpret_cast<Prepare>(b->*(&PlayableBehaviour::OnBehaviourPause)) != plainPause)
        calls |= kCallPause;
    if (reinterpret_cast<Prepare>(b->*(&PlayableBehaviour::PrepareFrame)) != plainPrepare)
        calls |= kCallPrepare;
    if (reinterpret_cast<Process>(b->*(&PlayableBehaviour::ProcessFrame)) != plainProcess)
        calls |= kCallProcess;
    return calls;
#pragma GCC diagnostic pop
#else
    return kCallPrepare | kCallProcess | kCallPlay | kCallPause;
#endif
}

struct GraphCore {
    // What every evaluation reads comes first, in as few cache lines as it takes.
    uint32_t gen = 1;
    bool alive = false;
    bool playing = false, started = false, stopping = false;
    bool evaluating = false;
    bool destroyPending = false;
    // The evaluation in progress (or the last one).
    bool looped = false, seekOccurred = false;
    FrameEvaluationType type = FrameEvaluationType::Evaluate;
    int busy = 0;
    int walkAt = -1;  // the step whose call-back runs, -1 outside walks
    double dt = 0;
    unsigned long long frameId = 0;
    // The walk of the last evaluation, kept while nothing it depends on changes: `shape` counts the
    // changes (play states, wiring, weights, speeds, bindings, roots, deaths), `planShape` is the
    // count the plan was made at.
    uint64_t shape = 1, planShape = 0;
    std::size_t holes = 0;  // steps of the plan that are holes
    // No step from here on has a PrepareFrame of its own (a bound: a step that lost it may be before
    // it), so the pass that calls them ends here; most of a timeline's nodes only process.
    std::size_t prepareEnd = 0;
    std::vector<PlayableNode> nodes;    // contiguous: walks stay in cache; pointers die with a callback
    std::vector<Ref<Object>> bindings;  // by node, for the nodes with player data (and maybe more)
    std::vector<int> roots;
    std::vector<int> walk;
    std::vector<WalkStep> plan;
    std::vector<int> planIndex;  // the step of each node, -1 for none (while the plan is valid)
    // The plan's steps that process, in plan order, while processValid: made anew from the plan
    // after any change to it but a hand-over (switchLeafPair), which rewrites its entry in place.
    std::vector<ProcessStep> processSteps;
    bool processValid = false;
    struct Pending {
        Playable origin;
        std::shared_ptr<const INotification> notification;
        std::any context;
    };
    std::vector<Pending> notifications;
    // Hints for the next evaluation's start (PlayableGraph::PrefetchAtNextStep).
    static constexpr std::size_t kMaxDeferredHints = 32;
    std::array<const void*, kMaxDeferredHints> deferredHints{};
    std::size_t deferredCount = 0;
    void deferHint(const void* address) {
        if (deferredCount < kMaxDeferredHints) deferredHints[deferredCount++] = address;
    }
    // Mixer inputs whose lists a switch at the next step reads: found from the mixer's node, which
    // is hinted first (PrefetchPlan) and read for them a director later (PrefetchLastWalk), so that
    // no hint waits for a line that is not there yet.
    static constexpr std::size_t kMaxDeferredInputs = 8;
    std::array<std::pair<int, int>, kMaxDeferredInputs> deferredInputs{};
    std::size_t deferredInputCount = 0;
    // Behaviours of nodes destroyed while the graph calls out, freed once nothing runs.
    std::vector<std::shared_ptr<PlayableBehaviour>> graveyard;

    std::string name;
    double pendingDt = 0;
    IExposedPropertyTable* resolver = nullptr;
    Ref<Object> resolverObject;  // set when the resolver is an engine object: its death clears it
    Ref<Object> target;
    PlayableOutput output{this};
    struct Output {
        const PlayableAsset* reference = nullptr;
        Playable source;
        int port = -1;
        float weight = 1;
    };
    std::vector<Output> outputs;

    Playable handle(int i) const { return Playable(const_cast<GraphCore*>(this), gen, i, nodes[i].version); }
    PlayableNode* node(int i) const {
        return i >= 0 && i < static_cast<int>(nodes.size()) && nodes[i].alive
                   ? const_cast<PlayableNode*>(&nodes[i])
                   : nullptr;
    }

    template <class F>
    [[gnu::always_inline]] void call(const char* hook, F&& fn) {
        try {
            fn();
        } catch (...) {
            failed(hook);
        }
    }
    [[gnu::noinline]] void failed(const char* hook) {
        Debug::LogError(std::string("Exception in ") + hook + " of a playable of graph '" + name +
                        "': " + describeException(std::current_exception()));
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
            if (auto b = n->calls & (want ? kCallPlay : kCallPause) ? n->owner : nullptr) {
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

    // --- keeping the plan in step with the graph ---
    // A change the plan cannot follow: made anew before the next pass (or, during a walk, from the
    // step whose call-back made it).
    void reshape() { ++shape; }
    // A change the plan has followed.
    void patched() {
        const bool valid = planShape == shape;
        ++shape;
        if (valid) planShape = shape;
    }
    bool planValid() const { return planShape == shape; }
    // The node whose binding ProcessFrame of node i gets, given the one its output hands on: none
    // (-1) for a binding never set to an object, so that walks do not read it.
    int dataFrom(int i, int inherited) const {
        if (!nodes[static_cast<std::size_t>(i)].hasPlayerData) return inherited;
        return bindings[static_cast<std::size_t>(i)].id() != 0 ? i : -1;
    }
    int stepOf(int node) const {
        return node >= 0 && node < static_cast<int>(planIndex.size())
                   ? planIndex[static_cast<std::size_t>(node)]
                   : -1;
    }
    // The end of the steps of step s and all that feed it (they follow it without a gap).
    std::size_t subtreeEnd(std::size_t s) const {
        std::size_t e = s + 1;
        while (e < plan.size() && plan[e].parent >= static_cast<int>(s)) ++e;
        return e;
    }
    void indexStep(int node, int step) {
        const auto at = static_cast<std::size_t>(node);
        if (at >= planIndex.size()) [[unlikely]]
            growPlanIndex();
        planIndex[at] = step;
    }
    [[gnu::noinline]] void growPlanIndex() { planIndex.resize(nodes.size(), -1); }
    void reindexFrom(std::size_t from) {
        for (std::size_t j = from; j < plan.size(); ++j)
            if (!plan[j].hole()) indexStep(plan[j].node(), static_cast<int>(j));
    }
    // Whether the plan may change at step s while a walk is at walkAt: a walk going from node to
    // inputs reads a node's inputs after its own call-back, so a change at or below the step now
    // called back is one the walk would meet anyway; one above it the walk reads by position.
    bool patchableAt(int s) const { return s >= 0 && (walkAt < 0 || s >= walkAt); }
    // The plan's holes (see WalkStep::hole) stay under half its steps; a new plan has none.
    bool roomForHole() const { return 2 * (holes + 1) <= plan.size(); }

    // The source at `position` among the playing inputs of node `up` starts (or stops) playing.
    // Followed in the plan when it changes nothing but one node without playing inputs (or a
    // source's whole branch leaving); anything else makes the plan anew. A leaf that stops leaves a
    // hole, and one that starts where a hole is takes it: a clip leaving and the next one entering
    // on the same mixer move no other step.
    bool patchPlaying(int up, std::size_t position, bool playing) {
        if (!planValid()) return false;
        processValid = false;
        const int ip = stepOf(up);
        if (ip < 0) return true;  // not walked: nothing walked changes
        if (!patchableAt(ip)) return false;
        const auto parentStep = static_cast<std::size_t>(ip);
        const std::size_t end = subtreeEnd(parentStep);
        // The first input step of `up` at or after the position (or the branch's end).
        std::size_t at = parentStep + 1;
        while (at < end && !(plan[at].parent == ip && !plan[at].hole() &&
                             plan[at].position >= static_cast<int>(position)))
            ++at;
        const int shift = playing ? 1 : -1;
        std::size_t moved = at;  // the later inputs of `up` from here on move one place
        if (playing) {
            const PlayingInput in = nodes[static_cast<std::size_t>(up)].playing[position];
            PlayableNode* src = node(in.node);
            if (!src || !src->playing.empty() || src->state != PlayState::Playing) return false;
            const WalkStep& parent = plan[parentStep];
            const int dataNode = dataFrom(in.node, parent.dataNode);
            const WalkStep step{src->behaviour,
                                parent.speed * src->speed,
                                in.node,
                                src->version,
                                ip,
                                static_cast<int>(position),
                                dataNode,
                                in.weight,
                                parent.weight * in.weight,
                                src->calls};
            if (at > parentStep + 1 && plan[at - 1].hole() && plan[at - 1].parent == ip) {
                plan[at - 1] = step;
                if (step.calls & kCallPrepare) prepareEnd = std::max(prepareEnd, at);
                --holes;
                indexStep(in.node, static_cast<int>(at - 1));
            } else {
                plan.insert(plan.begin() + static_cast<std::ptrdiff_t>(at), step);
                if (at < prepareEnd) ++prepareEnd;
                if (step.calls & kCallPrepare) prepareEnd = std::max(prepareEnd, at + 1);
                for (std::size_t j = at + 1; j < plan.size(); ++j)
                    if (plan[j].parent >= static_cast<int>(at)) ++plan[j].parent;
                reindexFrom(at);
                moved = at + 1;
            }
        } else {
            if (at == end || plan[at].position != static_cast<int>(position)) return true;  // was not walked
            const std::size_t removedEnd = subtreeEnd(at);
            if (removedEnd == at + 1 && roomForHole()) {
                planIndex[static_cast<std::size_t>(plan[at].node())] = -1;
                plan[at] = WalkStep{nullptr, 0, -1, 0, ip, -1, -1, 0, 0, 0};
                ++holes;
                moved = at + 1;
            } else {
                for (std::size_t j = at; j < removedEnd; ++j)
                    if (plan[j].hole())
                        --holes;
                    else
                        planIndex[static_cast<std::size_t>(plan[j].node())] = -1;
                const auto removed = static_cast<int>(removedEnd - at);
                // A bound inside the removed steps falls back to their start; one past them moves with them.
                if (prepareEnd > at)
                    prepareEnd = prepareEnd > removedEnd ? prepareEnd - (removedEnd - at) : at;
                plan.erase(plan.begin() + static_cast<std::ptrdiff_t>(at),
                           plan.begin() + static_cast<std::ptrdiff_t>(removedEnd));
                for (std::size_t j = at; j < plan.size(); ++j)
                    if (plan[j].parent >= static_cast<int>(at)) plan[j].parent -= removed;
                reindexFrom(at);
            }
        }
        // The steps of `up`'s branch are those after it that feed it (directly or not).
        for (std::size_t j = moved; j < plan.size() && plan[j].parent >= ip; ++j)
            if (plan[j].parent == ip && !plan[j].hole()) plan[j].position += shift;
        return true;
    }

    // A new weight for the source at `position` among the playing inputs of `up`.
    bool patchWeight(int up, std::size_t position, float weight) {
        if (!planValid()) return false;
        const int ip = stepOf(up);
        if (ip < 0) return true;
        const int src = nodes[static_cast<std::size_t>(up)].playing[position].node;
        const int is = stepOf(src);
        if (is < 0) return true;
        if (!patchableAt(is) || is == walkAt) return false;
        processValid = false;
        const auto first = static_cast<std::size_t>(is);
        plan[first].portWeight = weight;
        for (std::size_t j = first, e = subtreeEnd(first); j < e; ++j)
            plan[j].weight = plan[static_cast<std::size_t>(plan[j].parent)].weight * plan[j].portWeight;
        return true;
    }

    void setInputPlaying(PlayableNode& up, int port, bool playing) {
        PlayableInput& in = up.inputs[port];
        if (in.playing == playing) return;
        in.playing = playing;
        const int upIndex = static_cast<int>(&up - nodes.data());
        auto at = playingAt(up, port);
        const auto position = static_cast<std::size_t>(at - up.playing.begin());
        bool followed = true;
        if (playing) {
            up.playing.insert(at, {port, in.node, in.weight});
            followed = patchPlaying(upIndex, position, true);
        } else if (at != up.playing.end() && at->port == port) {
            followed = patchPlaying(upIndex, position, false);
            up.playing.erase(at);
        }
        followed ? patched() : reshape();
    }

    void setInputWeight(PlayableNode& up, int port, float weight) {
        PlayableInput& in = up.inputs[port];
        if (in.weight == weight) return;
        in.weight = weight;
        if (!in.playing) return;
        auto at = playingAt(up, port);
        if (at == up.playing.end() || at->port != port) return;
        at->weight = weight;
        const auto position = static_cast<std::size_t>(at - up.playing.begin());
        patchWeight(static_cast<int>(&up - nodes.data()), position, weight) ? patched() : reshape();
    }

    // A clip node that feeds `up` at `port`, has no inputs, sets no times of its own inputs and has
    // no play or pause call-back starts or stops playing: what setState, refresh and the input's
    // weight do for it, without the general walk (nothing here calls out). False, changing nothing,
    // for any other node or when it already is in that state.
    bool switchLeaf(int i, int up, int port, bool play, double time) {
        PlayableNode* n = node(i);
        PlayableNode* m = node(up);
        if (!n || !m || n->output != up || n->outputPort != port || !n->inputs.empty() || n->propagate ||
            (n->calls & (kCallPlay | kCallPause)) || port < 0 ||
            static_cast<std::size_t>(port) >= m->inputs.size())
            return false;
        PlayableInput& in = m->inputs[static_cast<std::size_t>(port)];
        if (in.node != i || in.playing == play || n->state != (play ? PlayState::Paused : PlayState::Playing))
            return false;
        if (play) {
            n->previousTime = n->time;
            n->time = time;
        }
        // A weight on an input that does not play is only kept; one on an input that stops is read by
        // nothing once its steps leave the walk.
        in.weight = play ? 1.0f : 0.0f;
        n->state = play ? PlayState::Playing : PlayState::Paused;
        if (!switchLeafInPlan(i, up, port, play))
            setInputPlaying(nodes[static_cast<std::size_t>(up)], port, play);
        PlayableNode& leaf = nodes[static_cast<std::size_t>(i)];
        leaf.effPlaying = play && playing && nodes[static_cast<std::size_t>(up)].effPlaying;
        return true;
    }

    // What setInputPlaying does for the leaf of switchLeaf when its step, or the hole it takes, sits
    // where its place in the plan's index says: the mixer's playing list, the input's flag and the
    // plan in one go, without searching the mixer's branch. False, changing nothing, otherwise.
    bool switchLeafInPlan(int i, int up, int port, bool play) {
        if (!planValid()) return false;
        const int ip = stepOf(up);
        if (ip < 0 || !patchableAt(ip)) return false;
        processValid = false;
        PlayableNode& m = nodes[static_cast<std::size_t>(up)];
        PlayableInput& in = m.inputs[static_cast<std::size_t>(port)];
        const auto at = playingAt(m, port);
        std::size_t moved;  // the later inputs of `up` from this step on move one place
        if (!play) {
            if (at == m.playing.end() || at->port != port) return false;
            const int s = stepOf(i);
            if (s <= ip || plan[static_cast<std::size_t>(s)].parent != ip ||
                plan[static_cast<std::size_t>(s)].position != static_cast<int>(at - m.playing.begin()) ||
                !roomForHole())
                return false;
            // A leaf's branch is its own step: it leaves a hole.
            plan[static_cast<std::size_t>(s)] = WalkStep{nullptr, 0, -1, 0, ip, -1, -1, 0, 0, 0};
            planIndex[static_cast<std::size_t>(i)] = -1;
            ++holes;
            moved = static_cast<std::size_t>(s) + 1;
            m.playing.erase(at);
        } else {
            // Its step goes just before the next playing input's, or at the branch's end: into the hole
            // there, or the general path inserts it.
            std::size_t slot;
            if (at != m.playing.end()) {
                const int next = stepOf(at->node);
                if (next <= ip || plan[static_cast<std::size_t>(next)].parent != ip) return false;
                slot = static_cast<std::size_t>(next);
            } else {
                slot = subtreeEnd(static_cast<std::size_t>(ip));
            }
            if (slot <= static_cast<std::size_t>(ip) + 1 || !plan[slot - 1].hole() ||
                plan[slot - 1].parent != ip)
                return false;
            const PlayableNode& src = nodes[static_cast<std::size_t>(i)];
            const WalkStep& parent = plan[static_cast<std::size_t>(ip)];
            const auto position = static_cast<int>(at - m.playing.begin());
            plan[slot - 1] = WalkStep{src.behaviour,
                                      parent.speed * src.speed,
                                      i,
                                      src.version,
                                      ip,
                                      position,
                                      dataFrom(i, parent.dataNode),
                                      in.weight,
                                      parent.weight * in.weight,
                                      src.calls};
            if (src.calls & kCallPrepare) prepareEnd = std::max(prepareEnd, slot);
            --holes;
            indexStep(i, static_cast<int>(slot - 1));
            moved = slot;
            m.playing.insert(at, {port, i, in.weight});
        }
        const int shift = play ? 1 : -1;
        for (std::size_t j = moved; j < plan.size() && plan[j].parent >= ip; ++j)
            if (plan[j].parent == ip && !plan[j].hole()) plan[j].position += shift;
        in.playing = play;
        patched();
        return true;
    }

    // Leaf a stops and leaf b starts on mixer `up`, b taking a's place in the mixer's playing inputs
    // and in the plan: what switchLeaf does for each, in one rewrite of a's step. False, changing
    // nothing, unless both are leaves that switchLeaf would take and the plan holds a's step where
    // its index says.
    bool switchLeafPair(Playable from, Playable to, Playable mixer, int portA, int portB, double time) {
        // Handles of this graph (its generation checked by the caller) whose nodes live on.
        auto live = [this](const Playable& p) {
            PlayableNode* n = p.core_ == this ? node(p.index_) : nullptr;
            return n && n->version == p.version_ ? n : nullptr;
        };
        const int a = from.index_, b = to.index_, up = mixer.index_;
        PlayableNode* na = live(from);
        PlayableNode* nb = live(to);
        PlayableNode* m = live(mixer);
        if (!na || !nb || !m || a == b || from.gen_ != gen || to.gen_ != gen || mixer.gen_ != gen ||
            !planValid())
            return false;
        auto quietLeaf = [&](const PlayableNode& n, int i, int port) {
            return n.output == up && n.outputPort == port && n.inputs.empty() && !n.propagate &&
                   !(n.calls & (kCallPlay | kCallPause)) && port >= 0 &&
                   static_cast<std::size_t>(port) < m->inputs.size() &&
                   m->inputs[static_cast<std::size_t>(port)].node == i;
        };
        if (!quietLeaf(*na, a, portA) || !quietLeaf(*nb, b, portB)) return false;
        PlayableInput& inA = m->inputs[static_cast<std::size_t>(portA)];
        PlayableInput& inB = m->inputs[static_cast<std::size_t>(portB)];
        if (!inA.playing || inB.playing || na->state != PlayState::Playing || nb->state != PlayState::Paused)
            return false;
        const int ip = stepOf(up);
        if (ip < 0 || !patchableAt(ip)) return false;
        const auto at = playingAt(*m, portA);
        if (at == m->playing.end() || at->port != portA) return false;
        // No other playing input between the two ports: b's place in the sorted list is a's.
        if (portB > portA ? at + 1 != m->playing.end() && (at + 1)->port < portB
                          : at != m->playing.begin() && (at - 1)->port > portB)
            return false;
        const auto position = static_cast<int>(at - m->playing.begin());
        const int s = stepOf(a);
        if (s <= ip || plan[static_cast<std::size_t>(s)].parent != ip ||
            plan[static_cast<std::size_t>(s)].position != position)
            return false;
        nb->previousTime = nb->time;
        nb->time = time;
        inA.weight = 0.0f;
        inA.playing = false;
        inB.weight = 1.0f;
        inB.playing = true;
        na->state = PlayState::Paused;
        nb->state = PlayState::Playing;
        *at = {portB, b, 1.0f};
        const WalkStep& parent = plan[static_cast<std::size_t>(ip)];
        plan[static_cast<std::size_t>(s)] =
            WalkStep{nb->behaviour, parent.speed * nb->speed,     b,    nb->version,   ip,
                     position,      dataFrom(b, parent.dataNode), 1.0f, parent.weight, nb->calls};
        if (nb->calls & kCallPrepare) prepareEnd = std::max(prepareEnd, static_cast<std::size_t>(s) + 1);
        if (processValid) rewriteProcessStep(static_cast<std::size_t>(s));
        planIndex[static_cast<std::size_t>(a)] = -1;
        indexStep(b, s);
        na->effPlaying = false;
        nb->effPlaying = playing && m->effPlaying;
        patched();
        return true;
    }

    void setState(int i, PlayState s) {
        PlayableNode* n = node(i);
        if (!n || n->state == s) return;
        n->state = s;
        if (PlayableNode* up = node(n->output))
            setInputPlaying(*up, n->outputPort, s == PlayState::Playing);  // follows the change
        else
            reshape();
        refresh(i);
    }

    void startGraph() {
        if (started) return;
        started = true;
        for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
            if (PlayableNode* n = node(i))
                if (auto b = n->owner) {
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
                if (auto b = n->owner) {
                    Playable p = handle(i);
                    call("OnGraphStop", [&] { b->OnGraphStop(p); });
                }
    }

    // Appends the steps of node i and all that feed it, as the walk meets them.
    void emit(int i, int parent, int position, double parentSpeed, float parentWeight, float portWeight,
              int dataNode) {
        PlayableNode* n = node(i);
        if (!n || n->state != PlayState::Playing) return;
        const double speed = parentSpeed * n->speed;
        const float weight = parentWeight * portWeight;
        dataNode = dataFrom(i, dataNode);
        const int self = static_cast<int>(plan.size());
        indexStep(i, self);
        plan.push_back(
            {n->behaviour, speed, i, n->version, parent, position, dataNode, portWeight, weight, n->calls});
        if (n->calls & kCallPrepare) prepareEnd = plan.size();
        emitInputs(self);
    }

    // The inputs of a step's node from `from` on (its binding as it stands now).
    void emitInputs(int step, std::size_t from = 0) {
        const WalkStep at = plan[static_cast<std::size_t>(step)];
        PlayableNode* n = node(at.node());
        if (!n) return;
        const int dataNode = dataFrom(at.node(), at.dataNode);
        for (std::size_t k = from; k < n->playing.size(); ++k) {
            const PlayingInput in = n->playing[k];
            emit(in.node, step, static_cast<int>(k), at.speed, at.weight, in.weight, dataNode);
            if (!(n = node(at.node()))) return;
        }
    }

    void makePlan() {
        processValid = false;
        plan.clear();
        holes = 0;
        prepareEnd = 0;
        planIndex.assign(nodes.size(), -1);
        for (std::size_t r = 0; r < walk.size(); ++r)
            emit(walk[r], -1, static_cast<int>(r), 1.0, 1.0f, 1.0f, -1);
        planShape = shape;
    }

    // A call-back of step s changed the graph: what follows it is made anew from the graph as it is
    // now, as a walk from node to inputs would go on: the inputs of s, then the rest of the inputs of
    // each node above it, each list from just after the place it was left.
    void replanAfter(std::size_t s) {
        processValid = false;
        plan.resize(s + 1);
        prepareEnd = std::min(prepareEnd, s + 1);
        emitInputs(static_cast<int>(s));
        for (int cur = static_cast<int>(s); cur >= 0;) {
            const WalkStep at = plan[static_cast<std::size_t>(cur)];
            const auto next = static_cast<std::size_t>(at.position) + 1;
            if (at.parent < 0)
                for (std::size_t r = next; r < walk.size(); ++r)
                    emit(walk[r], -1, static_cast<int>(r), 1.0, 1.0f, 1.0f, -1);
            else
                emitInputs(at.parent, next);
            cur = at.parent;
        }
        planShape = 0;  // the steps before s may no longer be the graph's: made anew next pass
    }

    // One pass of an evaluation: PrepareFrame (or ProcessFrame) of every playing node that all it
    // feeds play too, a node before its inputs, inputs in port order. The plan is read in place: a
    // call-back that changes the graph leaves the steps up to its own as they were, so the pass goes
    // on from the next position of the plan as followed or made anew.
    static ProcessStep processStep(const WalkStep& st, std::size_t s) {
        return {st.behaviour, st.speed,    static_cast<int>(s), st.index,
                st.version,   st.dataNode, st.portWeight,       st.weight};
    }
    void makeProcessSteps() {
        processSteps.clear();
        for (std::size_t s = 0; s < plan.size(); ++s)
            if (plan[s].calls & kCallProcess) processSteps.push_back(processStep(plan[s], s));
        processValid = true;
    }
    // Step s of the plan was rewritten in place: its entry follows, if it processes before and after.
    void rewriteProcessStep(std::size_t s) {
        // The first entry at or after step s, searched without branches: which track's clip
        // changes is different every time, and a branch on it would be guessed wrong.
        ProcessStep* at = processSteps.data();
        for (std::size_t n = processSteps.size(); n > 1;) {
            const std::size_t half = n / 2;
            at = at[half - 1].step < static_cast<int>(s) ? at + half : at;
            n -= half;
        }
        if (!processSteps.empty() && at->step < static_cast<int>(s)) ++at;
        const bool listed =
            at != processSteps.data() + processSteps.size() && at->step == static_cast<int>(s);
        if (listed && (plan[s].calls & kCallProcess))
            *at = processStep(plan[s], s);
        else if (listed || (plan[s].calls & kCallProcess))
            processValid = false;
    }

    // The processing pass, after every PrepareFrame: ProcessFrame of each step that has one, in plan
    // order. A call-back that changes the plan has the list made anew; the pass goes on after its
    // step.
    void processPass() {
        if (planShape != shape) makePlan();
        if (!processValid) makeProcessSteps();
        FrameData fd = walkFrame(1, 1, 1);
        // The step's time is the evaluation's (a call-back cannot evaluate again), and most steps
        // share one speed: the scaled step is worked out when the speed changes.
        const double frameDt = dt;
        double speed = fd.effectiveSpeed;
        for (std::size_t k = 0; k < processSteps.size();) {
            const ProcessStep& st = processSteps[k++];  // read before the call-back only: the list
            const int step = st.step;                   // may be made anew meanwhile
            const uint64_t before = shape;
            walkAt = step;
            if (st.speed != speed) [[unlikely]] {
                speed = st.speed;
                fd.deltaTime = static_cast<float>(frameDt * speed);
                fd.effectiveSpeed = speed;
            }
            fd.weight = st.portWeight;
            fd.effectiveWeight = st.weight;
            const Playable p(this, gen, st.index, st.version);
            Object* data = st.dataNode >= 0 ? bindings[static_cast<std::size_t>(st.dataNode)].get() : nullptr;
            PlayableBehaviour* b = st.behaviour;  // kept alive by the graveyard meanwhile
            call("ProcessFrame", [&] { b->ProcessFrame(p, fd, data); });
            walkAt = -1;
            if (shape == before) continue;
            if (!planValid()) replanAfter(static_cast<std::size_t>(step));
            if (!processValid) {
                makeProcessSteps();
                const auto next = std::upper_bound(processSteps.begin(), processSteps.end(), step,
                                                   [](int v, const ProcessStep& p) { return v < p.step; });
                k = static_cast<std::size_t>(next - processSteps.begin());
            }
        }
    }

    // The preparing pass: PrepareFrame of each step before prepareEnd that has one, in plan order. The
    // plan is read in place: a call-back that changes the graph leaves the steps up to its own as
    // they were, so the pass goes on from the next position of the plan as followed or made anew.
    void preparePass() {
        if (planShape != shape) makePlan();
        FrameData fd = walkFrame(1, 1, 1);
        for (std::size_t s = 0; s < std::min(prepareEnd, plan.size()); ++s) {
            if (!(plan[s].calls & kCallPrepare)) continue;
            const uint64_t before = shape;
            const WalkStep& st = plan[s];         // read before the call-back only
            PlayableBehaviour* b = st.behaviour;  // kept alive by the graveyard meanwhile
            walkAt = static_cast<int>(s);
            fd.deltaTime = static_cast<float>(dt * st.speed);
            fd.weight = st.portWeight;
            fd.effectiveWeight = st.weight;
            fd.effectiveSpeed = st.speed;
            const Playable p(this, gen, st.index, st.version);
            call("PrepareFrame", [&] { b->PrepareFrame(p, fd); });
            walkAt = -1;
            if (shape != before && !planValid()) replanAfter(s);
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
        walk.assign(roots.begin(), roots.end());  // evaluations do not nest: one list will do
        preparePass();
        processPass();
        for (int r : walk)
            if (PlayableNode* n = node(r)) n->seeked = false;
        evaluating = false;
    }

    void destroyNode(int i) {
        PlayableNode* n = node(i);
        if (!n) return;
        if (auto b = n->owner) {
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
        n->behaviour = nullptr;
        n->calls = 0;
        graveyard.push_back(std::move(n->owner));
        roots.erase(std::remove(roots.begin(), roots.end(), i), roots.end());
        ++shape;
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
    // The last guard went with a destruction asked for or behaviours to free (out of line: rare).
    [[gnu::noinline]] void released() {
        if (destroyPending)
            destroyNow();
        else
            graveyard.clear();
    }

    // Held while the graph calls out: a destruction asked for meanwhile waits for the last guard.
    struct Busy {
        GraphCore* c;
        explicit Busy(GraphCore* core) : c(core) { ++c->busy; }
        ~Busy() {
            if (--c->busy > 0 || (!c->destroyPending && c->graveyard.empty())) return;
            c->released();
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
            if (auto b = n->owner) {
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
    ++shape;
    nodes.shrink_to_fit();
    bindings.clear();
    bindings.shrink_to_fit();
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
// Inline here, where every handle member asks it first (nothing outside this file calls it).
inline GraphCore* Playable::core() const {
    // A graph's death moves its generation on and a node's its version, so these two tell both.
    return core_ && core_->gen == gen_ && static_cast<std::size_t>(index_) < core_->nodes.size() &&
                   core_->nodes[static_cast<std::size_t>(index_)].version == version_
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
    if (GraphCore* c = core()) {
        c->nodes[index_].speed = speed;
        ++c->shape;
    }
}

bool Playable::GetClock(Clock& clock) const {
    GraphCore* c = core();
    if (!c) {
        clock = {};
        return false;
    }
    const PlayableNode& n = c->nodes[static_cast<std::size_t>(index_)];
    clock = {n.time, n.speed, n.duration};
    return true;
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
    c->setInputWeight(c->nodes[index_], port, weight);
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
    ++c->shape;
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
    return c ? c->nodes[index_].behaviour : nullptr;
}

std::shared_ptr<PlayableBehaviour> Playable::GetSharedBehaviour() const {
    GraphCore* c = core();
    return c ? c->nodes[index_].owner : nullptr;
}

// --- PlayableGraph ---
inline GraphCore* PlayableGraph::core() const {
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
    ++c->shape;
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
    c->nodes.back().owner = std::move(behaviour);
    c->nodes.back().behaviour = c->nodes.back().owner.get();
    c->nodes.back().calls = detail::callsOf(c->nodes.back().behaviour);
    c->nodes.back().inputs.resize(static_cast<std::size_t>(std::max(0, inputCount)));
    int i = static_cast<int>(c->nodes.size()) - 1;
    Playable p = c->handle(i);
    GraphCore::Busy guard(c);
    if (auto b = c->nodes[i].owner) c->call("OnPlayableCreate", [&] { b->OnPlayableCreate(p); });
    if (c->started && c->nodes[i].alive)
        if (auto b = c->nodes[i].owner) c->call("OnGraphStart", [&] { b->OnGraphStart(p); });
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
    ++c->shape;
    const auto at = static_cast<std::size_t>(playable.index_);
    if (at >= c->bindings.size()) c->bindings.resize(at + 1);
    c->bindings[at] = playerData;
}

namespace {
// The inputs of a node that propagates its time, apart: the common path saves no registers for it.
[[gnu::noinline, gnu::cold]] void setInputTimesQuietly(PlayableGraph graph, GraphCore* c, int i,
                                                       double time) {
    for (std::size_t k = 0; k < c->nodes[i].inputs.size(); ++k)
        if (const int in = c->nodes[i].inputs[k].node; in >= 0) graph.SetTimeQuietly(c->handle(in), time);
}
}  // namespace

void PlayableGraph::SetTimeQuietly(Playable playable, double time) {
    GraphCore* c = playable.core();
    if (!c || c != core_ || c->gen != gen_) return;
    PlayableNode* n = &c->nodes[playable.index_];
    n->previousTime = n->time;
    n->time = time;
    if (n->propagate) setInputTimesQuietly(*this, c, playable.index_, time);
}

void PlayableGraph::SetClipTimesQuietly(std::span<const ClipClock> clocks, double t) {
    GraphCore* c = core();
    if (!c) return;
    PlayableNode* const nodes = c->nodes.data();
    const std::size_t count = c->nodes.size();
    for (const ClipClock& clock : clocks) {
        if (static_cast<std::size_t>(clock.index) >= count) continue;
        PlayableNode& n = nodes[static_cast<std::size_t>(clock.index)];
        if (n.version != clock.version) continue;
        const double time = clock.clipIn + (t - clock.start) * clock.timeScale;
        n.previousTime = n.time;
        n.time = time;
        if (n.propagate) setInputTimesQuietly(*this, c, clock.index, time);
    }
}

void PlayableGraph::StartClip(Playable node, Playable mixer, int port, double time) {
    GraphCore* c = core();
    if (c && node.core() == c && mixer.core() == c &&
        c->switchLeaf(node.index_, mixer.index_, port, true, time))
        return;
    SetTimeQuietly(node, time);
    mixer.SetInputWeight(port, 1.0f);
    node.Play();
}

void PlayableGraph::StopClip(Playable node, Playable mixer, int port) {
    GraphCore* c = core();
    if (c && node.core() == c && mixer.core() == c &&
        c->switchLeaf(node.index_, mixer.index_, port, false, 0))
        return;
    mixer.SetInputWeight(port, 0.0f);
    node.Pause();
}

bool PlayableGraph::SwitchClip(Playable from, Playable to, Playable mixer, int fromPort, int toPort,
                               double time) {
    GraphCore* c = core();
    return c && c->switchLeafPair(from, to, mixer, fromPort, toPort, time);
}

void PlayableGraph::PrefetchPlan() const {
    if (GraphCore* c = core()) {
        // With the processing steps listed, the plan's first steps (those that prepare) and the list;
        // else the whole plan.
        const auto* at = reinterpret_cast<const char*>(c->plan.data());
        const std::size_t bytes =
            (c->processValid ? std::min(c->prepareEnd, c->plan.size()) : c->plan.size()) *
            sizeof(detail::WalkStep);
        for (std::size_t o = 0; o < bytes; o += 64) __builtin_prefetch(at + o);
        if (c->processValid) {
            const auto* list = reinterpret_cast<const char*>(c->processSteps.data());
            const std::size_t listBytes = c->processSteps.size() * sizeof(detail::ProcessStep);
            for (std::size_t o = 0; o < listBytes; o += 64) __builtin_prefetch(list + o);
        }
        __builtin_prefetch(c->nodes.data());
        for (std::size_t k = 0; k < c->deferredCount; ++k) __builtin_prefetch(c->deferredHints[k]);
        c->deferredCount = 0;
    }
}

void PlayableGraph::PrefetchLastWalk() const {
    GraphCore* c = core();
    if (!c) return;
    for (std::size_t k = 0; k < c->deferredInputCount; ++k) {
        const auto [mixer, port] = c->deferredInputs[k];
        if (static_cast<std::size_t>(mixer) >= c->nodes.size()) continue;
        const PlayableNode& m = c->nodes[static_cast<std::size_t>(mixer)];
        if (!m.playing.empty()) __builtin_prefetch(m.playing.data());
        if (port >= 0 && static_cast<std::size_t>(port) < m.inputs.size())
            __builtin_prefetch(&m.inputs[static_cast<std::size_t>(port)]);
    }
    c->deferredInputCount = 0;
    if (!c->planValid()) return;
    const PlayableNode* nodes = c->nodes.data();
    if (c->processValid) {
        for (std::size_t s = 0, end = std::min(c->prepareEnd, c->plan.size()); s < end; ++s)
            if (c->plan[s].calls & detail::kCallPrepare) {
                __builtin_prefetch(nodes + c->plan[s].node());
                __builtin_prefetch(c->plan[s].behaviour);
            }
        for (const detail::ProcessStep& st : c->processSteps) {
            __builtin_prefetch(nodes + st.index);
            __builtin_prefetch(st.behaviour);
        }
        return;
    }
    for (const detail::WalkStep *st = c->plan.data(), *end = st + c->plan.size(); st < end; ++st)
        if (st->calls & (detail::kCallPrepare | detail::kCallProcess)) {
            __builtin_prefetch(nodes + st->node());
            __builtin_prefetch(st->behaviour);
        }
}

void PlayableGraph::PrefetchAtNextStep(const Playable* playable, const Playable* output, int port,
                                       const void* record, std::size_t recordBytes) {
    GraphCore* c = core();
    if (!c) return;
    if (record) {
        c->deferHint(record);
        if (recordBytes > 1) c->deferHint(static_cast<const char*>(record) + recordBytes - 1);
    }
    // What starting or stopping a leaf clip reads (GraphCore::switchLeaf and the plan's patch): both
    // lines of the clip's node, the mixer's inputs and playing lists, the input at the port, and the
    // clip's place in the plan's index.
    if (playable && playable->core_ == c && static_cast<std::size_t>(playable->index_) < c->nodes.size()) {
        const auto index = static_cast<std::size_t>(playable->index_);
        const auto* at = reinterpret_cast<const char*>(&c->nodes[index]);
        c->deferHint(at);
        c->deferHint(at + 64);
        if (index < c->planIndex.size()) c->deferHint(&c->planIndex[index]);
    }
    if (output && output->core_ == c && static_cast<std::size_t>(output->index_) < c->nodes.size()) {
        const auto* m = reinterpret_cast<const char*>(&c->nodes[static_cast<std::size_t>(output->index_)]);
        c->deferHint(m);
        c->deferHint(m + 64);
        if (c->deferredInputCount < GraphCore::kMaxDeferredInputs)
            c->deferredInputs[c->deferredInputCount++] = {output->index_, port};
    }
}

namespace {
// Out of line: most steps push nothing, and their flush is one test.
[[gnu::noinline]] void deliverNotifications(GraphCore* c) {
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
}  // namespace

void PlayableGraph::FlushNotifications() {
    // Also reached by a graph that just died, to hand over what its last stop pushed.
    GraphCore* c = core_ && core_->gen == gen_ ? core_ : nullptr;
    if (c && !c->notifications.empty()) deliverNotifications(c);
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
