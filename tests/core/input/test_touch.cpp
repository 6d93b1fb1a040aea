/*
 * Feeds touches and mouse input to the touch relay one frame at a time and checks which script
 * functions it calls and what record it passes. The relay fixture installs a recording caller
 * before it asks for the singleton, so the calls land in one list that a test compares after its
 * frames. The mouse tests have no such caller: they convert the mouse through QKTouchInput or run
 * UpdateTouchEvents by hand with the frame hook off. The last test covers how easing curves are
 * copied along with their component.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/input/AnimationEaseCurves.h"
#include "client/core/input/QKTouchSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/ui/EventSystem.h"

namespace ROZazuvi {
namespace {

using engine::Touch;
using engine::TouchPhase;

// One call into the scripts. The record is shared and the relay goes on changing it, so phase and
// gesture are copied here at call time; whatever is read later through touch shows the record's
// last state.
struct LuaCall {
    std::string function;
    std::shared_ptr<QKTouch> touch;
    TouchPhase phase;  // as the record stood during the call
    EGestureType gesture;
    // Empty when the relay passed no count, which is how the tap test expects its calls. The drag
    // test expects 1 on its moves.
    std::optional<int> count;
};

// The player member is built before the constructor body runs, so the singleton is first asked for
// with a player in place.
class TouchRelayTest : public ::testing::Test {
protected:
    TouchRelayTest() {
        QKTouchSource::setLuaCaller(
            [this](std::string_view fn, const std::shared_ptr<QKTouch>& t, std::optional<int> n) {
                calls.push_back({std::string(fn), t, t->Phase, t->Gesture, n});
            });
        source = QKTouchSource::Instance();
    }
    // The caller is held statically and captures this fixture, so it has to go before the call
    // list it writes to is destroyed.
    ~TouchRelayTest() override { QKTouchSource::setLuaCaller({}); }

    // One frame in which the engine reports this finger (or no touch at all).
    void frame(std::optional<Touch> touch) {
        // With nullopt nothing is injected and the frame simply runs, which is how the tests show
        // that no finger is left.
        if (touch) engine::Input::injectTouches({*touch});
        player.tick();
    }
    static Touch finger(TouchPhase phase, engine::Vector2 position = {100, 200}, int id = 3) {
        Touch t;
        t.fingerId = id;
        t.position = position;
        t.phase = phase;
        return t;
    }
    std::vector<std::string> functions() const {
        std::vector<std::string> names;
        for (const auto& c : calls) names.push_back(c.function);
        return names;
    }
    engine::UIRaycastTarget* addInterfaceArea(engine::Rect rect) {
        auto* go = engine::GameObject::Create("ui");
        // Several areas share one event system, so it is added only when there is none yet.
        if (!engine::EventSystem::current()) go->AddComponent<engine::EventSystem>();
        auto* target = go->AddComponent<engine::UIRaycastTarget>();
        target->screenRect = rect;
        return target;
    }

    engine::Player player{engine::Player::Options::fixed(0.02)};
    std::vector<LuaCall> calls;
    QKTouchSource* source = nullptr;
};

TEST_F(TouchRelayTest, TapGivesBeganStationaryEndOnOneRecord) {
    frame(finger(TouchPhase::Began));
    EXPECT_FALSE(engine::Input::multiTouchEnabled());  // switched off on the first frame
    frame(finger(TouchPhase::Stationary));
    // The finger drifts by one unit on both axes yet still reports Stationary. The drift leaves no
    // trace in the record, which finishes at (100, 200) with a zero delta.
    frame(finger(TouchPhase::Stationary, {101, 201}));
    frame(finger(TouchPhase::Ended));
    // The slot is empty as soon as the end call has been made. The record itself lives on through
    // the pointers kept in calls, so it can still be inspected below.
    EXPECT_EQ(source->touches()[0], nullptr);
    // Two idle frames would bring out a second end call, if the relay made one.
    frame(std::nullopt);
    frame(std::nullopt);

    EXPECT_EQ(functions(), (std::vector<std::string>{
                               "LFingerTouchEventMgr.OnInputBegan", "LFingerTouchEventMgr.OnInputStationary",
                               "LFingerTouchEventMgr.OnInputStationary", "LFingerTouchEventMgr.OnInputEnd"}));
    for (const auto& c : calls) {
        EXPECT_EQ(c.touch, calls[0].touch);  // the scripts see one object for the whole touch
        EXPECT_FALSE(c.count.has_value());
    }
    EXPECT_EQ(calls[0].gesture, EGestureType::AcquisitionGesture);
    EXPECT_EQ(calls[3].phase, TouchPhase::Ended);
    const QKTouch& record = *calls[0].touch;
    EXPECT_EQ(record.Index, 3);
    EXPECT_EQ(record.Position, engine::Vector2(100, 200));
    EXPECT_EQ(record.Delta, engine::Vector2(0, 0));
}

// The finger goes from x = 100 to 110, rests there, moves on to 130 and lifts on the same spot, so
// the final delta is zero.
TEST_F(TouchRelayTest, DragMovesWithTheTouchCountAndSwipes) {
    frame(finger(TouchPhase::Began));
    frame(finger(TouchPhase::Moved, {110, 200}));
    frame(finger(TouchPhase::Stationary, {110, 200}));
    frame(finger(TouchPhase::Moved, {130, 200}, 8));  // a new finger id does not renew Index
    frame(finger(TouchPhase::Ended, {130, 200}));

    EXPECT_EQ(functions(), (std::vector<std::string>{
                               "LFingerTouchEventMgr.OnInputBegan", "LFingerTouchEventMgr.OnInputMove",
                               "LFingerTouchEventMgr.OnInputStationary", "LFingerTouchEventMgr.OnInputMove",
                               "LFingerTouchEventMgr.OnInputEnd"}));
    // A single finger is down, so both moves carry a count of 1.
    EXPECT_EQ(calls[1].count, 1);
    EXPECT_EQ(calls[3].count, 1);
    // Call 0 is the start of the touch and has no swipe yet. The first move sets the swipe, and it
    // must survive the resting frame and the end.
    for (std::size_t i = 1; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].gesture, EGestureType::SwipeGesture) << i;
    EXPECT_EQ(calls.back().touch->Index, 3);
    EXPECT_EQ(calls.back().touch->Position, engine::Vector2(130, 200));
    EXPECT_EQ(calls.back().touch->Delta, engine::Vector2(0, 0));
}

// A cancelled touch goes through the same end function as a lifted one, so a script has to look at
// the gesture or the phase to tell them apart.
TEST_F(TouchRelayTest, CancelledTouchEndsWithCancelGesture) {
    frame(finger(TouchPhase::Began));
    frame(finger(TouchPhase::Canceled));
    frame(std::nullopt);
    EXPECT_EQ(functions(), (std::vector<std::string>{"LFingerTouchEventMgr.OnInputBegan",
                                                     "LFingerTouchEventMgr.OnInputEnd"}));
    EXPECT_EQ(calls[1].gesture, EGestureType::CancelGesture);
    EXPECT_EQ(calls[1].phase, TouchPhase::Canceled);
}

// The interface area of these tests: x and y from 100 to 400, away from the mouse at the origin.
constexpr engine::Rect kPanel{100, 100, 300, 300};

TEST_F(TouchRelayTest, TouchesOverTheInterfaceReachNoScript) {
    addInterfaceArea(kPanel);
    frame(finger(TouchPhase::Began, {200, 200}));
    frame(finger(TouchPhase::Moved, {220, 200}));
    frame(finger(TouchPhase::Ended, {220, 200}));
    frame(std::nullopt);
    EXPECT_TRUE(calls.empty());

    // The mouse pointer over the interface stops the relay as well.
    engine::Input::injectMouseMove({150, 150, 0});
    // The finger at (900, 900) is well off the panel, so the mouse at (150, 150) is what holds
    // this touch back.
    frame(finger(TouchPhase::Began, {900, 900}));
    EXPECT_TRUE(calls.empty());
}

TEST_F(TouchRelayTest, TouchDrawnOffTheInterfaceStartsAsANewTouch) {
    addInterfaceArea(kPanel);
    frame(finger(TouchPhase::Began, {200, 200}));
    // x = 600 lies beyond the panel's right edge at 400.
    frame(finger(TouchPhase::Moved, {600, 200}));  // first frame off the element
    frame(finger(TouchPhase::Moved, {650, 200}));
    // Three frames give two calls, because the one on the panel gives none. The scripts get a
    // proper start even though the engine reports Moved by then.
    ASSERT_EQ(functions(), (std::vector<std::string>{"LFingerTouchEventMgr.OnInputBegan",
                                                     "LFingerTouchEventMgr.OnInputMove"}));
    EXPECT_EQ(calls[0].phase, TouchPhase::Began);
    // The start call's record reads 650 rather than 600 because it is the same object that the
    // later move updated.
    EXPECT_EQ(calls[0].touch->Position, engine::Vector2(650, 200));
}

TEST_F(TouchRelayTest, TouchLiftedOverTheInterfaceIsEndedOnceNoTouchRemains) {
    auto* area = addInterfaceArea(kPanel);
    frame(finger(TouchPhase::Began, {600, 200}));
    frame(finger(TouchPhase::Moved, {200, 200}));  // onto the interface: not relayed
    // The engine's own end falls on the panel and is held back too, so the relay still keeps a
    // record for a finger that is gone.
    frame(finger(TouchPhase::Ended, {200, 200}));
    // The first frame without a touch closes that record, and the second one must not close it
    // again.
    frame(std::nullopt);
    frame(std::nullopt);
    EXPECT_EQ(functions(), (std::vector<std::string>{"LFingerTouchEventMgr.OnInputBegan",
                                                     "LFingerTouchEventMgr.OnInputEnd"}));
    EXPECT_EQ(calls[1].touch->Position, engine::Vector2(600, 200));  // the last relayed position

    // A disabled area catches nothing.
    area->setEnabled(false);
    frame(finger(TouchPhase::Began, {200, 200}));
    // Two calls from the touch above plus the start of this one.
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(TouchRelayTest, DisabledRelayReadsNothingNew) {
    frame(finger(TouchPhase::Began));
    // EnableRemote is true after a frame that had an engine touch, and line by line below it turns
    // false again after an enabled frame without one.
    EXPECT_TRUE(source->EnableRemote);
    source->Enable = false;
    // This end is injected while the relay is off, so it is never read and the slot stays filled.
    frame(finger(TouchPhase::Ended));
    frame(std::nullopt);
    // The record keeps its last phase, Began, which makes no further call.
    ASSERT_EQ(functions(), std::vector<std::string>{"LFingerTouchEventMgr.OnInputBegan"});
    ASSERT_NE(source->touches()[0], nullptr);
    EXPECT_TRUE(source->EnableRemote);  // not renewed while disabled

    source->Enable = true;
    // Once enabled again, the relay finds a held record but no touch, and ends it.
    frame(std::nullopt);
    EXPECT_FALSE(source->EnableRemote);
    EXPECT_EQ(functions().back(), "LFingerTouchEventMgr.OnInputEnd");
}

TEST_F(TouchRelayTest, OnlyTheSingletonInstanceReadsTouches) {
    // The fixture has already fetched the singleton, so this component is a second one. If it read
    // touches as well, the start would be reported twice.
    auto* extra = engine::GameObject::Create("extra")->AddComponent<QKTouchSource>();
    frame(finger(TouchPhase::Began));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(extra->touches()[0], nullptr);
}

class MouseSourceTest : public ::testing::Test {
protected:
    // With nullopt the button stays as it was, so a press lasts over several frames until false is
    // passed.
    void frame(std::optional<bool> press, engine::Vector2 mouse) {
        engine::Input::injectMouseMove({mouse.x, mouse.y, 0});
        if (press) engine::Input::injectMouseButton(0, *press);
        player.tick();
    }
    engine::Player player{engine::Player::Options::fixed(0.02)};
    QKTouchInput input;
};

TEST_F(MouseSourceTest, LeftButtonBecomesATouch) {
    frame(true, {10, 10});
    // The number passed in becomes the record's Index, and 1 answers to the button injected as 0.
    // A null record asks for a new one.
    auto touch = input.MouseToTouch(1, nullptr);
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch->Phase, TouchPhase::Began);
    EXPECT_EQ(touch->Index, 1);
    EXPECT_EQ(touch->Gesture, EGestureType::NoneGesture);
    EXPECT_EQ(touch->Delta, engine::Vector2(0, 0));

    // Phases are chosen by squared distance from the last position: (0.5, 0.5) gives 0.5 and
    // counts as resting, (1, 0) gives 1 and counts as a move.
    struct Step {
        engine::Vector2 mouse;
        TouchPhase phase;
    };
    const Step steps[] = {{{10.5f, 10.5f}, TouchPhase::Stationary},  // 0.5 px²: under a pixel
                          {{11.5f, 10.5f}, TouchPhase::Moved},       // exactly one pixel
                          {{11.5f, 10.5f}, TouchPhase::Stationary}};
    engine::Vector2 last{10, 10};
    for (const Step& s : steps) {
        frame(std::nullopt, s.mouse);
        auto same = input.MouseToTouch(1, touch);
        EXPECT_EQ(same, touch);
        EXPECT_EQ(touch->Phase, s.phase) << s.mouse.x;
        // Position and delta follow the mouse even in a resting phase: the first step leaves a
        // delta of (0.5, 0.5).
        EXPECT_EQ(touch->Delta, s.mouse - last);
        EXPECT_EQ(touch->Position, s.mouse);
        last = s.mouse;
    }

    frame(false, {20, 10.5f});
    input.MouseToTouch(1, touch);
    EXPECT_EQ(touch->Phase, TouchPhase::Ended);
    // The release is measured from the last step: 20 - 11.5 = 8.5.
    EXPECT_EQ(touch->Delta, engine::Vector2(8.5f, 0));

    frame(std::nullopt, {20, 10.5f});
    EXPECT_EQ(input.MouseToTouch(1, touch), nullptr);  // neither held nor released
    EXPECT_THROW(input.MouseToTouch(2, nullptr), std::out_of_range);
}

TEST_F(MouseSourceTest, RelayFillsItsSlotFromTheMouseWhenAskedAndNotRemote) {
    auto* source = QKTouchSource::Instance();
    source->Enable = false;  // keep the frame hook from reading touches itself
    frame(true, {5, 5});
    source->UpdateTouchEvents(false, 1);
    ASSERT_NE(source->touches()[0], nullptr);
    EXPECT_EQ(source->touches()[0]->Phase, TouchPhase::Began);

    // With EnableRemote the engine's touch is read instead, into the same record.
    const auto held = source->touches()[0];
    engine::Input::injectTouches({Touch{4, {70, 80}, {0, 0}, TouchPhase::Moved, 1}});
    frame(std::nullopt, {5, 5});
    // Set by hand, since a disabled frame hook does not renew this flag.
    source->EnableRemote = true;
    source->UpdateTouchEvents(false, 1);
    EXPECT_EQ(source->touches()[0], held);
    EXPECT_EQ(held->Phase, TouchPhase::Moved);
    EXPECT_EQ(held->Position, engine::Vector2(70, 80));
}

TEST(AnimationEaseCurvesTest, CurvesAreCopiedWithTheComponent) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    auto* curves = engine::GameObject::Create("ease")->AddComponent<AnimationEaseCurves>();
    curves->animCurve2 = engine::AnimationCurve{{0, 0}, {1, 1}};
    auto* clone = engine::Object::InstantiateAs(curves);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->animCurve2.keys(), curves->animCurve2.keys());
    // Equal keys with a different id show that the clone owns a curve of its own rather than
    // sharing the original's.
    EXPECT_NE(clone->animCurve2.id(), curves->animCurve2.id());
}

}  // namespace
}  // namespace ROZazuvi
