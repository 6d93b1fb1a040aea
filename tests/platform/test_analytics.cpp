#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Player.h"
#include "platform/AnalyticsTracker.h"
#include "platform/StandIns.h"
#include "support.h"

namespace platform {
namespace {

using nlohmann::json;
using test::fs::path;

class AnalyticsTest : public ::testing::Test {
protected:
    // Points the player's persistent data into the test's own folder, so nothing carries over from
    // one test to the next.
    static engine::Player::Options options(const path& root) {
        auto o = engine::Player::Options::fixed(0.02);
        o.paths.persistentData = (root / "data").string();
        return o;
    }
    void TearDown() override { removeStandIns(); }

    path file() const { return tmp.path / "data" / "platform" / "analytics.jsonl"; }

    // Must stay declared before player: members are built in order, and player's options read
    // tmp.path. Destruction runs in reverse, so the player is gone before its folder is.
    test::TempDir tmp;
    engine::Player player{options(tmp.path)};
};

TEST_F(AnalyticsTest, EachEventIsOneJsonLineInOrderAndRunsAppend) {
    installStandIns({});
    auto t = AnalyticsTracker::Instance("888");
    // Sent before the super properties and the login, so its line must show neither of them.
    t->track("first", {{"a", 1}});
    t->setSuperProperties({{"os", "android"}});
    t->login("acc-1");
    t->track("second", json::object());

    // A second run on the same data folder adds to the file.
    installStandIns({});
    AnalyticsTracker::Instance("888")->track("third", {{"os", "ios"}});

    auto lines = test::readJsonLines(file());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].at("event"), "first");
    EXPECT_EQ(lines[0].at("properties"), json({{"a", 1}}));
    EXPECT_EQ(lines[0].at("app_id"), "888");
    EXPECT_FALSE(lines[0].contains("account_id"));
    EXPECT_EQ(lines[1].at("event"), "second");
    EXPECT_EQ(lines[1].at("properties"), json({{"os", "android"}}));  // super properties travel along
    EXPECT_EQ(lines[1].at("account_id"), "acc-1");
    EXPECT_EQ(lines[2].at("event"), "third");
    EXPECT_EQ(lines[2].at("properties"), json({{"os", "ios"}}));  // the event's own value wins
}

TEST_F(AnalyticsTest, ExplicitTimesCarryTheirZoneAndCalibrationMovesTheClock) {
    installStandIns({});
    auto t = AnalyticsTracker::Instance("888");
    auto when = std::chrono::system_clock::from_time_t(86400 * 365);
    t->track("explicit", json::object(), when, 8.0);
    t->track("plain", json::object());
    // Milliseconds since 1970: 86400 * 1000 * 365 * 2 = 63,072,000,000, too big for 32 bits, hence
    // int64_t. That is the start of 1972 in UTC, and the prefix 197 also fits zones where it is
    // still 1971.
    t->calibrateTime(int64_t{86400} * 1000 * 365 * 2);
    t->track("calibrated", json::object());

    auto lines = test::readJsonLines(file());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].at("time"), formatLocalTime(when));
    // The offset is written beside the time and does not shift it: the time text still equals
    // formatLocalTime(when).
    EXPECT_EQ(lines[0].at("zone"), 8.0);
    EXPECT_FALSE(lines[1].contains("zone"));
    // The calibrated clock reads two years after 1970, not today.
    EXPECT_EQ(lines[2].at("time").get<std::string>().substr(0, 3), "197");
}

TEST_F(AnalyticsTest, LinesStayWholeWhenThreadsTrackAtOnce) {
    installStandIns({});
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([k] {
            auto t = AnalyticsTracker::Instance("app-" + std::to_string(k));
            // The 200-character padding makes lines long, so writes that mixed would show up as
            // broken JSON or a wrong count. 4 threads with 200 events each give 800 lines.
            for (int i = 0; i < 200; ++i) t->track("e", {{"i", i}, {"pad", std::string(200, 'x')}});
        });
    for (auto& th : threads) th.join();
    auto lines = test::readJsonLines(file());
    ASSERT_EQ(lines.size(), 800u);
    std::map<std::string, int> next;
    // A new map entry starts at 0, so each app id must count 0, 1, 2 and so on, however the
    // threads interleave.
    for (auto& l : lines)
        EXPECT_EQ(l.at("properties").at("i"), next[l.at("app_id")]++);  // per thread in order
}

TEST_F(AnalyticsTest, TrackersAreOnePerAppIdAndTheFirstStartedIsTheDefault) {
    installStandIns({});
    EXPECT_EQ(AnalyticsTracker::DefaultInstance(), nullptr);
    auto a = AnalyticsTracker::Instance("888");
    EXPECT_EQ(AnalyticsTracker::Instance("888"), a);
    auto b = AnalyticsTracker::Instance("999");
    // b was created second but is started first, so it becomes the default; creating a tracker is
    // not enough.
    b->start("https://analytics.fishclient.example");
    a->start("https://analytics.fishclient.example");
    EXPECT_EQ(AnalyticsTracker::DefaultInstance(), b);

    a->identify("distinct-1");
    EXPECT_EQ(a->distinctId(), "distinct-1");
    a->userSetOnce({{"first", 1}});
    a->userSetOnce({{"first", 2}, {"second", 3}});
    EXPECT_EQ(a->userProperties(), json({{"first", 1}, {"second", 3}}));
}

TEST_F(AnalyticsTest, TheDeviceIdIsKeptInTheDataFolderUnlessConfigured) {
    installStandIns({});
    std::string id = AnalyticsTracker::Instance("888")->deviceId();
    EXPECT_FALSE(id.empty());
    installStandIns({});
    EXPECT_EQ(AnalyticsTracker::Instance("888")->deviceId(), id);

    // A configured id takes precedence over the one already kept in the folder.
    PlatformSettings s;
    s.analytics.deviceId = "dev-fixed";
    installStandIns(s);
    EXPECT_EQ(AnalyticsTracker::Instance("888")->deviceId(), "dev-fixed");
}

}  // namespace
}  // namespace platform
