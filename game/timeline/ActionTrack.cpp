/*
 * Runs named actions on a timeline and reports when one has ended. Building the graph turns a clip
 * asset into a behaviour carrying its name and pause flag, while the track's mixer collects start
 * and end times by name for the two lookups. During playback a behaviour learns of its end in the
 * pause callback, which sends an "ActionEnd" notification through the frame's output, using the
 * playable handle stored at creation.
 */
#include "game/timeline/ActionTrack.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/device/Application.h"
#include "game/timeline/TimelineNotifications.h"

namespace RAZoro::Timeline {

engine::Playable ActionClip::CreatePlayable(engine::PlayableGraph graph, engine::GameObject*) {
    ActionBehaviour templ;
    templ.actionName = actionName;
    templ.pauseOnExit = pauseOnExit;
    return engine::ScriptPlayable<ActionBehaviour>::Create(graph, templ);
}

void ActionBehaviour::OnPlayableCreate(engine::Playable playable) {
    thisPlayable = playable;
}

void ActionBehaviour::ProcessFrame(engine::Playable playable, const engine::FrameData&, engine::Object*) {
    double time = playable.GetTime(), duration = playable.GetDuration();
    double progress = time / duration;
    // Compared as float, so a progress within rounding of 1, such as 0.99999999, counts as
    // complete; this branch does nothing but log.
    if (static_cast<float>(progress) >= 1.0f)
        engine::Debug::Log(
            fmt::format("{} - {:.2f} , time:{} ,dur:{}", actionName, progress, time, duration));
}

void ActionBehaviour::OnBehaviourPause(engine::Playable playable, const engine::FrameData& info) {
    if (!engine::Application::isPlaying()) return;
    double duration = playable.GetDuration();
    double time = playable.GetTime();
    double passed = time + static_cast<double>(info.deltaTime);
    // A pause inside the clip must not count as its end, so the coming step is added first: with
    // duration 2, time 1.875 and delta 0.25, passed is 2.125 and the clip has ended. At time 1 it
    // is 1.25, and then just a finished root counts.
    bool ended = (info.effectivePlayState == engine::PlayState::Paused && passed > duration) ||
                 playable.GetGraph().GetRootPlayable(0).IsDone();
    if (!ended) return;
    engine::Debug::Log(actionName + " done!");
    ActionNotifyContext context;
    // The end is dated back by the overshoot: passed 2.125 against duration 2 takes 125 ms off the
    // current time.
    context.endTime = UtcNowMilliseconds() - static_cast<int64_t>(std::trunc((passed - duration) * 1000.0));
    context.actionName = actionName;
    context.pauseOnExit = pauseOnExit;
    context.playableTime = time;
    context.duration = duration;
    context.frameDelta = info.deltaTime;
    context.seekOccurred = info.seekOccurred;
    context.isEvaluate = info.evaluationType == engine::FrameEvaluationType::Evaluate;
    info.output->PushNotification(thisPlayable, std::make_shared<TimelineNotification>("ActionEnd"), context);
}

void ActionBehaviour::JumpToEndofPlayable() {
    engine::Playable root = thisPlayable.GetGraph().GetRootPlayable(0);
    root.SetTime(root.GetTime() + thisPlayable.GetDuration());
}

void ActionMixerBehaviour::OnPlayableCreate(engine::Playable playable) {
    director = dynamic_cast<engine::PlayableDirector*>(playable.GetGraph().GetResolver());
}

bool ActionTrack::accepts(const engine::PlayableAsset& asset) const {
    return dynamic_cast<const ActionClip*>(&asset) != nullptr;
}

engine::Playable ActionTrack::CreateTrackMixer(engine::PlayableGraph graph, engine::GameObject*,
                                               int inputCount) {
    auto mixer = std::make_shared<ActionMixerBehaviour>();
    engine::Playable node = graph.CreatePlayable(mixer, inputCount);
    mixerBehaviour = mixer;
    for (auto& clip : GetClips()) {
        auto* action = dynamic_cast<ActionClip*>(clip->asset.get());
        if (!action) continue;
        // Unnamed clips share the key "Action": if two of them start at 1 and 4 and come in that
        // order, GetActionStartTime("Action") gives 1.
        std::string name = action->actionName.empty() ? "Action" : action->actionName;
        clip->displayName = name;
        if (mixer->actions.count(name)) continue;  // the first clip of a name wins
        mixer->actions[name] = clip->start;
        mixer->actionsEnd[name] = clip->end();
    }
    return node;
}

double ActionTrack::GetActionStartTime(const std::string& action) const {
    if (!mixerBehaviour) return -1;
    auto it = mixerBehaviour->actions.find(action);
    return it == mixerBehaviour->actions.end() ? -1 : it->second;
}

double ActionTrack::GetActionEndTime(const std::string& action) const {
    if (!mixerBehaviour) return -1;
    auto it = mixerBehaviour->actionsEnd.find(action);
    return it == mixerBehaviour->actionsEnd.end() ? -1 : it->second;
}

}  // namespace RAZoro::Timeline
