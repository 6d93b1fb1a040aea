// The JSON form of timeline assets: what a valid file builds, and how each kind of bad file fails.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/timeline/Playables.h"

namespace {

TEST(TimelineJson, BuildsTracksClipsAndTheirFields) {
    auto timeline = engine::TimelineJson::Parse(R"({
        "name": "stage", "frameRate": 30,
        "references": {"child": "Child"}, "bindings": {"Nested": "."},
        "tracks": [
            {"type": "GroupTrack", "name": "Group", "muted": true, "tracks": [
                {"type": "Track", "name": "Plain", "clips": [
                    {"start": 0.5, "end": 1.25, "displayName": "one"},
                    {"start": 2, "duration": 1, "clipIn": 0.5, "timeScale": 2}]}]},
            {"type": "ControlTrack", "name": "Nested", "clips": [
                {"start": 1, "duration": 4, "asset": {"sourceGameObject": "child", "searchHierarchy": true,
                                                      "active": false, "postPlayback": "Inactive"}}]}
        ]})");
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->name, "stage");
    EXPECT_EQ(timeline->frameRate, 30);
    // Without a fixed length the latest clip end counts: the nested clip ends at 1 + 4 = 5, the
    // plain ones at 1.25 and 2 + 1 = 3.
    EXPECT_DOUBLE_EQ(timeline->duration(), 5.0);
    EXPECT_EQ(timeline->defaultReferences.at("child"), "Child");
    EXPECT_EQ(timeline->defaultBindings.at("Nested"), ".");
    auto outputs = timeline->GetOutputTracks();
    // A group is not an output itself; its child takes its place in the order, so "Plain" comes
    // before "Nested".
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0]->name, "Plain");
    // The track sets no mute of its own; it takes it from the group above.
    EXPECT_TRUE(outputs[0]->mutedInHierarchy());
    auto& clips = outputs[0]->GetClips();
    ASSERT_EQ(clips.size(), 2u);
    // Given an end instead of a duration, the clip gets 1.25 - 0.5 = 0.75.
    EXPECT_DOUBLE_EQ(clips[0]->duration, 0.75);
    EXPECT_EQ(clips[0]->displayName, "one");
    // A clip without a displayName is named after its asset type.
    EXPECT_EQ(clips[1]->displayName, "PlayableAsset");
    EXPECT_DOUBLE_EQ(clips[1]->clipIn, 0.5);
    EXPECT_DOUBLE_EQ(clips[1]->timeScale, 2);
    // The file names no asset type, so the track's kind chooses it. The cast gives null for
    // another type, hence the ASSERT before the fields are read.
    auto* control = dynamic_cast<engine::ControlPlayableAsset*>(outputs[1]->GetClips()[0]->asset.get());
    ASSERT_TRUE(control);
    EXPECT_EQ(control->sourceGameObject.exposedName, "child");
    EXPECT_TRUE(control->searchHierarchy);
    // Not in the file, so this is the default.
    EXPECT_TRUE(control->updateDirector);
    EXPECT_FALSE(control->active);
    EXPECT_EQ(control->postPlayback, engine::ControlPlayableAsset::PostPlayback::Inactive);
}

TEST(TimelineJson, FixedLength) {
    auto timeline =
        engine::TimelineJson::Parse(R"({"durationMode": "fixedLength", "fixedDuration": 7.5, "tracks": []})");
    ASSERT_TRUE(timeline);
    EXPECT_DOUBLE_EQ(timeline->duration(), 7.5);
}

// One bad file: name becomes the test's name, and error is a part of the expected log message, not
// the whole of it.
struct BadCase {
    const char* name;
    std::string text;
    const char* error;
};

// Wraps one innermost group in depth more, so the result has depth + 1 levels; nested(20) gives 21
// groups inside each other.
std::string nested(int depth) {
    std::string s = R"({"type": "GroupTrack"})";
    for (int i = 0; i < depth; ++i) s = R"({"type": "GroupTrack", "tracks": [)" + s + "]}";
    return R"({"tracks": [)" + s + "]}";
}

// Messages lead with the path to the bad value, such as "tracks[0]: clips[0]: start". HugeNumber
// expects just "not", as 1e999 does not fit a double and may fail in the JSON parser or in the
// number check. In the last two cases each number is finite alone, but the result is not: 1e308 +
// 1e308 and 1e300 * 1e10 both pass the largest double, about 1.8e308.
const BadCase kBadCases[] = {
    {"NotJson", "{\"tracks\": [", "not valid JSON"},
    {"NotAnObject", "[1, 2]", "not an object"},
    {"UnknownTrackType", R"({"tracks": [{"type": "Nope"}]})", "tracks[0]: type: unknown track type 'Nope'"},
    {"NoTrackType", R"({"tracks": [{"name": "x"}]})", "unknown track type ''"},
    {"TracksNotAList", R"({"tracks": {"a": 1}})", "tracks: not a list"},
    {"NegativeStart", R"({"tracks": [{"type": "Track", "clips": [{"start": -1}]}]})",
     "tracks[0]: clips[0]: start: negative"},
    {"EndBeforeStart", R"({"tracks": [{"type": "Track", "clips": [{"start": 2, "end": 1}]}]})",
     "duration: negative"},
    {"ZeroTimeScale", R"({"tracks": [{"type": "Track", "clips": [{"timeScale": 0}]}]})",
     "timeScale: not above zero"},
    {"TextForNumber", R"({"tracks": [{"type": "Track", "clips": [{"start": "1"}]}]})", "start: not a number"},
    {"HugeNumber", R"({"tracks": [{"type": "Track", "clips": [{"start": 1e999}]}]})", "not"},
    {"UnknownClipType", R"({"tracks": [{"type": "Track", "clips": [{"asset": {"type": "Nope"}}]}]})",
     "unknown clip type 'Nope'"},
    {"WrongClipForTrack",
     R"({"tracks": [{"type": "ControlTrack", "clips": [{"asset": {"type": "PlayableAsset"}}]}]})",
     "the track does not take clips of type 'PlayableAsset'"},
    {"ClipOnAGroup", R"({"tracks": [{"type": "GroupTrack", "clips": [{}]}]})", "unknown clip type ''"},
    {"BadEnumName",
     R"({"tracks": [{"type": "ControlTrack", "clips": [{"asset": {"postPlayback": "later"}}]}]})",
     "asset.postPlayback: unknown value 'later'"},
    {"BadReference", R"({"references": {"a": 3}})", "references.a: not a text"},
    {"TooDeep", nested(20), "tracks nest too deep"},
    {"EndPastTheLargestNumber",
     R"({"tracks": [{"type": "Track", "clips": [{"start": 1e308, "duration": 1e308}]}]})",
     "start + duration: not a finite end"},
    {"LocalEndPastTheLargestNumber",
     R"({"tracks": [{"type": "Track", "clips": [{"duration": 1e300, "timeScale": 1e10}]}]})",
     "clipIn + duration * timeScale: not a finite local end"},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of BadCase.
// Failures then show the case's name instead of the raw struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class BadTimeline : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadTimeline, GivesNoAssetAndLogsWhy) {
    // Must exist before Parse runs, or the error would not be captured.
    engine::LogCapture cap;
    EXPECT_EQ(engine::TimelineJson::Parse(GetParam().text, "bad.json"), nullptr);
    auto errors = cap.texts(engine::LogSeverity::Error);
    // A bad file logs exactly one error. ASSERT stops here on any other count, since errors[0] is
    // read next.
    ASSERT_EQ(errors.size(), 1u);
    // rfind from position 0 can match only at the start, so this checks the prefix, which carries
    // the name given to Parse.
    EXPECT_EQ(errors[0].rfind("Timeline bad.json: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(GetParam().error), std::string::npos) << errors[0];
}

// The case names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, BadTimeline, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimelineJson, TooLargeTextIsRefusedBeforeParsing) {
    engine::LogCapture cap;
    // One byte above the limit. Blanks alone are not valid JSON either, so a null result would
    // prove little; the "larger than" message shows that the size check refused the text.
    std::string text(engine::TimelineJson::kMaxTextBytes + 1, ' ');
    EXPECT_EQ(engine::TimelineJson::Parse(text), nullptr);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "larger than"), 1u);
}

}  // namespace
