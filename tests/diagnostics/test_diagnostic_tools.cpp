// The debugging behaviours: the frame-rate switch as scripts use it, the log-to-file shell, and the
// life-cycle, position and hierarchy tracer, and the interface event tracer.
#include <gtest/gtest.h>

#include "client/core/log/DIDid.h"
#include "diagnostics/tools/DIDidToFile.h"
#include "diagnostics/tools/FPSDebug.h"
#include "diagnostics/tools/MonoLog.h"
#include "diagnostics/tools/UIMonoLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaState.h"
#include "engine/ui/EventTrigger.h"

namespace {

using engine::LogSeverity;

// Every test gets its own player, stepping 1/30 s per tick. The log is declared second, so it
// captures only what comes after the player was built, and it is destroyed before the player.
struct Tools : ::testing::Test {
    engine::Player player{engine::Player::Options::fixed(1.0 / 30)};
    engine::LogCapture log;
};

// The switch reads and writes the child's own active flag, not whether the child is effectively
// active. That is why the script can still turn the display on while the host object is inactive.
TEST_F(Tools, FpsSwitchFollowsTheFirstChildFromLuaEvenWhileItsObjectIsInactive) {
    engine::lua::LuaState lua;
    lua.OpenLibs();
    lua.Bind();
    auto* host = engine::GameObject::Create("fps");
    auto* display = engine::GameObject::Create("display");
    display->transform()->SetParent(host->transform());
    // A second child gives the switch something to choose between. The assertions follow the
    // display, which was attached first.
    engine::GameObject::Create("second")->transform()->SetParent(host->transform());
    auto* fps = host->AddComponent<ROZazuvi::FPSDebug>();
    auto* bare = engine::GameObject::Create("bare")->AddComponent<ROZazuvi::FPSDebug>();
    lua.DoString("function hold(a, b) fps, bare = a, b end");
    lua.Call("hold", fps, bare);

    lua.DoString("function read() return fps.isShowFps end");
    EXPECT_TRUE(lua.Invoke<bool>("read"));
    lua.DoString("fps.isShowFps = false");
    EXPECT_FALSE(display->activeSelf());
    // With the host inactive nothing below it is active in the hierarchy. A switch that looked at
    // the hierarchy would answer false even after the write of true further down; this one answers
    // true.
    host->SetActive(false);
    EXPECT_FALSE(lua.Invoke<bool>("read"));
    // The same value is written twice to show that a repeated write is harmless.
    lua.DoString("fps.isShowFps = true; fps.isShowFps = true");
    EXPECT_TRUE(display->activeSelf());
    EXPECT_FALSE(display->activeInHierarchy());
    EXPECT_TRUE(lua.Invoke<bool>("read"));
    // Both comparisons go through the script's equality: the same component must equal itself and
    // differ from the one on the other object. The two results are parked in globals because each
    // Invoke here fetches a single bool.
    lua.DoString("function same() return fps == fps, fps == bare end");
    lua.DoString("s1, s2 = same()");
    lua.DoString("function s() return s1 end function d() return s2 end");
    EXPECT_TRUE(lua.Invoke<bool>("s"));
    EXPECT_FALSE(lua.Invoke<bool>("d"));

    // Without a child: false, and a write changes nothing but one warning naming the object.
    lua.DoString("function readBare() return bare.isShowFps end");
    EXPECT_FALSE(lua.Invoke<bool>("readBare"));
    lua.DoString("bare.isShowFps = true");
    EXPECT_EQ(log.count(LogSeverity::Warning, "\"bare\""), 1u);
}

// Each way of starting the shell is tried, and a log message is handed to it directly. None of
// this may register a handler or set the instance, so the handler count after destruction equals
// the one taken at the start.
TEST_F(Tools, LogToFileShellLeavesSubscribersAndInstanceAlone) {
    const auto before = engine::Debug::messageHandlerCount();
    auto* go = engine::GameObject::Create("tofile");
    auto* shell = go->AddComponent<ROZazuvi::DIDidToFile>();
    // The object already carries the component at this point, so this start meets an existing
    // shell.
    ROZazuvi::DIDidToFile::EnsureStarted(go);
    shell->TryInit();
    shell->HandleLog("x", "", engine::LogType::Error);
    player.tick();
    EXPECT_FALSE(shell->registered());
    engine::Object::DestroyImmediate(go);
    EXPECT_EQ(engine::Debug::messageHandlerCount(), before);
    EXPECT_EQ(ROZazuvi::DIDidToFile::Instance(), nullptr);
    EXPECT_EQ(ROZazuvi::DIDidToFile::MaxPopupChars, 1800);
    EXPECT_EQ(ROZazuvi::DIDidToFile::MaxQueue, 1);
}

// Life-cycle lines appear as each stage happens: Awake and OnEnable already inside AddComponent,
// Start only with the first tick, OnDisable when the component is switched off and OnDestroy when
// its object goes.
TEST_F(Tools, TracerLogsLifeCycleAndOnlyRealMoves) {
    auto* go = engine::GameObject::Create("mover");
    auto* trace = go->AddComponent<ROZazuvi::MonoLog>();
    // The expected text spans three lines: the event with the component's instance ID, the local
    // position with two decimals, and the hierarchy path, which for a root object is just its
    // name.
    EXPECT_EQ(
        log.count(LogSeverity::Error, "mover --> Awake , ID : " + std::to_string(trace->GetInstanceID()) +
                                          "\nlocalPosition : (0.00, 0.00, 0.00)\nmover"),
        1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "mover --> OnEnable"), 1u);
    player.tick();
    EXPECT_EQ(log.count(LogSeverity::Error, "mover --> Start"), 1u);

    trace->showPositionLog = true;
    // Each row moves the object by dx from where the last row left it and says how many lines the
    // next tick must log. A shift of 0.000001 counts as standing still, while 0.001 is a move, so
    // the tolerance lies between them.
    struct Move {
        float dx;
        std::size_t lines;
    } moves[] = {{0.0f, 0}, {0.000001f, 0}, {0.001f, 1}, {0.5f, 1}};
    for (const auto& m : moves) {
        // The log is not cleared between rows, so the count is taken before the move and only the
        // difference is compared.
        const auto before = log.count(LogSeverity::Error, "localPosition Changed");
        auto p = go->transform()->localPosition();
        p.x += m.dx;
        go->transform()->setLocalPosition(p);
        player.tick();
        EXPECT_EQ(log.count(LogSeverity::Error, "localPosition Changed") - before, m.lines) << m.dx;
    }
    // The move of 0.001 is real but vanishes at two decimals, so its line shows the same position
    // on both sides. The last move goes from about 0.001 to 0.501 and prints as 0.00 to 0.50.
    EXPECT_EQ(
        log.count(
            LogSeverity::Error,
            "mover localPosition Changed -----------------------------Update-------------------------------"
            "(0.00, 0.00, 0.00)-->(0.00, 0.00, 0.00)"),
        1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "(0.00, 0.00, 0.00)-->(0.50, 0.00, 0.00)"), 1u);
    // Disabling first lets OnDisable be checked on its own, before destruction adds its line.
    trace->setEnabled(false);
    EXPECT_EQ(log.count(LogSeverity::Error, "mover --> OnDisable"), 1u);
    engine::Object::DestroyImmediate(go);
    EXPECT_EQ(log.count(LogSeverity::Error, "mover --> OnDestroy"), 1u);
}

// The method names of the trace lines, in the order they were logged.
std::vector<std::string> tracedMethods(const engine::LogCapture& log) {
    std::vector<std::string> out;
    for (const auto& text : log.texts(LogSeverity::Error)) {
        // The marker is five characters long, spaces included. In "mover --> Awake , ID : 12" it
        // starts at 5 and " , ID" at 15, so the name is the 15 - 5 - 5 = 5 characters from 10 on:
        // "Awake". Position lines write their arrow without spaces and are skipped here.
        const auto arrow = text.find(" --> ");
        if (arrow == std::string::npos) continue;
        const auto end = text.find(" , ID", arrow);
        out.push_back(text.substr(arrow + 5, end - arrow - 5));
    }
    return out;
}

// Two tracers watch one move from both sides: one on the object that moves, one on the parent it
// moves to. The old parent has none, so its own notices never show up in the expected lists.
TEST_F(Tools, TracerLogsReparentingAndChildrenOnlyWithItsSwitch) {
    auto* oldParent = engine::GameObject::Create("old");
    auto* newParent = engine::GameObject::Create("new");
    auto* go = engine::GameObject::Create("moved");
    auto* trace = go->AddComponent<ROZazuvi::MonoLog>();
    auto* parentTrace = newParent->AddComponent<ROZazuvi::MonoLog>();
    go->transform()->SetParent(oldParent->transform());
    // Drops the life-cycle lines of both tracers and anything from the first placement, so the
    // lists below hold only what follows.
    log.clear();

    // Switch off: the moves happen, nothing is traced.
    go->transform()->SetParent(newParent->transform());
    go->transform()->SetParent(oldParent->transform());
    EXPECT_TRUE(tracedMethods(log).empty());

    // Each tracer has its own switch. The child's governs the lines before and after the move, the
    // parent's the line about its children.
    trace->showChildParentChangeLog = true;
    parentTrace->showChildParentChangeLog = true;
    go->transform()->SetParent(newParent->transform());
    // The order is part of the contract: the moving object is told first, then the new parent
    // hears about its children, and the moving object is told again once it is in place.
    EXPECT_EQ(tracedMethods(log),
              (std::vector<std::string>{"OnBeforeTransformParentChanged", "OnTransformChildrenChanged",
                                        "OnTransformParentChanged"}));
    // The line before the move still names the old place, the one after the new.
    const auto lines = log.texts(LogSeverity::Error);
    EXPECT_NE(lines.front().find("\nold\\moved"), std::string::npos) << lines.front();
    EXPECT_NE(lines.back().find("\nnew\\moved"), std::string::npos) << lines.back();
    // The parent hears of a reordering and of a child leaving.
    log.clear();
    // The sibling carries no tracer, so only the parent's lines appear for it: one for joining and
    // one for moving from second to first place. The later departure of the traced child adds
    // three more, with the parent it leaves heard in the middle.
    auto* sibling = engine::GameObject::Create("sibling");
    sibling->transform()->SetParent(newParent->transform());
    sibling->transform()->SetAsFirstSibling();
    sibling->transform()->SetAsFirstSibling();  // already first: no change
    go->transform()->SetParent(nullptr);
    EXPECT_EQ(tracedMethods(log),
              (std::vector<std::string>{"OnTransformChildrenChanged", "OnTransformChildrenChanged",
                                        "OnBeforeTransformParentChanged", "OnTransformChildrenChanged",
                                        "OnTransformParentChanged"}));
}

// A behaviour that, told its object is about to move, destroys the object it was moving under.
struct DestroysTheNewParent : engine::Behaviour {
    // Must be set before the object is moved; the notice destroys it without looking.
    engine::GameObject* victim = nullptr;
    // Runs inside SetParent, before the new parent is taken on, so the target is already gone when
    // SetParent continues.
    void onBeforeTransformParentChanged() override { engine::Object::DestroyImmediate(victim); }
    ENGINE_CLONEABLE(DestroysTheNewParent)
};

// A notice can run code that invalidates the move it announces. SetParent has to look at its
// target again afterwards and drop the move; the child then stays at the root instead of hanging
// under a destroyed object.
TEST_F(Tools, ReparentingIsDroppedWhenTheNoticeDestroysTheNewParent) {
    auto* parent = engine::GameObject::Create("parent");
    auto* go = engine::GameObject::Create("child");
    go->AddComponent<DestroysTheNewParent>()->victim = parent;
    go->transform()->SetParent(parent->transform());
    EXPECT_EQ(go->transform()->parent(), nullptr);
}

// Sends every kind of interface event by calling the tracer's handlers directly, without an input
// system. Two things are checked side by side: which events leave a line, and that tracing does
// not swallow the reactions registered for them.
TEST_F(Tools, InterfaceTracerLogsEachEventWithItsPrefixAndKeepsTheReactions) {
    auto* go = engine::GameObject::Create("button");
    // The before-render event is shared by the process, so the test compares against the count it
    // found rather than expecting a fixed number.
    const auto handlersBefore = engine::ui::Canvas::willRenderCanvases().size();
    auto* trace = go->AddComponent<ROZazuvi::UIMonoLog>();
    EXPECT_EQ(engine::ui::Canvas::willRenderCanvases().size(), handlersBefore + 1);
    EXPECT_EQ(tracedMethods(log), (std::vector<std::string>{"Awake", "OnEnable"}));
    std::vector<engine::ui::EventTriggerType> reactions;
    // Registers one reaction for each event type, which relies on the enumeration running without
    // gaps from 0 to Cancel. The type is captured by copy because the loop variable changes. The
    // list is captured by reference and outlives the tracer, which is destroyed at the end of the
    // test.
    for (int t = 0; t <= static_cast<int>(engine::ui::EventTriggerType::Cancel); ++t)
        trace->AddReaction(static_cast<engine::ui::EventTriggerType>(t), [&reactions, t](auto&) {
            reactions.push_back(static_cast<engine::ui::EventTriggerType>(t));
        });
    // Lets the first frame pass, so that anything logged during it is cleared before the events
    // are sent.
    player.tick();
    log.clear();

    using Type = engine::ui::EventTriggerType;
    engine::ui::PointerEventData pointer;
    // A recognisable number, looked for later in the pointer's printed description.
    pointer.pointerId = 7;
    pointer.position = {10, 20};
    engine::ui::AxisEventData axis;
    engine::ui::BaseEventData base;
    // One event to send, the text its line must contain, and the reaction it must run. Dragging
    // appears twice, to show that neither of two drags in a row is traced while both still run
    // their reaction.
    struct Case {
        std::function<void()> send;
        const char* prefix;  // null: no line
        Type reaction;
    } cases[] = {
        {[&] { trace->OnPointerEnter(pointer); }, "OnPointerEnter, eventData : ", Type::PointerEnter},
        {[&] { trace->OnPointerExit(pointer); }, "OnPointerExit, eventData : ", Type::PointerExit},
        {[&] { trace->OnDrop(pointer); }, "OnDrop, eventData : ", Type::Drop},
        {[&] { trace->OnPointerDown(pointer); }, "OnPointerDown, eventData : ", Type::PointerDown},
        {[&] { trace->OnPointerUp(pointer); }, "OnPointerUp, eventData : ", Type::PointerUp},
        {[&] { trace->OnPointerClick(pointer); }, "OnPointerClick, eventData : ", Type::PointerClick},
        {[&] { trace->OnSelect(base); }, "OnSelect, eventData : ", Type::Select},
        {[&] { trace->OnDeselect(base); }, "OnDeselect, eventData : ", Type::Deselect},
        {[&] { trace->OnScroll(pointer); }, "OnScroll, eventData : ", Type::Scroll},
        {[&] { trace->OnMove(axis); }, "OnMove, eventData : ", Type::Move},
        {[&] { trace->OnInitializePotentialDrag(pointer); },
         "OnInitializePotentialDrag, eventData : ", Type::InitializePotentialDrag},
        {[&] { trace->OnBeginDrag(pointer); }, "OnBeginDrag, eventData : ", Type::BeginDrag},
        {[&] { trace->OnDrag(pointer); }, nullptr, Type::Drag},
        {[&] { trace->OnDrag(pointer); }, nullptr, Type::Drag},
        {[&] { trace->OnEndDrag(pointer); }, "OnEndDrag, eventData : ", Type::EndDrag},
        {[&] { trace->OnSubmit(base); }, "OnSubmit, eventData : ", Type::Submit},
        {[&] { trace->OnCancel(base); }, "OnCancel, eventData : ", Type::Cancel},
        {[&] { trace->OnUpdateSelected(base); }, nullptr, Type::UpdateSelected},
    };
    std::vector<Type> expectedReactions;
    for (const auto& c : cases) {
        log.clear();
        c.send();
        // Recorded before the check for a silent event, so events without a line are still held to
        // running their reaction.
        expectedReactions.push_back(c.reaction);
        const auto lines = log.texts(LogSeverity::Error);
        if (!c.prefix) {
            EXPECT_TRUE(lines.empty()) << static_cast<int>(c.reaction);
            continue;
        }
        // Stops the test on a wrong count, because the next line reads the first entry.
        ASSERT_EQ(lines.size(), 1u) << c.prefix;
        EXPECT_NE(lines[0].find(c.prefix), std::string::npos) << lines[0];
    }
    // Comparing the whole sequence also catches a reaction that ran twice, out of order, or for
    // the wrong event, since every type has one registered.
    EXPECT_EQ(reactions, expectedReactions);

    // Pointer events carry the pointer's description, the others their type's name.
    log.clear();
    trace->OnPointerClick(pointer);
    trace->OnSelect(base);
    const auto lines = log.texts(LogSeverity::Error);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("OnPointerClick, eventData : " + pointer.ToString()), std::string::npos);
    EXPECT_NE(pointer.ToString().find("<b>pointerId</b>: 7"), std::string::npos);
    EXPECT_NE(lines[1].find("OnSelect, eventData : engine.ui.BaseEventData"), std::string::npos) << lines[1];

    // Its rectangle's size changes are traced; a size set to what it is is no change.
    log.clear();
    // The rectangle is added after the log was cleared, so the single expected line also shows
    // that adding it is not reported as a size change.
    auto* rect = go->AddComponent<engine::ui::RectTransform>();
    rect->setSizeDelta({200, 50});
    rect->setSizeDelta({200, 50});
    EXPECT_EQ(tracedMethods(log), (std::vector<std::string>{"OnRectTransformDimensionsChange"}));

    // Destruction unsubscribes it from the canvas' before-render event.
    engine::Object::DestroyImmediate(go);
    // Only the last line is checked, since destruction may log other stages before it.
    EXPECT_EQ(tracedMethods(log).back(), "OnDestroy");
    EXPECT_EQ(engine::ui::Canvas::willRenderCanvases().size(), handlersBefore);
}

// The throwing reaction is registered first, so a count of 1 proves that the trigger carried on
// past it. The exception must not leave OnSubmit; it ends as one error line with its message.
TEST_F(Tools, TriggerReactionThatFailsIsLoggedAndTheNextRuns) {
    auto* trigger = engine::GameObject::Create("t")->AddComponent<engine::ui::EventTrigger>();
    int ran = 0;
    trigger->AddReaction(engine::ui::EventTriggerType::Submit,
                         [](engine::ui::BaseEventData&) { throw std::runtime_error("reaction broke"); });
    trigger->AddReaction(engine::ui::EventTriggerType::Submit, [&](engine::ui::BaseEventData&) { ++ran; });
    engine::ui::BaseEventData data;
    trigger->OnSubmit(data);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(log.count(LogSeverity::Error, "reaction broke"), 1u);
}

// The event is raised by the player's tick itself: no canvas is created here, and two ticks still
// give two calls.
TEST_F(Tools, CanvasBeforeRenderEventIsRaisedOncePerFrame) {
    int raised = 0;
    const int id = engine::ui::Canvas::willRenderCanvases().Add([&] { ++raised; });
    player.tick();
    player.tick();
    // The handler refers to a local variable while the event outlives this test, so it has to be
    // removed before returning.
    engine::ui::Canvas::willRenderCanvases().Remove(id);
    EXPECT_EQ(raised, 2);
}

}  // namespace
