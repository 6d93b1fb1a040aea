// The cost of a frame of timelines: 200 playing directors, each with 10 tracks of 50 clips, advanced
// frame by frame for 1,000 frames (at 60 frames a second). "Playing" has one clip active on every
// track at any time, with clips entering and leaving as the timelines loop; "Floor" has every clip
// outside its range, which is what a frame costs before any clip plays. The peer, "HandWritten",
// does the same useful work in a plain loop: it advances 200 looping clocks, keeps a cursor on each
// track's clips to find the active one, calls a behaviour's enter and leave as clips change and its
// ProcessFrame on each active clip. The three run in five interleaved rounds; prints after the table
// the median time per frame of each and last the ratio of playing to the peer.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/timeline/Playables.h"

namespace {

constexpr int kTimelines = 200, kTracks = 10, kClipsPerTrack = 50, kFrames = 1000;
constexpr double kClipLength = 0.2;

// A clip that does a little work every frame it plays.
struct Counting : engine::PlayableBehaviour {
    double sum = 0;
    void ProcessFrame(engine::Playable p, const engine::FrameData& info, engine::Object*) override {
        sum += p.GetTime() * info.weight;
    }
};
struct CountingClip : engine::PlayableAsset {
    engine::Playable CreatePlayable(engine::PlayableGraph graph, engine::GameObject*) override {
        return engine::ScriptPlayable<Counting>::Create(graph);
    }
};

std::shared_ptr<engine::TimelineAsset> makeTimeline(double firstStart, double length) {
    auto timeline = std::make_shared<engine::TimelineAsset>();
    timeline->durationMode = engine::TimelineAsset::DurationMode::FixedLength;
    timeline->fixedDuration = length;
    auto clip = std::make_shared<CountingClip>();
    for (int t = 0; t < kTracks; ++t) {
        auto track = std::make_shared<engine::TrackAsset>();
        for (int c = 0; c < kClipsPerTrack; ++c)
            track->AddClip(clip, firstStart + c * kClipLength + t * 0.013, kClipLength);
        timeline->AddTrack(track);
    }
    return timeline;
}

void runFrames(benchmark::State& state, double firstStart, double length) {
    engine::Player player(engine::Player::Options::fixed(1.0 / 60));
    auto timeline = makeTimeline(firstStart, length);
    for (int i = 0; i < kTimelines; ++i) {
        auto* director = engine::GameObject::Create("timeline")->AddComponent<engine::PlayableDirector>();
        director->setExtrapolationMode(engine::DirectorWrapMode::Loop);
        director->setTime(i * 0.037);  // not all in step
        director->Play(timeline);
    }
    player.tick();  // the first evaluation of each, at its start
    for (auto _ : state) player.tick();
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(fmt::format("{} timelines x {} tracks x {} clips", kTimelines, kTracks, kClipsPerTrack));
}

// One clip per track inside its range at every frame: 10 s of clips on a 10 s loop.
void BM_PlayingFrame(benchmark::State& state) {
    runFrames(state, 0.0, kClipsPerTrack * kClipLength);
}

// Every clip after the 1,000 frames' 16.7 s.
void BM_FloorFrame(benchmark::State& state) {
    runFrames(state, 100.0, 200.0);
}

// --- the hand-written peer ---

// The behaviour of a clip as a plain virtual interface, as a game would write it.
struct PeerClip {
    virtual ~PeerClip() = default;
    virtual void enter(double) {}
    virtual void leave() {}
    virtual void processFrame(double localTime, float weight) = 0;
};
struct PeerCounting : PeerClip {
    double sum = 0;
    void processFrame(double localTime, float weight) override { sum += localTime * weight; }
};

struct PeerTrack {
    std::vector<double> starts;  // sorted; each clip lasts kClipLength
    std::vector<std::unique_ptr<PeerClip>> clips;
    std::size_t cursor = 0;  // the first clip that may be active
    int active = -1;
};

struct PeerTimeline {
    double time = 0, length = 0;
    std::vector<PeerTrack> tracks;

    void advance(double dt) {
        time += dt;
        const bool looped = time >= length;
        if (looped) time = std::fmod(time, length);
        for (PeerTrack& track : tracks) {
            if (looped) track.cursor = 0;
            auto& starts = track.starts;
            while (track.cursor < starts.size() && starts[track.cursor] + kClipLength <= time) ++track.cursor;
            int now = track.cursor < starts.size() && starts[track.cursor] <= time
                          ? static_cast<int>(track.cursor)
                          : -1;
            if (now != track.active) {
                if (track.active >= 0) track.clips[static_cast<std::size_t>(track.active)]->leave();
                if (now >= 0)
                    track.clips[static_cast<std::size_t>(now)]->enter(time -
                                                                      starts[static_cast<std::size_t>(now)]);
                track.active = now;
            }
            if (now >= 0)
                track.clips[static_cast<std::size_t>(now)]->processFrame(
                    time - starts[static_cast<std::size_t>(now)], 1.0f);
        }
    }
};

void BM_HandWrittenFrame(benchmark::State& state) {
    std::vector<PeerTimeline> timelines(kTimelines);
    for (int i = 0; i < kTimelines; ++i) {
        PeerTimeline& tl = timelines[static_cast<std::size_t>(i)];
        tl.length = kClipsPerTrack * kClipLength;
        tl.time = i * 0.037;
        tl.tracks.resize(kTracks);
        for (int t = 0; t < kTracks; ++t)
            for (int c = 0; c < kClipsPerTrack; ++c) {
                tl.tracks[static_cast<std::size_t>(t)].starts.push_back(c * kClipLength + t * 0.013);
                tl.tracks[static_cast<std::size_t>(t)].clips.push_back(std::make_unique<PeerCounting>());
            }
    }
    for (auto& tl : timelines) tl.advance(0);
    for (auto _ : state)
        for (auto& tl : timelines) tl.advance(1.0 / 60);
    state.SetItemsProcessed(state.iterations());
}

// Rounds of the three in turn, so that a machine whose speed drifts slows them alike.
constexpr int kRounds = 5;
const bool registered = [] {
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RegisterBenchmark("BM_HandWrittenFrame", BM_HandWrittenFrame)
            ->Iterations(kFrames)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_PlayingFrame", BM_PlayingFrame)
            ->Iterations(kFrames)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_FloorFrame", BM_FloorFrame)
            ->Iterations(kFrames)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The median of the runs of each name (of its repetitions' medians when repeated).
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const std::string& name = run.run_name.function_name;
            const double perFrame = run.real_accumulated_time / static_cast<double>(run.iterations);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[name].push_back(perFrame);
            else if (run.run_type == Run::RT_Iteration)
                runs_[name].push_back(perFrame);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const double playing = median("BM_PlayingFrame"), floor = median("BM_FloorFrame"),
                     peer = median("BM_HandWrittenFrame");
        if (playing <= 0 || floor <= 0 || peer <= 0) return;
        fmt::print("per frame: playing {:.3f} ms, floor {:.3f} ms, hand-written {:.3f} ms\n", playing * 1e3,
                   floor * 1e3, peer * 1e3);
        fmt::print("playing / hand-written: {:.2f}\n", playing / peer);
    }

private:
    double median(const std::string& name) {
        auto& v = medians_.contains(name) ? medians_[name] : runs_[name];
        if (v.empty()) return 0;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    std::map<std::string, std::vector<double>> runs_, medians_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
