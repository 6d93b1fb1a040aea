// Bullets: bounces at the screen edges, following a locked fish and hitting it, losing the target,
// the staggered hit tests of the four seats, and the view that follows the bullet.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/scene/SceneFixture.h"

namespace {

using engine::Vector2;
using scenetest::Battle;

// Headings are the same modulo 360 (the steering formula may give 270 for -90).
::testing::AssertionResult sameHeading(float a, float b) {
    // The difference is normalised and not the two angles: 270 - (-90) = 360 becomes 0.
    float d = engine::normalizeAngle(a - b);
    if (std::fabs(d) < 1e-3) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " is not the heading " << b;
}

// Compares only the start of each entry, so a function name matches whatever arguments were
// recorded after it.
int count(const std::vector<std::string>& calls, const std::string& prefix) {
    int n = 0;
    for (auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
}

class Bullets : public Battle {
protected:
    // A bullet made by newBullet with the given options (a Lua table body), stored as B / P.
    std::shared_ptr<Fishing::Bullet> addBullet(int id, const std::string& options) {
        // Both globals are replaced by the next call, so Lua code that reads B sees the newest
        // bullet.
        run("B, P = newBullet{" + options + "}");
        return manager->AddBullet(id, table("B"), table("P"));
    }
    // A lockable fish whose lock centre stays at logic (1000, 540), interface (1000, 540).
    std::shared_ptr<Fishing::Fish> target(int id = 1) {
        // The leg starts and ends at the same point and lasts 100 s, which keeps the fish in place
        // for the whole test.
        auto fish = addFish(id, "newFish{tier = 1, legs = {line({1000, 540}, {1000, 540}, 100)}}");
        fish->CreateCollider(0, 0, 100, 40);
        fish->SetFishModelReady(true);
        fish->SetCanMove(true);
        // The fish takes its place in this frame, before a bullet aims at it. The calls recorded
        // by then are dropped so that tests can compare the list exactly.
        frames(1);
        takeCalls();
        return fish;
    }
};

TEST_F(Bullets, BounceOffTheEdges) {
    struct Case {
        const char* what;
        float x, y, rot;
        bool isUp;
        float rotAfter;
        bool isUpAfter;
    };
    // Heading 0 is up and grows clockwise, while y grows downwards. A side edge negates the
    // heading, -45 to 45, and keeps isUp. The top and bottom edges turn r into 180 - r, 10 to 170,
    // and flip isUp. In the corner only the side rule applies, so -10 becomes 10 and the bullet
    // still goes up.
    const Case cases[] = {
        {"left edge, heading up-left", 15, 500, -45, true, 45, true},
        {"right edge", 2320, 500, 45, true, -45, true},
        {"top edge while going up", 500, 25, 10, true, 170, false},
        {"bottom edge while going down", 500, 1060, 170, false, 10, true},
        {"near the top while going down: no turn", 500, 25, 170, false, 170, false},
        {"corner: the side wins", 15, 25, -10, true, 10, true},
        {"in the open", 500, 500, 30, true, 30, true},
    };
    int id = 0;
    for (const auto& c : cases) {
        auto b = addBullet(++id, "x = " + std::to_string(c.x) + ", y = " + std::to_string(c.y) +
                                     ", r = " + std::to_string(c.rot) +
                                     ", isUp = " + (c.isUp ? "true" : "false") + ", speed = 100");
        ASSERT_TRUE(b) << c.what;
        frames(1);
        EXPECT_NEAR(b->rot(), c.rotAfter, 1e-4) << c.what;
        EXPECT_EQ(b->isUp(), c.isUpAfter) << c.what;
        // The move of the same step uses the new heading: 0.02 s at 100 units a second.
        float r = c.rotAfter * 3.14159265f / 180;
        // Sine goes with x and cosine with y because heading 0 points up; y is reduced since up
        // means a smaller y. Both factors of 2 are 0.02 s times 100 units.
        EXPECT_NEAR(b->currPos().x, c.x + 2 * std::sin(r), 1e-3) << c.what;
        EXPECT_NEAR(b->currPos().y, c.y - 2 * std::cos(r), 1e-3) << c.what;
        manager->RemoveBullet(id);
    }
}

// The bullet moves only 0.2 units a step and so stays within the edge zone. The heading is negated
// there at every step, even when it already points away from the side: 5, -5, 5.
TEST_F(Bullets, StayingNearASideTurnsAgainEveryStep) {
    auto b = addBullet(1, "x = 10, y = 500, r = 5, speed = 10");
    frames(1);
    EXPECT_NEAR(b->rot(), -5, 1e-4);
    frames(1);
    EXPECT_NEAR(b->rot(), 5, 1e-4);
}

TEST_F(Bullets, LockedBulletsSteerAndHitWithinReach) {
    auto fish = target();
    struct Case {
        const char* what;
        float x, y;
        bool hits;
        float rotAfter;  // when steering
    };
    // The fish is at (1000, 540). A bullet 24 units away hits and one 26 away still steers, so the
    // reach lies between them. From (1020, 560) the way to the fish is 20 left and 20 up, which is
    // heading -45, and about 28 units, too far to hit.
    const Case cases[] = {
        {"24 units to the right", 1024, 540, true, 0},
        {"26 units to the right", 1026, 540, false, -90},
        {"below and to the right", 1020, 560, false, -45},
        {"straight below", 1000, 600, false, 0},
        {"to the left", 950, 540, false, 90},
    };
    int id = 0;
    for (const auto& c : cases) {
        auto b = addBullet(++id, "target = 1, x = " + std::to_string(c.x) + ", y = " + std::to_string(c.y) +
                                     ", r = 0, speed = 0");
        frames(1);
        auto calls = takeCalls();
        if (c.hits) {
            // The point reported is the fish's lock centre, not the bullet's own place at x =
            // 1024.
            EXPECT_EQ(calls, (std::vector<std::string>{"HitBattleFishs 1 (1000.00, 540.00) 0.00 true"}))
                << c.what;
            frames(1);
            // The first step's calls were already taken, so this one is new: a hit does not remove
            // the bullet, and with speed 0 it stays in reach.
            EXPECT_EQ(count(takeCalls(), "HitBattleFishs"), 1) << c.what << ": again at the next step";
        } else {
            EXPECT_EQ(count(calls, "HitBattleFishs"), 0) << c.what;
            EXPECT_TRUE(sameHeading(b->rot(), c.rotAfter)) << c.what;
        }
        EXPECT_EQ(b->targetFishId(), 1) << c.what;
        EXPECT_EQ(count(calls, "CSCollideHandle"), 0) << c.what << ": locked bullets are not hit-tested";
        manager->RemoveBullet(id);
    }
}

TEST_F(Bullets, LostTargetsAreDroppedAndTheTableToldSo) {
    auto fish = target();
    auto b = addBullet(1, "target = 1, x = 1500, y = 540, r = 0, speed = 100");
    frames(1);
    EXPECT_EQ(b->targetFishId(), 1);
    EXPECT_TRUE(sameHeading(b->rot(), -90));
    // A dead fish counts as lost at the next step, although it is still registered. The target
    // becomes 0 in the bullet and in its Lua table, and the heading stays as it was.
    fish->SetMovementStateStr(Fishing::Fish::FishStateDead);
    frames(1);
    EXPECT_EQ(b->targetFishId(), 0);
    // Looks up B when it is called, so the check must come before the next addBullet replaces that
    // global.
    run("function targetOf() return B.targetParamFishId end");
    EXPECT_EQ(lua.Invoke<int>("targetOf"), 0);
    EXPECT_TRUE(sameHeading(b->rot(), -90)) << "flies on straight";

    auto orphan = addBullet(2, "target = 99, x = 500, y = 500");
    frames(1);
    EXPECT_EQ(orphan->targetFishId(), 0) << "no such fish";
}

TEST_F(Bullets, OffScreenBulletsAskForANewTargetAndHold) {
    // Heading 90 would lead back towards the screen, so the unchanged position shows that the
    // bullet is held and does not just fly on.
    auto b = addBullet(1, "x = -150, y = 500, r = 90, speed = 100, newTarget = 0");
    frames(1);
    EXPECT_EQ(count(takeCalls(), "GetNewTargetFish"), 1);
    EXPECT_EQ(b->currPos(), Vector2(-150, 500)) << "no move while off screen";
    // Left in place, this bullet would ask again at later steps and spoil the count below.
    manager->RemoveBullet(1);
    target(7);
    auto c = addBullet(2, "x = 500, y = 1300, newTarget = 7");
    frames(1);
    EXPECT_EQ(c->targetFishId(), 7);
    frames(1);
    // Nothing took the calls between the two frames, so the count of 1 covers both: the step that
    // got target 7 and the one after it.
    EXPECT_EQ(count(takeCalls(), "GetNewTargetFish"), 1) << "a targeted bullet is never off screen";
}

TEST_F(Bullets, HitTestsAreStaggeredBySeat) {
    // A fish over the whole field, and bullets that stay where they are.
    auto fish = addFish(1, "newFish{legs = {standing({1170, 540}, 100)}}");
    fish->CreateCollider(0, 0, 5000, 5000);
    fish->SetCanMove(true);
    frames(1);
    // Replaces the function from newBullet with one that records just the label, so each entry
    // tells which bullet was tested.
    run(R"(
        function seatBullet(label, own, seat)
            local b, p = newBullet{self = own, seat = seat, x = 1000, y = 500, speed = 0}
            function b:CSCollideHandle() record(label) end
            return b, p
        end
    )");
    struct Seat {
        const char* label;
        bool own;
        int seat;
        std::vector<int> steps;  // 1-based steps after creation with a hit test
    };
    // Other players' bullets are tested every fourth step, seat 1 at steps 1 and 5, seat 2 at 2
    // and 6. An own bullet is tested every second step, even though seat 2 alone would give only 2
    // and 6. Seat 5 gets no test.
    const Seat seats[] = {
        {"own", true, 2, {2, 4, 6, 8}}, {"seat1", false, 1, {1, 5}}, {"seat2", false, 2, {2, 6}},
        {"seat3", false, 3, {3, 7}},    {"seat4", false, 4, {4, 8}}, {"seat5", false, 5, {}},
    };
    int id = 0;
    for (const auto& s : seats) {
        run(std::string("B, P = seatBullet('") + s.label + "', " + (s.own ? "true" : "false") + ", " +
            std::to_string(s.seat) + ")");
        ASSERT_TRUE(manager->AddBullet(++id, table("B"), table("P")));
    }
    takeCalls();
    std::map<std::string, std::vector<int>> tested;
    for (int step = 1; step <= 8; ++step) {
        frames(1);
        for (auto& c : takeCalls()) tested[c].push_back(step);
    }
    // A label that was never recorded gets an empty list from the map's operator[], which is what
    // seat5 expects.
    for (const auto& s : seats) EXPECT_EQ(tested[s.label], s.steps) << s.label;
}

TEST_F(Bullets, HitReportsTheFishAndThePointAhead) {
    // Logic y 580 is 1080 - 580 = 500 in interface coordinates, the bullet's own y, so the two
    // overlap.
    auto fish = addFish(4, "newFish{tier = 2, legs = {standing({1000, 580}, 100)}}");  // stage (1000, -500)
    fish->CreateCollider(0, 0, 100, 100);
    fish->SetCanMove(true);
    frames(1);
    auto b = addBullet(1, "x = 1000, y = 500, r = 90, speed = 0, seat = 1, self = false");
    takeCalls();
    // One frame is enough because seat 1 of another player is tested at the first step.
    frames(1);
    // The first argument is the fish's id, 4, and not its tier. The point lies 10 units from the
    // bullet along its heading: 90 points right, so x goes from 1000 to 1010.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"CSCollideHandle 4 (1010.00, 500.00) 90.00"}));
    EXPECT_FALSE(b->Disposed()) << "the script decides what a hit does";
}

TEST_F(Bullets, TheViewFollowsTheBullet) {
    auto b = addBullet(1, "x = 500, y = 600, r = 90, speed = 50");
    auto view = std::make_shared<engine::ui::GLoader3D>();
    b->SetLoader(view);
    // Checked before any frame runs: SetLoader itself places and turns the view. Later steps move
    // it along, here by 0.02 s times 50 units, which is 1.
    EXPECT_EQ(view->x, 500);
    EXPECT_EQ(view->y, 600);
    EXPECT_EQ(view->rotation, 90);
    frames(1);
    EXPECT_NEAR(view->x, 501, 1e-3);
    EXPECT_EQ(view->y, 600);
    manager->RemoveBullet(1);
    frames(1);
    EXPECT_NEAR(view->x, 501, 1e-3) << "a disposed bullet lets its view go";
    b.reset();
    view.reset();  // a view that dies before its bullet is simply no longer placed
    auto c = addBullet(2, "x = 1, y = 2");
    auto gone = std::make_shared<engine::ui::GLoader3D>();
    c->SetLoader(gone);
    gone.reset();
    // There is nothing to compare here; the step only has to run through without using the view
    // that is gone.
    frames(1);
}

}  // namespace
