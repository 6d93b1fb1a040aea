/*
 * Switches effect objects on and off as a timeline passes over their clips. An FxClip node turns
 * its object on at entry and leaves the switching off to the TimelineManager it hands it to, while
 * an FxControlClip node asserts the active state on each processed frame and withdraws it on
 * pause. Both find their objects through the director that resolves the graph's references. The
 * two kinds meet in shownByFxClip, which stops a control clip from hiding an object that an effect
 * clip covers at that time.
 */
#include "game/timeline/FxTrack.h"

#include <random>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/timeline/ControlTrack.h"
#include "game/timeline/TimelineManager.h"

namespace RAZoro::Timeline {

namespace {
// Null when the graph's resolver is something other than a director; the nodes then keep an empty
// director reference.
engine::PlayableDirector* directorOf(engine::Playable playable) {
    return dynamic_cast<engine::PlayableDirector*>(playable.GetGraph().GetResolver());
}
}  // namespace

// Both ends of the range are included and 0 is left out, since OnAfterLoad reads 0 as no seed yet.
// The generator is static, so it is seeded once and successive clips draw from one sequence.
std::function<uint32_t()> FxControlClip::seedSource = [] {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<uint32_t>(1, 9999)(generator);
};

// --- effect clips ---
engine::Playable FxClip::CreatePlayable(engine::PlayableGraph graph, engine::GameObject*) {
    if (resetOnTrigger) {
        // Switching the director's own object off and on again restarts the director, which plays the
        // clip again: refused when the graph is built.
        auto* self = dynamic_cast<engine::PlayableDirector*>(graph.GetResolver());
        engine::GameObject* target = sourceObjectRef.Resolve(graph.GetResolver());
        if (engine::holdsDirector(target, self)) {
            engine::Debug::LogError("Fx track \"" + engine::trackNameOf(graph.GetResolver(), this) +
                                    "\" of \"" + self->gameObject()->name() +
                                    "\": a clip resets the director's own object \"" + target->name() +
                                    "\"; refused");
            // A bare playable still gives the graph a node for this clip, but without an
            // FxBehaviour it switches nothing.
            return graph.CreatePlayable();
        }
    }
    FxBehaviour templ;
    templ.sourceObjectRef = sourceObjectRef;
    // duration1, not the clip's length on the timeline, is the time later passed to ShowFxClip.
    templ.duration = duration1;
    templ.resetOnTrigger = resetOnTrigger;
    return engine::ScriptPlayable<FxBehaviour>::Create(graph, templ);
}

void FxBehaviour::OnPlayableCreate(engine::Playable playable) {
    thisPlayable = playable;
    director = directorOf(playable);
    if (engine::PlayableDirector* d = director.get())
        timelineManager = d->gameObject()->GetComponent<TimelineManager>();
}

void FxBehaviour::OnBehaviourPlay(engine::Playable, const engine::FrameData&) {
    engine::GameObject* go = sourceObjectRef.Resolve(director.get());
    if (!go) {
        engine::Debug::LogError("节点无有效Source Game Object，请检查");
        return;
    }
    if (resetOnTrigger) go->SetActive(false);
    go->SetActive(true);
    // Without a TimelineManager on the director's object this node does nothing to end the effect,
    // so duration has no influence.
    if (TimelineManager* player = timelineManager.get()) player->ShowFxClip(go, duration);
}

// Adds the length of this clip's playable to the root's current time, so it lands on the clip's
// end when called at its start: from 4 s with a length of 2.5 s the root goes to 6.5 s.
void FxBehaviour::JumpToEndofPlayable() {
    engine::Playable root = thisPlayable.GetGraph().GetRootPlayable(0);
    root.SetTime(root.GetTime() + thisPlayable.GetDuration());
}

// --- effect-control clips ---
void FxControlClip::OnAfterLoad() {
    // The fallback of 1 covers an emptied seedSource and is itself nonzero, so a later call leaves
    // the seed as it is.
    if (particleRandomSeed == 0) particleRandomSeed = seedSource ? seedSource() : 1;
}

engine::Playable FxControlClip::CreatePlayable(engine::PlayableGraph graph, engine::GameObject*) {
    FxControlBehaviour templ;
    templ.sourceObjectRef = sourceObjectRef;
    templ.searchHierarchy = searchHierarchy;
    templ.particleRandomSeed = particleRandomSeed;
    return engine::ScriptPlayable<FxControlBehaviour>::Create(graph, templ);
}

void FxControlBehaviour::resolve() {
    sourceObject = sourceObjectRef.Resolve(director.get());
}

// Tries the reference again while no object is held, so one that appears after the graph was built
// is still picked up.
void FxControlBehaviour::setActive(bool active) {
    if (!sourceObject) resolve();
    if (engine::GameObject* go = sourceObject.get()) go->SetActive(active);
}

void FxControlBehaviour::OnPlayableCreate(engine::Playable playable) {
    director = directorOf(playable);
    resolve();
}

void FxControlBehaviour::OnGraphStart(engine::Playable) {
    if (!sourceObject) resolve();
    // Recorded once per node: a restart of the graph must not take the state set by the clip
    // itself for the first one.
    if (engine::GameObject* go = sourceObject.get(); go && !hasInitialActiveState) {
        initialActiveState = go->activeSelf();
        hasInitialActiveState = true;
    }
}

void FxControlBehaviour::OnBehaviourPlay(engine::Playable, const engine::FrameData&) {
    setActive(true);
}

void FxControlBehaviour::ProcessFrame(engine::Playable, const engine::FrameData&, engine::Object*) {
    // Repeated for each processed frame, so an object that something else switched off inside the
    // clip comes back on.
    setActive(true);
}

void FxControlBehaviour::OnBehaviourPause(engine::Playable, const engine::FrameData& info) {
    if (info.effectivePlayState == engine::PlayState::Paused && !shownByFxClip()) setActive(false);
}

void FxControlBehaviour::OnPlayableDestroy(engine::Playable) {
    if (engine::GameObject* go = sourceObject.get(); go && hasInitialActiveState)
        go->SetActive(initialActiveState);
}

bool FxControlBehaviour::shownByFxClip() const {
    engine::PlayableDirector* d = director.get();
    engine::GameObject* self = sourceObject.get();
    if (!d || !self) return false;
    auto* timeline = dynamic_cast<const engine::TimelineAsset*>(d->playableAsset().get());
    if (!timeline) return false;
    double t = d->time();
    for (engine::TrackAsset* track : timeline->GetOutputTracks()) {
        if (!dynamic_cast<FxTrack*>(track) || track->mutedInHierarchy()) continue;
        for (auto& clip : track->GetClips()) {
            // The start counts and the end does not: a clip from 2 to 5 covers t = 2 but not t =
            // 5, so at the border of two adjoining clips just the later one matches.
            if (!(clip->start <= t && t < clip->end())) continue;
            auto* fx = dynamic_cast<const FxClip*>(clip->asset.get());
            // Resolved objects are compared, so two different references to the same object still
            // match.
            if (fx && fx->sourceObjectRef.Resolve(d) == self) return true;
        }
    }
    return false;
}

bool FxTrack::accepts(const engine::PlayableAsset& asset) const {
    return dynamic_cast<const FxClip*>(&asset) || dynamic_cast<const FxControlClip*>(&asset);
}

}  // namespace RAZoro::Timeline
