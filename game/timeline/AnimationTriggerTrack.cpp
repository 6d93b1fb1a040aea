/*
 * Drives an animator from a timeline in two ways: clips in Timeline mode are sampled at the
 * timeline's own time, and clips in Trigger mode start something once and let it run on. The clip
 * asset copies its settings into a behaviour, and the track's mixer looks at its inputs each frame
 * to choose between the two. Sampling uses a private graph owned by the mixer; triggers go to a
 * playback component on the character, which advances by itself. Both would pose the same
 * animator, so the mixer stops the component before it samples.
 */
#include "game/timeline/AnimationTriggerTrack.h"

#include <algorithm>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/timeline/TimelineJson.h"

namespace {

// Shared test for both playback paths: a missing clip and a legacy one are rejected alike.
bool usable(const std::shared_ptr<const engine::AnimationClip>& clip) {
    return clip && !clip->legacy;
}

// The track may be bound to an animator or to a game object carrying one; null means there is
// nothing to animate, and ProcessFrame then lets go of its output.
engine::Animator* characterOf(engine::Object* playerData) {
    if (auto* a = dynamic_cast<engine::Animator*>(playerData); !engine::isNull(a)) return a;
    if (auto* go = dynamic_cast<engine::GameObject*>(playerData); !engine::isNull(go))
        return go->GetComponent<engine::Animator>();
    return nullptr;
}

}  // namespace

// ---- Clip asset ----

double AnimationTriggerClip::duration() const {
    // A sampled clip is as long as its animation. A trigger, or a Timeline clip without an
    // animation, has no natural end and reports infinity.
    if (mode == AnimationTriggerMode::Timeline && animationClip)
        return static_cast<double>(animationClip->length);
    return std::numeric_limits<double>::infinity();
}

unsigned AnimationTriggerClip::clipCaps() const {
    using namespace engine::ClipCaps;
    // Trigger clips offer no blending or extrapolation because the mixer reads no weight for them.
    // Clip-in and speed still apply: FireTrigger passes them on as start time and playback speed.
    unsigned caps = mode == AnimationTriggerMode::Timeline
                        ? (Extrapolation | ClipIn | SpeedMultiplier | Blending)
                        : (ClipIn | SpeedMultiplier);
    return caps | (loop ? Looping : 0u);
}

engine::Playable AnimationTriggerClip::CreatePlayable(engine::PlayableGraph graph, engine::GameObject*) {
    auto b = std::make_shared<AnimationTriggerBehaviour>(templ);
    b->mode = mode;
    b->animationClip = animationClip;
    b->loop = loop;
    // Derived afresh from mode and clip, so whatever the copied template held is overwritten: a
    // trigger with a clip plays that clip, one without gives the animator an instruction.
    b->useAnimationClipForTrigger = mode == AnimationTriggerMode::Trigger && animationClip != nullptr;
    return graph.CreatePlayable(b);
}

// ---- Utility ----

engine::Playable AnimationTriggerPlayableUtility::CreateClipPlayable(
    engine::PlayableGraph graph, engine::GameObject*, std::shared_ptr<const engine::AnimationClip> clip,
    bool loop) {
    engine::Playable node = engine::AnimationClipPlayable::Create(graph, std::move(clip));
    if (auto* c = node.GetBehaviour<engine::AnimationClipPlayable>()) {
        c->removeStartOffset = false;
        c->applyFootIK = false;
        c->loop = loop;
    }
    return node;
}

// ---- Detached playback ----

void AnimationTriggerPlayback::Play(std::shared_ptr<const engine::AnimationClip> clip, float speed, bool loop,
                                    double startTime, engine::DirectorUpdateMode updateMode) {
    // Stopping comes before the check, so a call with an unusable clip still ends the current
    // playback and puts back a changed animator speed.
    Stop();
    if (!usable(clip)) return;
    animator = engine::Ref<engine::Animator>(gameObject()->GetComponent<engine::Animator>());
    graph = engine::PlayableGraph::Create("AnimationTriggerPlayback");
    updateMode_ = updateMode;
    engine::Playable node =
        AnimationTriggerPlayableUtility::CreateClipPlayable(graph, gameObject(), clip, loop);
    // A negative start is raised to the clip's beginning: -0.5 becomes 0.
    node.SetTime(std::max(0.0, startTime));
    node.SetSpeed(speed);
    graph.AddRoot(node);
    output_ = engine::AnimationPlayableOutput::Create(graph, "Animation Trigger", animator.get());
    output_->SetSourcePlayable(node);
    graph.Play();
    // A zero step followed by Apply shows the starting pose at once instead of at the next update.
    graph.Evaluate(0);
    output_->Apply();
}

void AnimationTriggerPlayback::PlayAnimatorInstruction(float speed) {
    // Must run before the speed is saved. With the animator at 1, an instruction at speed 2
    // followed by one at 3 saves 1 both times; without this the second would save 2, and a later
    // Stop would leave the animator at 2.
    Stop();
    auto* a = gameObject()->GetComponent<engine::Animator>();
    if (!a) return;
    animator = engine::Ref<engine::Animator>(a);
    savedAnimatorSpeed = a->speed;
    restoreAnimatorSpeed = true;
    a->speed = speed;
}

// May be called with nothing playing. The flag is cleared at the end, so a second call does not
// overwrite an animator speed set in the meantime.
void AnimationTriggerPlayback::Stop() {
    if (graph.IsValid()) graph.Destroy();
    graph = {};
    output_.reset();
    if (restoreAnimatorSpeed && animator) animator->speed = savedAnimatorSpeed;
    animator = {};
    restoreAnimatorSpeed = false;
}

void AnimationTriggerPlayback::update() {
    // In Manual mode time does not advance here; the pose stays at the one Play applied.
    if (!graph.IsValid() || !graph.IsPlaying() || updateMode_ == engine::DirectorUpdateMode::Manual) return;
    graph.Evaluate(updateMode_ == engine::DirectorUpdateMode::UnscaledGameTime
                       ? engine::Time::unscaledDeltaTime()
                       : engine::Time::deltaTime());
    if (output_) output_->Apply();
}

// ---- Mixer ----

void AnimationTriggerMixerBehaviour::Initialize(
    const std::vector<std::shared_ptr<engine::TimelineClip>>& timelineClips, engine::PlayableDirector* d) {
    director = engine::Ref<engine::PlayableDirector>(d);
    clips.clear();
    // One entry is kept for each timeline clip, even if its asset is of another type and the cast
    // gives null, because the index is also used as the mixer's input number.
    for (const auto& c : timelineClips)
        clips.push_back({c, std::dynamic_pointer_cast<AnimationTriggerClip>(c->asset)});
}

// Lets go of the animator but keeps the graph, so that the next sampled clip on the same character
// needs no rebuild.
void AnimationTriggerMixerBehaviour::ReleaseOutput() {
    if (!animationGraph.IsValid()) return;
    if (animationOutput) {
        animationOutput->SetWeight(0);
        animationOutput->SetTarget(nullptr);
    }
    animationGraph.Stop();
}

// The animation graph is separate from the timeline's graph, so it has to be destroyed here along
// with the mixer.
void AnimationTriggerMixerBehaviour::OnPlayableDestroy(engine::Playable) {
    if (animationGraph.IsValid()) animationGraph.Destroy();
    animationGraph = {};
    animationMixer = {};
    animationOutput.reset();
    animationInputs.clear();
    target = {};
}

void AnimationTriggerMixerBehaviour::StopDetached(engine::Animator* character) {
    if (auto* playback = character->gameObject()->GetComponent<AnimationTriggerPlayback>()) playback->Stop();
}

void AnimationTriggerMixerBehaviour::EnsureGraph(engine::Animator* character) {
    // The graph is reused while the character stays the same; another character gets a new one,
    // since the output and clip nodes are made for one animator.
    if (animationGraph.IsValid() && target.get() == character) return;
    if (animationGraph.IsValid()) animationGraph.Destroy();
    target = engine::Ref<engine::Animator>(character);
    animationGraph = engine::PlayableGraph::Create("AnimationTriggerTimeline");
    animationMixer = engine::AnimationMixerPlayable::Create(animationGraph, static_cast<int>(clips.size()));
    animationGraph.AddRoot(animationMixer);
    animationInputs.assign(clips.size(), engine::Playable::Null());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const auto& asset = clips[i].asset;
        if (!asset || !usable(asset->animationClip)) continue;
        engine::Playable node = AnimationTriggerPlayableUtility::CreateClipPlayable(
            animationGraph, character->gameObject(), asset->animationClip, asset->loop);
        // Speed 0 because EvaluateTimeline writes the time itself; a running node would drift from
        // the timeline.
        node.SetSpeed(0);
        animationMixer.ConnectInput(static_cast<int>(i), node, 0);
        animationInputs[i] = node;
    }
    animationOutput =
        engine::AnimationPlayableOutput::Create(animationGraph, "Animation Trigger Timeline", character);
    animationOutput->SetSourcePlayable(animationMixer);
    animationOutput->SetWeight(0);
    animationGraph.Stop();
}

void AnimationTriggerMixerBehaviour::EvaluateTimeline(engine::Playable playable, int n,
                                                      engine::Animator* character) {
    EnsureGraph(character);
    float sum = 0;
    const int slots = animationMixer.GetInputCount();
    for (int k = 0; k < slots; ++k) {
        // Slots that do not qualify are written as 0 too, which clears the weight a clip had in an
        // earlier frame.
        float w = 0;
        if (k < n && static_cast<std::size_t>(k) < animationInputs.size()) {
            const auto& asset = clips[static_cast<std::size_t>(k)].asset;
            engine::Playable slot = animationInputs[static_cast<std::size_t>(k)];
            if (asset && asset->mode == AnimationTriggerMode::Timeline && asset->animationClip &&
                slot.IsValid()) {
                const float in = playable.GetInputWeight(k);
                slot.SetTime(playable.GetInput(k).GetTime());
                w = in > 0 ? in : 0;
            }
        }
        sum += w;
        animationMixer.SetInputWeight(k, w);
    }
    // The mixer gets shares and the output gets the total. Weights 0.75 and 0.75 sum to 1.5: the
    // shares become 0.5 each and the output weight is clamped to 1. A sum not above ActiveWeight
    // is left undivided.
    if (sum > ActiveWeight)
        for (int k = 0; k < slots; ++k)
            animationMixer.SetInputWeight(k, animationMixer.GetInputWeight(k) / sum);
    animationOutput->SetTarget(character);
    animationOutput->SetWeight(std::clamp(sum, 0.0f, 1.0f));
    if (!animationGraph.IsPlaying()) animationGraph.Play();
    // The slot times were set by hand above, so the graph is evaluated with a zero step.
    animationGraph.Evaluate(0);
    animationOutput->Apply();
}

void AnimationTriggerMixerBehaviour::WarnOnce(RuntimeClip& rc, engine::Animator*, const std::string& why) {
    // The flag is kept for the clip and is not reset when the timeline loops, so a bad clip does
    // not fill the log on each pass.
    if (rc.warnedInvalidTriggerResource) return;
    rc.warnedInvalidTriggerResource = true;
    engine::Debug::LogWarning("Animation trigger clip '" +
                              (rc.timelineClip ? rc.timelineClip->displayName : "") + "' " + why +
                              " and was skipped");
}

void AnimationTriggerMixerBehaviour::FireTrigger(RuntimeClip& rc, engine::Playable input,
                                                 engine::Animator* character) {
    auto* b = input.GetBehaviour<AnimationTriggerBehaviour>();
    if (!b) return;
    const float speed = static_cast<float>(rc.timelineClip->timeScale);
    engine::GameObject* go = character->gameObject();
    // Adds the component on first need. It is called after the checks below, so a rejected trigger
    // neither adds it nor disturbs what is playing.
    auto playback = [&] {
        auto* p = go->GetComponent<AnimationTriggerPlayback>();
        return p ? p : go->AddComponent<AnimationTriggerPlayback>();
    };
    if (b->useAnimationClipForTrigger) {
        if (!usable(b->animationClip)) {
            WarnOnce(rc, character, "needs a non-legacy animation clip");
            return;
        }
        playback()->Play(b->animationClip, speed, b->loop, rc.timelineClip->clipIn,
                         director ? director->timeUpdateMode() : engine::DirectorUpdateMode::GameTime);
        return;
    }
    if (b->animationName.empty()) {
        WarnOnce(rc, character, "has neither an animation clip nor an animation-state instruction");
        return;
    }
    // Ends a detached clip first, so that its graph no longer competes with the animator, then
    // applies the speed. The controller is swapped before the name is used, because the name
    // refers to the new controller.
    playback()->PlayAnimatorInstruction(speed);
    if (b->controller) character->setRuntimeAnimatorController(b->controller);
    switch (b->playMethod) {
        case PlayMethod::Play:
            character->Play(b->animationName);
            break;
        case PlayMethod::CrossFade:
            character->CrossFade(b->animationName, b->crossFadeTime);
            break;
        // Here animationName is the name of a trigger parameter, not of a state.
        default:
            character->SetTrigger(b->animationName);
            break;
    }
}

void AnimationTriggerMixerBehaviour::ProcessFrame(engine::Playable playable, const engine::FrameData& info,
                                                  engine::Object* playerData) {
    engine::Animator* character = characterOf(playerData);
    if (!character) {
        ReleaseOutput();
        return;
    }
    const int n = std::min(playable.GetInputCount(), static_cast<int>(clips.size()));
    double time = playable.GetTime();
    engine::PlayableDirector* d = director.get();
    // The director's time is preferred; without one the graph's first root is used, and failing
    // that the mixer's own time.
    if (d) {
        time = d->time();
    } else if (engine::PlayableGraph g = playable.GetGraph(); g.GetRootPlayableCount() > 0) {
        time = g.GetRootPlayable(0).GetTime();
    }
    // A loop is recognised by time running backwards in ordinary forward playback: from 9.98 to
    // 0.02 counts, a seek does not. The small tolerance ignores rounding noise.
    const bool wrapped = d && d->extrapolationMode() == engine::DirectorWrapMode::Loop &&
                         info.evaluationType == engine::FrameEvaluationType::Playback &&
                         info.effectiveSpeed >= 0 && !info.seekOccurred && hasPreviousDirectorTime &&
                         time + 0.000001 < previousDirectorTime;
    previousDirectorTime = time;
    hasPreviousDirectorTime = true;
    // A trigger spanning the loop point may not be seen inactive in between; clearing its state
    // lets it fire again in the new pass.
    if (wrapped || info.timeLooped)
        for (auto& rc : clips) rc.wasActive = rc.consumed = false;

    auto playing = [&](int i) {
        engine::Playable in = playable.GetInput(i);
        return in.IsValid() && in.GetPlayState() == engine::PlayState::Playing;
    };
    // A single playing Timeline clip is enough to hold the character, and triggers that begin
    // meanwhile are skipped.
    bool holding = false;
    for (int i = 0; i < n; ++i) {
        const auto& asset = clips[static_cast<std::size_t>(i)].asset;
        if (asset && asset->mode == AnimationTriggerMode::Timeline && playing(i)) {
            holding = true;
            break;
        }
    }
    if (holding) {
        StopDetached(character);
        EvaluateTimeline(playable, n, character);
    } else {
        ReleaseOutput();
    }
    for (int i = 0; i < n; ++i) {
        RuntimeClip& rc = clips[static_cast<std::size_t>(i)];
        if (!rc.asset || rc.asset->mode != AnimationTriggerMode::Trigger) continue;
        if (!playing(i)) {
            rc.wasActive = rc.consumed = false;
            continue;
        }
        // Fires on the change from inactive to playing, so a trigger lasting many frames starts
        // its animation once.
        if (!rc.wasActive) {
            if (holding)
                rc.consumed = true;
            else
                FireTrigger(rc, playable.GetInput(i), character);
        } else if (holding) {
            rc.consumed = true;
        }
        // Set for skipped triggers as well: one that begins at 2 under a Timeline clip ending at 3
        // does not fire late at 3, even if it is still playing.
        rc.wasActive = true;
    }
}

// ---- Track ----

engine::Playable AnimationTriggerTrack::CreateTrackMixer(engine::PlayableGraph graph,
                                                         engine::GameObject* owner, int inputCount) {
    auto mixer = std::make_shared<AnimationTriggerMixerBehaviour>();
    engine::Playable node = graph.CreatePlayable(mixer, inputCount);
    // Without an owner the director is null, and the mixer falls back to the graph's time and to
    // GameTime updates.
    mixer->Initialize(GetClips(), owner ? owner->GetComponent<engine::PlayableDirector>() : nullptr);
    return node;
}

// ---- JSON form ----

namespace RAZoro::Timeline {

// Must run before a timeline using these type names is loaded from JSON.
void RegisterAnimationTriggerTimelineTypes() {
    using namespace engine::timeline_json;
    engine::TimelineJson::RegisterTrack(
        "AnimationTriggerTrack",
        [](const nlohmann::json&) { return std::make_shared<AnimationTriggerTrack>(); },
        "AnimationTriggerClip");
    engine::TimelineJson::RegisterClipAsset("AnimationTriggerClip", [](const nlohmann::json& j) {
        auto a = std::make_shared<AnimationTriggerClip>();
        // The numbers in the table are cast straight to the enum, so they must match its values;
        // the same holds for playMethod below.
        a->mode = static_cast<AnimationTriggerMode>(choice(j, "mode", 0, {{"Trigger", 0}, {"Timeline", 1}}));
        if (auto it = j.find("animationClip"); it != j.end()) {
            // An explicit null is an error here, whereas a null controller further down is treated
            // like an absent one.
            if (!it->is_object()) throw std::runtime_error("animationClip: not an object");
            auto c = std::make_shared<engine::AnimationClip>();
            c->name = text(*it, "name");
            c->length = static_cast<float>(number(*it, "length", 1));
            // A length of 0 is accepted; a negative one stops the load.
            if (c->length < 0) throw std::runtime_error("animationClip.length: negative");
            c->legacy = flag(*it, "legacy", false);
            c->loop = flag(*it, "loop", false);
            a->animationClip = c;
        }
        a->loop = flag(j, "loop", false);
        a->useAnimationClipForTrigger = flag(j, "useAnimationClipForTrigger", false);
        a->templ.animationName = text(j, "animationName");
        a->templ.playMethod = static_cast<PlayMethod>(
            choice(j, "playMethod", 0, {{"Play", 0}, {"CrossFade", 1}, {"Trigger", 2}}));
        a->templ.crossFadeTime = static_cast<float>(number(j, "crossFadeTime", 0));
        if (auto it = j.find("controller"); it != j.end() && !it->is_null())
            a->templ.controller = engine::AnimatorController::FromJson(*it);
        return a;
    });
}

}  // namespace RAZoro::Timeline
