#include "engine/timeline/ControlTrack.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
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
    node.SetPropagateSetTime(true);
    IExposedPropertyTable* resolver = graph.GetResolver();
    GameObject* root = sourceGameObject.Resolve(resolver);
    if (GameObject* templ = prefabGameObject.get()) {
        // Made inactive, so that nothing on it wakes before the clip switches it on.
        bool wasActive = templ->activeSelf();
        templ->SetActive(false);
        Object* made = Object::Instantiate(templ, root ? root->transform() : nullptr, false);
        templ->SetActive(wasActive);
        root = dynamic_cast<GameObject*>(made);
        clipBehaviour->instance = root;
        if (root && !active) root->SetActive(wasActive);
    }
    if (!root) return node;
    int port = 0;
    if (active) {
        auto activation = std::make_shared<ActivationControlPlayable>();
        activation->gameObject = root;
        activation->postPlayback = postPlayback;
        node.ConnectInput(port++, graph.CreatePlayable(activation), 1.0f);
    }
    if (updateDirector) {
        auto* self = dynamic_cast<PlayableDirector*>(resolver);
        std::vector<PlayableDirector*> found = searchHierarchy
                                                   ? root->GetComponentsInChildren<PlayableDirector>(true)
                                                   : root->GetComponents<PlayableDirector>();
        for (PlayableDirector* d : found) {
            if (d == self || !d->playableAsset()) continue;
            if (self && d->playableAsset() == self->playableAsset()) continue;  // itself again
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
        d->setTimeUpdateMode(DirectorUpdateMode::Manual);
        if (d->state() != PlayState::Playing) d->Play();
    }
}

void DirectorControlPlayable::ProcessFrame(Playable playable, const FrameData& info, Object*) {
    if (PlayableDirector* d = director.get())
        d->driveTo(playable.GetTime(), info.deltaTime, info.evaluationType, info.seekOccurred);
}

void DirectorControlPlayable::OnBehaviourPause(Playable playable, const FrameData& info) {
    PlayableDirector* d = director.get();
    if (!d) return;
    // Left the clip, or the whole graph stops: the nested timeline stops; the graph paused: it pauses.
    if (playable.GetGraph().IsPlaying() || info.effectivePlayState == PlayState::Playing)
        d->Stop();
    else
        d->Pause();
}

void DirectorControlPlayable::OnPlayableDestroy(Playable) {
    if (PlayableDirector* d = director.get()) d->Stop();
}

// --- activation ---
void ActivationControlPlayable::OnGraphStart(Playable) {
    if (GameObject* go = gameObject.get(); go && !recorded_) {
        initial_ = go->activeSelf();
        recorded_ = true;
    }
}

void ActivationControlPlayable::OnBehaviourPlay(Playable, const FrameData&) {
    if (GameObject* go = gameObject.get()) go->SetActive(true);
}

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
