/*
 * Hands one shared trail from a clip or track asset to each playable node it creates, so lines
 * from several nodes land in a single vector in the order the graph made the calls. Assets and
 * nodes each hold their own copy of the trail pointer, tag and options, so a test that keeps the
 * pointer too can still read the trail once the graph is gone. Play and pause are written by
 * default; the options add the noisier call-backs or swap in a node that also writes weights.
 */
#pragma once
// A clip asset whose nodes write every call-back they receive into a shared trail, and a track whose
// mixer does the same, so tests read what the timeline run time did as text.
#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/timeline/Playables.h"

namespace timelinetest {

using Trail = std::vector<std::string>;

// With the defaults a node writes only its play and pause lines, which keeps the expected text of
// most tests short.
struct RecordOptions {
    bool frames = false;     // also ProcessFrame
    bool lifecycle = false;  // also create, graph start and stop, PrepareFrame, destroy
    // Clips only: nodes with no call-back but PrepareFrame and ProcessFrame (the graph starts and
    // stops those in place), writing both with the frame's weights.
    bool framesOnly = false;
};

// "play 5 0.25": call-back, frame number, node time (and more for some).
class Recorder : public engine::PlayableBehaviour {
public:
    Recorder(std::shared_ptr<Trail> trail, std::string tag, RecordOptions options)
        : trail_(std::move(trail)), tag_(std::move(tag)), options_(options) {}

    void OnPlayableCreate(engine::Playable) override { life("create"); }
    void OnGraphStart(engine::Playable) override { life("start"); }
    void OnGraphStop(engine::Playable) override { life("stop"); }
    void OnPlayableDestroy(engine::Playable) override { life("destroy"); }
    void OnBehaviourPlay(engine::Playable p, const engine::FrameData&) override {
        note(fmt::format("play {} {:g}", engine::Time::frameCount(), p.GetTime()));
    }
    // The state from the frame data stands between frame number and node time, as in "pause 5
    // Paused 0.25". Any state other than Playing is written as Paused.
    void OnBehaviourPause(engine::Playable p, const engine::FrameData& info) override {
        note(fmt::format("pause {} {} {:g}", engine::Time::frameCount(),
                         info.effectivePlayState == engine::PlayState::Playing ? "Playing" : "Paused",
                         p.GetTime()));
    }
    void PrepareFrame(engine::Playable, const engine::FrameData&) override {
        if (options_.lifecycle) note(fmt::format("prepare {}", engine::Time::frameCount()));
    }
    void ProcessFrame(engine::Playable p, const engine::FrameData& info, engine::Object*) override {
        if (options_.frames)
            note(fmt::format("process {} {:g} dt {:g}", engine::Time::frameCount(), p.GetTime(),
                             info.deltaTime));
    }

private:
    // These lines carry neither frame number nor time, just the word and the tag, if there is one.
    void life(const char* what) {
        if (options_.lifecycle) note(what);
    }
    // An empty tag adds no leading space: "play 5 0.25" stays as it is, while tag "a" makes it "a
    // play 5 0.25".
    void note(const std::string& line) { trail_->push_back(tag_.empty() ? line : tag_ + " " + line); }

    std::shared_ptr<Trail> trail_;
    std::string tag_;
    RecordOptions options_;
};

// Overriding any further call-back here would defeat the purpose of the type, which is to be a
// node that has just these two.
class FrameRecorder : public engine::PlayableBehaviour {
public:
    FrameRecorder(std::shared_ptr<Trail> trail, std::string tag)
        : trail_(std::move(trail)), tag_(std::move(tag)) {}
    void PrepareFrame(engine::Playable p, const engine::FrameData& info) override {
        note("prepare", p, info);
    }
    void ProcessFrame(engine::Playable p, const engine::FrameData& info, engine::Object*) override {
        note("process", p, info);
    }

private:
    // The clip's own weight comes before the effective one, as in "a process 3 0.5 dt 0.25 weight
    // 1 0.5". Unlike Recorder, the tag is written even when empty, so such a line starts with a
    // space.
    void note(const char* what, engine::Playable p, const engine::FrameData& info) {
        trail_->push_back(fmt::format("{} {} {} {:g} dt {:g} weight {:g} {:g}", tag_, what,
                                      engine::Time::frameCount(), p.GetTime(), info.deltaTime, info.weight,
                                      info.effectiveWeight));
    }
    std::shared_ptr<Trail> trail_;
    std::string tag_;
};

class RecordingClip : public engine::PlayableAsset {
public:
    RecordingClip(std::shared_ptr<Trail> trail, std::string tag = {}, RecordOptions options = {},
                  unsigned caps = engine::ClipCaps::None)
        : trail_(std::move(trail)), tag_(std::move(tag)), options_(options), caps_(caps) {}
    unsigned clipCaps() const override { return caps_; }
    // framesOnly is tested first and wins: frames and lifecycle then have no effect, since
    // FrameRecorder takes no options.
    engine::Playable CreatePlayable(engine::PlayableGraph graph, engine::GameObject*) override {
        if (options_.framesOnly)
            return engine::ScriptPlayable<FrameRecorder>::Create(graph, FrameRecorder(trail_, tag_));
        return engine::ScriptPlayable<Recorder>::Create(graph, Recorder(trail_, tag_, options_));
    }

private:
    std::shared_ptr<Trail> trail_;
    std::string tag_;
    RecordOptions options_;
    unsigned caps_;
};

class RecordingTrack : public engine::TrackAsset {
public:
    RecordingTrack(std::shared_ptr<Trail> trail, std::string tag, RecordOptions options = {})
        : trail_(std::move(trail)), tag_(std::move(tag)), options_(options) {}
    // The mixer is a Recorder whatever framesOnly says, created with one input for each clip the
    // timeline will connect.
    engine::Playable CreateTrackMixer(engine::PlayableGraph graph, engine::GameObject*,
                                      int inputCount) override {
        return engine::ScriptPlayable<Recorder>::Create(graph, Recorder(trail_, tag_, options_), inputCount);
    }

private:
    std::shared_ptr<Trail> trail_;
    std::string tag_;
    RecordOptions options_;
};

}  // namespace timelinetest
