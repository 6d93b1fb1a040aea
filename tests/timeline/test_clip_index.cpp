// The timeline's clip activation keeps a cursor that moves with time instead of searching all clips
// each step. Its calls (play, pause and every frame, with their node times) must be those of a plain
// search over all clips: both run side by side on random timelines (overlapping, empty and
// overhanging clips) through random steps, long steps, wraps, seeks back and forth and plain
// evaluations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "Recording.h"
#include "engine/core/Player.h"

namespace timelinetest {
namespace {

using engine::FrameData;
using engine::Playable;
using engine::PlayableGraph;

// The activation rules written as a search over every clip at every step.
class SearchAllClips : public engine::PlayableBehaviour {
public:
    struct Range {
        double start, end, clipIn, timeScale;
        Playable node, mixer;
        int port;
        double localTime(double t) const { return clipIn + (t - start) * timeScale; }
    };
    std::vector<Range> ranges;  // by start, as built
    void finish() {
        std::stable_sort(ranges.begin(), ranges.end(), [](auto& a, auto& b) { return a.start < b.start; });
        active_.assign(ranges.size(), 0);
    }

    void PrepareFrame(Playable root, const FrameData& info) override {
        graph_ = root.GetGraph();
        const double t = root.GetTime();
        const bool playback = info.evaluationType == engine::FrameEvaluationType::Playback;
        if (first_ || info.seekOccurred || !playback || (t < last_ && !info.timeLooped)) {
            leaveAllBut(t);
            for (std::size_t i = 0; i < ranges.size() && ranges[i].start <= t; ++i)
                if (!active_[i] && t < ranges[i].end) enter(i, t);
        } else if (t != last_ || info.timeLooped) {
            leaveAllBut(t);
            const double inf = std::numeric_limits<double>::infinity();
            if (info.timeLooped) {
                scan(last_, root.GetDuration(), t);
                scan(-inf, t, t);
            } else {
                scan(last_, t, t);
            }
        }
        first_ = false;
        last_ = t;
        for (std::size_t i : list_) graph_.SetTimeQuietly(ranges[i].node, ranges[i].localTime(t));
    }

private:
    void leaveAllBut(double t) {
        auto before = list_;
        for (std::size_t i : before)
            if (!(ranges[i].start <= t && t < ranges[i].end)) {
                active_[i] = 0;
                list_.erase(std::find(list_.begin(), list_.end(), i));
                ranges[i].mixer.SetInputWeight(ranges[i].port, 0.0f);
                ranges[i].node.Pause();
            }
    }
    void enter(std::size_t i, double t) {
        active_[i] = 1;
        list_.push_back(i);
        graph_.SetTimeQuietly(ranges[i].node, ranges[i].localTime(t));
        ranges[i].mixer.SetInputWeight(ranges[i].port, 1.0f);
        ranges[i].node.Play();
    }
    // Every clip that starts in (after, upTo], in start order.
    void scan(double after, double upTo, double t) {
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            Range& r = ranges[i];
            if (!(after < r.start && r.start <= upTo) || active_[i]) continue;
            if (r.start <= t && t < r.end) {
                enter(i, t);
            } else {
                graph_.SetTimeQuietly(r.node, r.clipIn);
                r.mixer.SetInputWeight(r.port, 1.0f);
                r.node.Play();
                r.mixer.SetInputWeight(r.port, 0.0f);
                r.node.Pause();
            }
        }
    }

    PlayableGraph graph_;
    std::vector<char> active_;
    std::vector<std::size_t> list_;
    double last_ = 0;
    bool first_ = true;
};

// The graph the timeline asset builds, with the search above at its root.
Playable buildSearching(PlayableGraph graph, const engine::TimelineAsset& timeline) {
    auto search = std::make_shared<SearchAllClips>();
    Playable root = graph.CreatePlayable(search);
    root.SetDuration(timeline.duration());
    int port = 0;
    for (engine::TrackAsset* track : timeline.GetOutputTracks()) {
        const auto& clips = track->GetClips();
        Playable mixer = graph.CreatePlayable({}, static_cast<int>(clips.size()));
        root.ConnectInput(port++, mixer, 1.0f);
        for (int i = 0; i < static_cast<int>(clips.size()); ++i) {
            const engine::TimelineClip& clip = *clips[static_cast<std::size_t>(i)];
            Playable node = clip.asset->CreatePlayable(graph, nullptr);
            node.SetDuration(clip.localEnd());
            node.SetSpeed(clip.effectiveTimeScale());
            graph.SetTimeQuietly(node, clip.effectiveClipIn());
            node.Pause();
            mixer.ConnectInput(i, node, 0.0f);
            search->ranges.push_back(
                {clip.start, clip.end(), clip.effectiveClipIn(), clip.effectiveTimeScale(), node, mixer, i});
        }
    }
    search->finish();
    graph.AddRoot(root);
    return root;
}

Playable buildIndexed(PlayableGraph graph, engine::TimelineAsset& timeline) {
    Playable root = timeline.CreatePlayable(graph, nullptr);
    graph.AddRoot(root);
    return root;
}

std::shared_ptr<engine::TimelineAsset> randomTimeline(std::mt19937& rng, std::shared_ptr<Trail> trail,
                                                      double length, RecordOptions options) {
    auto timeline = std::make_shared<engine::TimelineAsset>();
    timeline->durationMode = engine::TimelineAsset::DurationMode::FixedLength;
    timeline->fixedDuration = length;
    std::uniform_real_distribution<double> start(-0.5, length + 0.5), size(0, 1.2);
    std::uniform_int_distribution<int> clips(0, 12), kind(0, 9);
    for (int t = 0; t < 4; ++t) {
        auto track = std::make_shared<engine::TrackAsset>();
        const int n = clips(rng);
        for (int c = 0; c < n; ++c) {
            auto asset =
                std::make_shared<RecordingClip>(trail, fmt::format("t{}c{}", t, c), options,
                                                engine::ClipCaps::ClipIn | engine::ClipCaps::SpeedMultiplier);
            const int k = kind(rng);
            // Some clips share a start, some are empty, the rest fall anywhere.
            const double s = k == 0 ? 1.0 : std::round(start(rng) * 20) / 20;
            engine::TimelineClip* clip = track->AddClip(asset, s, k == 1 ? 0 : size(rng));
            clip->clipIn = k == 2 ? 0.3 : 0;
            clip->timeScale = k == 3 ? 2 : 1;
        }
        timeline->AddTrack(track);
    }
    return timeline;
}

TEST(ClipIndex, CallsMatchASearchOverAllClips) {
    engine::Player player{engine::Player::Options::fixed(1.0 / 60)};
    // Clips with every call-back, and clips with frame call-backs only, which the graph starts and
    // stops in place: the same calls with the same times and weights either way.
    const struct {
        const char* name;
        RecordOptions options;
    } kinds[] = {{"every call-back", {true}}, {"frames only", {true, false, true}}};
    for (const auto& kind : kinds)
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE(kind.name);
            std::mt19937 rng(seed);
            const double length = 2 + seed % 3;
            auto indexedTrail = std::make_shared<Trail>(), searchingTrail = std::make_shared<Trail>();
            // One layout, two trails: the same seed makes the same timeline twice.
            std::mt19937 layout(seed);
            auto a = randomTimeline(layout, indexedTrail, length, kind.options);
            layout.seed(seed);
            auto b = randomTimeline(layout, searchingTrail, length, kind.options);

            PlayableGraph ga = PlayableGraph::Create("indexed"), gb = PlayableGraph::Create("searching");
            Playable ra = buildIndexed(ga, *a), rb = buildSearching(gb, *b);
            ga.Play();
            gb.Play();

            std::uniform_real_distribution<double> step(0, 0.1), longStep(0, 2 * length),
                seekTo(-0.2, length + 0.2);
            std::uniform_int_distribution<int> what(0, 19);
            double t = 0;
            for (int frame = 0; frame < 400; ++frame) {
                const int w = what(rng);
                if (w == 0) {  // a seek, back or forth
                    t = seekTo(rng);
                    ra.SetTime(t);
                    rb.SetTime(t);
                    ga.EvaluateWith(0, {engine::FrameEvaluationType::Playback, false, false});
                    gb.EvaluateWith(0, {engine::FrameEvaluationType::Playback, false, false});
                } else if (w == 1) {  // a plain evaluation where the time stands
                    ga.EvaluateWith(0, {engine::FrameEvaluationType::Evaluate, false, false});
                    gb.EvaluateWith(0, {engine::FrameEvaluationType::Evaluate, false, false});
                } else {  // playback, looping round the end now and then, sometimes more than once
                    const double dt = w == 2 ? longStep(rng) : step(rng);
                    double next = t + dt;
                    const bool looped = next >= length;
                    if (looped) next = std::fmod(next, length);
                    t = next;
                    ga.SetTimeQuietly(ra, t);
                    gb.SetTimeQuietly(rb, t);
                    ga.EvaluateWith(dt, {engine::FrameEvaluationType::Playback, false, looped});
                    gb.EvaluateWith(dt, {engine::FrameEvaluationType::Playback, false, looped});
                }
                ASSERT_EQ(*indexedTrail, *searchingTrail)
                    << "seed " << seed << " frame " << frame << " time " << t;
            }
            EXPECT_FALSE(indexedTrail->empty());
            ga.Destroy();
            gb.Destroy();
        }
}

}  // namespace
}  // namespace timelinetest

namespace timelinetest {
namespace {

// Dense tracks of short clips: 3 tracks of 40 clips of 0.1 s, each track a little later.
std::shared_ptr<engine::TimelineAsset> denseTimeline(std::shared_ptr<Trail> trail) {
    auto timeline = std::make_shared<engine::TimelineAsset>();
    timeline->durationMode = engine::TimelineAsset::DurationMode::FixedLength;
    timeline->fixedDuration = 4.0;
    for (int t = 0; t < 3; ++t) {
        auto track = std::make_shared<engine::TrackAsset>();
        for (int c = 0; c < 40; ++c)
            track->AddClip(
                std::make_shared<RecordingClip>(trail, fmt::format("t{}c{}", t, c), RecordOptions{true}),
                c * 0.1 + t * 0.03, 0.1);
        timeline->AddTrack(track);
    }
    return timeline;
}

// Seeks across many clips at once, then frames of playback from there: the cursor must land where a
// search over all clips says, whichever way the seek went.
TEST(ClipIndex, SeeksAcrossManyClipsMatchASearch) {
    engine::Player player{engine::Player::Options::fixed(1.0 / 60)};
    struct Case {
        const char* name;
        double playTo, seekTo;
    };
    const Case cases[] = {
        {"back across most clips", 3.5, 0.35},   {"back to before the first", 2.0, -0.1},
        {"back onto a clip's start", 3.0, 1.2},  {"back onto a clip's end", 3.0, 1.13},
        {"forward across most clips", 0.2, 3.7}, {"forward past the end", 0.5, 4.5},
        {"to where it stands", 1.5, 1.5},        {"back by less than a clip", 2.0, 1.97},
    };
    for (const Case& c : cases) {
        auto indexedTrail = std::make_shared<Trail>(), searchingTrail = std::make_shared<Trail>();
        auto a = denseTimeline(indexedTrail), b = denseTimeline(searchingTrail);
        PlayableGraph ga = PlayableGraph::Create("indexed"), gb = PlayableGraph::Create("searching");
        Playable ra = buildIndexed(ga, *a), rb = buildSearching(gb, *b);
        ga.Play();
        gb.Play();
        auto play = [&](double dt) {
            const double t = std::fmod(ra.GetTime() + dt, 4.0);
            const bool looped = ra.GetTime() + dt >= 4.0;
            ga.SetTimeQuietly(ra, t);
            gb.SetTimeQuietly(rb, t);
            ga.EvaluateWith(dt, {engine::FrameEvaluationType::Playback, false, looped});
            gb.EvaluateWith(dt, {engine::FrameEvaluationType::Playback, false, looped});
        };
        while (ra.GetTime() + 1.0 / 60 < c.playTo) play(1.0 / 60);
        ra.SetTime(c.seekTo);
        rb.SetTime(c.seekTo);
        ga.EvaluateWith(0, {engine::FrameEvaluationType::Playback, false, false});
        gb.EvaluateWith(0, {engine::FrameEvaluationType::Playback, false, false});
        EXPECT_EQ(*indexedTrail, *searchingTrail) << c.name << ": the seek";
        for (int frame = 0; frame < 30; ++frame) play(1.0 / 60);
        EXPECT_EQ(*indexedTrail, *searchingTrail) << c.name << ": playing on";
        EXPECT_FALSE(indexedTrail->empty()) << c.name;
        ga.Destroy();
        gb.Destroy();
    }
}

}  // namespace
}  // namespace timelinetest
