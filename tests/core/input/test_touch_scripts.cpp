// Touch records and easing curves as scripts use them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "client/core/input/AnimationEaseCurves.h"
#include "client/core/input/QKTouchSource.h"
#include "engine/core/GameObject.h"
#include "engine/device/Input.h"
#include "script_support.h"

namespace ROZazuvi {
namespace {

using TouchScriptTest = fishtest::CoreScriptTest;

// run() hands the results back as one comma-separated string. The form of the numbers matters too:
// Index prints as the integer 0, while the coordinates print as floats, 0.0.
TEST_F(TouchScriptTest, ScriptsMakeTouchRecordsAndWriteEveryField) {
    EXPECT_EQ(run(R"(
        local t = QKTouch.New()
        return t.Index, t.Position.x, t.Position.y, t.Delta.x, t.Gesture == EGestureType.NoneGesture,
            t.Phase == TouchPhase.Began
    )"),
              "0,0.0,0.0,0.0,true,true");
    // Enum values print as plain numbers here; SwipeGesture and Moved both come out as 1.
    EXPECT_EQ(run(R"(
        local t = QKTouch.New()
        t.Index = 4
        t.Position = Vector2.New(10, 20)
        t.Delta = Vector2.New(1.5, -1)
        t.Gesture = EGestureType.SwipeGesture
        t.Phase = TouchPhase.Moved
        return t.Index, t.Position.x, t.Position.y, t.Delta.x, t.Delta.y, t.Gesture, t.Phase
    )"),
              "4,10.0,20.0,1.5,-1.0,1,1");
    // A value of the wrong type must raise an error instead of being converted. rfind with
    // position 0 returns 0 only if the text begins with "error: ".
    EXPECT_EQ(run(R"(QKTouch.New().Index = "four")").rfind("error: ", 0), 0u);
    EXPECT_EQ(run(R"(QKTouch.New().Position = 3)").rfind("error: ", 0), 0u);
}

TEST_F(TouchScriptTest, TheRelayedRecordIsTheOneTheScriptsHold) {
    QKTouchSource::setLuaCaller(
        [this](std::string_view fn, const std::shared_ptr<QKTouch>& t, std::optional<int> n) {
            // The count is passed on only when there is one, so the start, stationary and end
            // functions receive the record alone.
            if (n)
                lua.Call(fn, t, *n);
            else
                lua.Call(fn, t);
        });
    // The start function keeps the record and overwrites its Index. The other two note what they
    // find in the record they are given, which shows whether it is still the same one.
    lua.DoString(R"(
        LFingerTouchEventMgr = {}
        seen = {}
        function LFingerTouchEventMgr.OnInputBegan(t) held = t t.Index = 77 end
        function LFingerTouchEventMgr.OnInputStationary(t) seen[#seen + 1] = t.Index .. "/" .. t.Gesture end
        function LFingerTouchEventMgr.OnInputEnd(t) seen[#seen + 1] = "end " .. t.Index end
    )");
    QKTouchSource* source = QKTouchSource::Instance();
    ASSERT_NE(source, nullptr);
    run("QKTouchSource.Instance.Enable = true");
    auto touch = [](engine::TouchPhase phase) {
        engine::Touch t;
        t.fingerId = 3;
        t.position = {100, 200};
        t.phase = phase;
        return t;
    };
    engine::Input::injectTouches({touch(engine::TouchPhase::Began)});
    frames(1);
    ASSERT_NE(source->touches()[0], nullptr);
    // The engine's finger id is 3, so 77 can only have come from the script.
    EXPECT_EQ(source->touches()[0]->Index, 77);  // written by the script into the relay's record
    engine::Input::injectTouches({touch(engine::TouchPhase::Stationary)});
    frames(1);
    engine::Input::injectTouches({touch(engine::TouchPhase::Ended)});
    frames(1);
    // The script's Index survives the later frames, and the held record can still be read after
    // the touch has ended.
    EXPECT_EQ(run(R"(return table.concat(seen, " "), held.Position.y)"), "77/3 end 77,200.0");

    // Switched off from the scripts, the relay reads nothing new.
    run("QKTouchSource.Instance.Enable = false");
    engine::Input::injectTouches({touch(engine::TouchPhase::Began)});
    frames(1);
    EXPECT_EQ(source->touches()[0], nullptr);
    // This caller captures the test and its Lua state, and being static it would otherwise outlast
    // both.
    QKTouchSource::setLuaCaller({});
}

TEST_F(TouchScriptTest, ScriptsReadAndReplaceTheEaseCurves) {
    auto* curves = engine::GameObject::Create("ease")->AddComponent<AnimationEaseCurves>();
    // A curve from 0 to 10 over the time 0 to 1, hence the 10.0 that Evaluate(1) gives below.
    // animCurve2 is left unset and has length 0 and value 0.0.
    curves->animCurve1 = engine::AnimationCurve{{0, 0}, {1, 10}};
    lua.DoString("function Ease(c) ease = c end");
    lua.Call("Ease", curves);
    EXPECT_EQ(run(R"(
        local first = ease.animCurve1
        ease.animCurve3 = first
        return first.length, first:Evaluate(1), ease.animCurve2.length, ease.animCurve2:Evaluate(0.5)
    )"),
              "2,10.0,0,0.0");
    // The assignment made in Lua has reached the C++ component.
    EXPECT_EQ(curves->animCurve3.keys(), curves->animCurve1.keys());
    EXPECT_EQ(run("return GameObject.Find('ease'):GetComponent(AnimationEaseCurves).animCurve3:Evaluate(1)"),
              "10.0");
    EXPECT_EQ(run("ease.animCurve2 = 1").rfind("error: ", 0), 0u);
}

}  // namespace
}  // namespace ROZazuvi
