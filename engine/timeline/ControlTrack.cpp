/*
 * Builds and runs the graph nodes behind a control clip. CreatePlayable makes a clip node and
 * feeds it one node that switches the object on and off, plus one for each director it drives.
 * Time set on the clip node passes down to those inputs, and the director nodes hand it to
 * PlayableDirector::driveTo during the processing pass. A nested timeline thus runs inside its
 * parent's evaluation, which is why a cycle is looked for before a director's node is connected.
 */
#include "engine/timeline/ControlTrack.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

// Finds the first clip that holds this very asset object. A resolver that is null or no director
// gives an empty name.
std::string trackNameOf(IExposedPropertyTable* resolver, const PlayableAsset* asset) {
    auto* director = dynamic_cast<PlayableDirector*>(resolver);
    auto* timeline = director ? dynamic_cast<TimelineAsset*>(director->playableAsset().get()) : nullptr;
    if (timeline)
        for (TrackAsset* track : timeline->GetOutputTracks())
            for (const auto& clip : track->GetClips())
                if (clip->asset.get() == asset) return track->name;
    return std::string();
}

bool holdsDirector(const GameObject* root, const PlayableDirector* director) {
    return root && director && director->gameObject() &&
           (root == director->gameObject() || director->transform()->IsChildOf(root->transform()));
}

namespace {
// The directors a control clip drives, as the graph would find them.
std::vector<PlayableDirector*> drivenDirectors(const ControlPlayableAsset& control, GameObject* root) {
    // CreatePlayable and drives both ask here, so the cycle check follows the same choice of
    // directors that the graph connects.
    if (!root || !control.updateDirector) return {};
    return control.searchHierarchy ? root->GetComponentsInChildren<PlayableDirector>(true)
                                   : root->GetComponents<PlayableDirector>();
}

// True when `from`'s timeline drives, through control clips and any depth of nesting, `target`.
bool drives(PlayableDirector* from, const PlayableDirector* target) {
    // `seen` ends the search even when other directors drive each other in a loop. Example: A
    // drives B, B drives C, C drives A. While A's graph is built, drives(B, A) takes B, queues C,
    // then meets A among C's directors and returns true.
    std::vector<PlayableDirector*> todo{from};
    std::vector<const PlayableDirector*> seen;
    while (!todo.empty()) {
        PlayableDirector* d = todo.back();
        todo.pop_back();
        if (std::find(seen.begin(), seen.end(), d) != seen.end()) continue;
        seen.push_back(d);
        auto* timeline = dynamic_cast<TimelineAsset*>(d->playableAsset().get());
        if (!timeline) continue;
        for (TrackAsset* track : timeline->GetOutputTracks()) {
            if (!dynamic_cast<ControlTrack*>(track) || track->mutedInHierarchy()) continue;
            for (const auto& clip : track->GetClips()) {
                auto* control = dynamic_cast<const ControlPlayableAsset*>(clip->asset.get());
                if (!control) continue;
                // Resolved through d, whose timeline holds the clip: the same reference name may
                // lead elsewhere in another director's table.
                for (PlayableDirector* next :
                     drivenDirectors(*control, control->sourceGameObject.Resolve(d))) {
                    if (next == d || !next->playableAsset()) continue;
                    if (next == target) return true;
                    todo.push_back(next);
                }
            }
        }
    }
    return false;
}

// The clip's own node: its time reaches the nodes it holds; it owns the template's instance.
class ControlClipBehaviour : public PlayableBehaviour {
public:
    Ref<GameObject> instance;
    void OnPlayableDestroy(Playable) override {
        if (GameObject* go = instance.get()) Object::Destroy(go);
    }
};
}  // namespace

Playable ControlPlayableAsset::CreatePlayable(PlayableGraph graph, GameObject*) {
    auto clipBehaviour = std::make_shared<ControlClipBehaviour>();
    Playable node = graph.CreatePlayable(clipBehaviour);
    // Without this the director nodes would not follow the time set on the clip node, and
    // ProcessFrame would keep driving to an unchanged time.
    node.SetPropagateSetTime(true);
    IExposedPropertyTable* resolver = graph.GetResolver();
    GameObject* root = sourceGameObject.Resolve(resolver);
    if (GameObject* templ = prefabGameObject.get()) {
        // Made inactive, so that nothing on it wakes before the clip switches it on.
        bool wasActive = templ->activeSelf();
        templ->SetActive(false);
        Object* made = Object::Instantiate(templ, root ? root->transform() : nullptr, false);
        templ->SetActive(wasActive);
        // From here on the instance replaces the source object, which is only its parent:
        // activation and the director search work on the instance.
        root = dynamic_cast<GameObject*>(made);
        clipBehaviour->instance = root;
        // With `active` off no activation node is made, so the instance takes the template's own
        // state here or would stay inactive.
        if (root && !active) root->SetActive(wasActive);
    }
    if (!root) return node;
    auto* self = dynamic_cast<PlayableDirector*>(resolver);
    // A refused node uses up no port. Activation comes first, and the graph calls inputs in port
    // order, so the object is switched on before its directors start.
    int port = 0;
    // Switching the director's own object (or one above it) off at the clip's end stops the director,
    // and on again restarts it: for ever.
    if (active && !clipBehaviour->instance && holdsDirector(root, self)) {
        Debug::LogError("Control track \"" + trackNameOf(resolver, this) + "\" of \"" +
                        self->gameObject()->name() + "\": a clip activates the director's own object \"" +
                        root->name() + "\"; refused");
    } else if (active) {
        auto activation = std::make_shared<ActivationControlPlayable>();
        activation->gameObject = root;
        activation->postPlayback = postPlayback;
        node.ConnectInput(port++, graph.CreatePlayable(activation), 1.0f);
    }
    if (updateDirector) {
        for (PlayableDirector* d : drivenDirectors(*this, root)) {
            if (d == self || !d->playableAsset()) continue;
            if (self && d->playableAsset() == self->playableAsset()) continue;  // itself again
            if (self && drives(d, self)) {
                // Each would set the other's time from its own: both stay at their start.
                Debug::LogError("Control track \"" + trackNameOf(resolver, this) + "\" of \"" +
                                self->gameObject()->name() + "\": the director of \"" +
                                d->gameObject()->name() + "\" drives this one back; the cycle is refused");
                continue;
            }
            auto control = std::make_shared<DirectorControlPlayable>();
            control->director = d;
            node.ConnectInput(port++, graph.CreatePlayable(control), 1.0f);
        }
    }
    return node;
}

// --- driven directors ---
void DirectorControlPlayable::OnBehaviourPlay(Playable, const FrameData&) {
    if (PlayableDirector* d = director.get()) {
        // Takes the director out of updateAll, which would otherwise advance it by its own clock
        // on top of driveTo.
        d->setTimeUpdateMode(DirectorUpdateMode::Manual);
        if (d->state() != PlayState::Playing) d->Play();
    }
}

void DirectorControlPlayable::ProcessFrame(Playable playable, const FrameData& info, Object*) {
    if (PlayableDirector* d = director.get())
        d->driveTo(playable.GetTime(), info.deltaTime, info.evaluationType, info.seekOccurred);
}

// A stopping graph clears its playing flag before this call just as a pausing one does, so
// IsPlaying alone cannot tell them apart. During a stop the graph reports Playing as the effective
// state, during a pause Paused.
void DirectorControlPlayable::OnBehaviourPause(Playable playable, const FrameData& info) {
    PlayableDirector* d = director.get();
    if (!d) return;
    // Left the clip, or the whole graph stops: the nested timeline stops; the graph paused: it pauses.
    if (playable.GetGraph().IsPlaying() || info.effectivePlayState == PlayState::Playing)
        d->Stop();
    else
        d->Pause();
}

// A graph destroyed while paused sends no further pause call-back, so the nested director is
// stopped here. If it has stopped already, this does nothing.
void DirectorControlPlayable::OnPlayableDestroy(Playable) {
    if (PlayableDirector* d = director.get()) d->Stop();
}

// --- activation ---
void ActivationControlPlayable::OnGraphStart(Playable) {
    // Only the first start records, since a graph may stop and start again after the clip has
    // changed the object. The graph makes this call before OnBehaviourPlay, so the state is the
    // one from before the clip.
    if (GameObject* go = gameObject.get(); go && !recorded_) {
        initial_ = go->activeSelf();
        recorded_ = true;
    }
}

void ActivationControlPlayable::OnBehaviourPlay(Playable, const FrameData&) {
    if (GameObject* go = gameObject.get()) go->SetActive(true);
}

// Switches off only when the clip is left while the graph plays. A graph that pauses or stops
// leaves the object as it is; OnPlayableDestroy settles the final state.
void ActivationControlPlayable::OnBehaviourPause(Playable playable, const FrameData&) {
    if (GameObject* go = gameObject.get(); go && playable.GetGraph().IsPlaying()) go->SetActive(false);
}

void ActivationControlPlayable::OnPlayableDestroy(Playable) {
    GameObject* go = gameObject.get();
    if (!go) return;
    switch (postPlayback) {
        case ControlPlayableAsset::PostPlayback::Active:
            go->SetActive(true);
            break;
        case ControlPlayableAsset::PostPlayback::Inactive:
            go->SetActive(false);
            break;
        case ControlPlayableAsset::PostPlayback::Revert:
            if (recorded_) go->SetActive(initial_);
            break;
    }
}

}  // namespace engine
