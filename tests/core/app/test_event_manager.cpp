/*
 * Drives the EventManager singleton through adding, sending, deleting and release. Each test binds
 * handlers to recording objects, sends events on the shared bus and compares what was recorded, so
 * both the set of handlers reached and their order are checked. The fixture destroys the singleton
 * after each test, because handlers point into objects that live no longer than the test. The last
 * tests use engine objects as targets, to show how destroyed targets and a released manager are
 * treated.
 */
#include <gtest/gtest.h>

#include "client/core/app/EventManager.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"

namespace ROZazuvi {
namespace {

// Turns each call into one string, so a single vector shows which handlers ran, with which
// arguments and in what order.
struct Panel {
    std::vector<std::string> seen;
    void OnProgress(float p, bool exp, bool dl) {
        // The cast drops the fraction, and each flag adds a suffix when true: (10.0f, false, true)
        // is recorded as "progress 10 d".
        seen.push_back("progress " + std::to_string(int(p)) + (exp ? " e" : "") + (dl ? " d" : ""));
    }
    void OnReset() { seen.push_back("reset"); }
    void OnPause(bool pause) { seen.push_back(pause ? "pause" : "resume"); }
    void OnPrompt(std::string text) { seen.push_back("prompt " + text); }
};

class EventManagerTest : public ::testing::Test {
protected:
    // The reference is bound to the instance that exists when the fixture is built. Once
    // DestroyInstance has run it must not be used, and a new instance has to be fetched through
    // Instance().
    EventManager& bus = EventManager::Instance();
    Panel panel;
    // The destructor body runs before the members are destroyed, so the handlers go while the
    // panel they point to still exists.
    ~EventManagerTest() override { EventManager::DestroyInstance(); }
};

TEST_F(EventManagerTest, SendReachesOnlyExactlyMatchingHandlersInOrder) {
    auto progress = EventHandler<float, bool, bool>::Bind(&panel, &Panel::OnProgress);
    bus.AddEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, progress);
    bus.AddEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, progress);  // twice: runs twice
    bus.AddEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT,
                 EventHandler<std::string>::Bind(&panel, &Panel::OnPrompt));

    bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, 10.0f, false, true);
    // The literal 20 makes the argument list int, bool, bool. Matching is by exact type, so it is
    // not converted to the float the handlers take, and the send ends without an error.
    bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, 20, false, false);  // int progress reaches nobody
    // Text is the exception in this test: a string literal does reach a handler declared with
    // std::string.
    bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT, "UPDATE_LOADING_TIPS");
    bus.SendEvent(RIDizadAdiv::LOADING_PAUSE, true);  // nobody registered
    EXPECT_EQ(panel.seen,
              (std::vector<std::string>{"progress 10 d", "progress 10 d", "prompt UPDATE_LOADING_TIPS"}));
}

TEST_F(EventManagerTest, TypeMismatchOnAddAndDeleteRaisesAndLeavesTheEntry) {
    auto reset = EventHandler<>::Bind(&panel, &Panel::OnReset);
    auto pause = EventHandler<bool>::Bind(&panel, &Panel::OnPause);
    bus.AddEvent(RIDizadAdiv::LOADING_PAUSE, reset);
    try {
        // The event already holds a handler without parameters, which fixes the signature for this
        // key, so a bool handler is turned away by an exception. FAIL on the next line catches the
        // case where nothing is thrown.
        bus.AddEvent(RIDizadAdiv::LOADING_PAUSE, pause);
        FAIL();
    } catch (const EventManager::EventTypeError& e) {
        EXPECT_STREQ(e.what(),
                     "Try to add not correct event 4. Current type is Action, adding type is Action`1.");
    }
    try {
        bus.DeleteEvent(RIDizadAdiv::LOADING_PAUSE, pause);
        FAIL();
    } catch (const EventManager::EventTypeError& e) {
        EXPECT_STREQ(
            e.what(),
            "delete event failed: LOADING_PAUSE\" , type System.Action, System.Action`1[System.Boolean].");
    }
    // A send without arguments still reaches the reset handler, which shows that neither failed
    // call altered the entry.
    bus.SendEvent(RIDizadAdiv::LOADING_PAUSE);
    EXPECT_EQ(panel.seen, (std::vector<std::string>{"reset"}));
    // Deleting the last handler removes the key; then another type may take it.
    bus.DeleteEvent(RIDizadAdiv::LOADING_PAUSE, EventHandler<>::Bind(&panel, &Panel::OnReset));
    EXPECT_FALSE(bus.HasEvent(RIDizadAdiv::LOADING_PAUSE));
    bus.AddEvent(RIDizadAdiv::LOADING_PAUSE, pause);
    bus.SendEvent(RIDizadAdiv::LOADING_PAUSE, false);
    EXPECT_EQ(panel.seen.back(), "resume");
}

TEST_F(EventManagerTest, DeleteRemovesTheLastOccurrenceAndSendsUseASnapshot) {
    Panel other;
    bus.AddEvent(RIDizadAdiv::LOADING_PROGRASS_RESET, EventHandler<>::Bind(&panel, &Panel::OnReset));
    // This handler changes the list that is being sent. The first send runs the panel's reset and
    // then this lambda, and the handler it adds has to wait for the second send.
    bus.AddEvent(RIDizadAdiv::LOADING_PROGRASS_RESET, EventHandler<>::Of(&other, "late", [&] {
                     // Added during a send: not part of it.
                     bus.AddEvent(RIDizadAdiv::LOADING_PROGRASS_RESET,
                                  EventHandler<>::Bind(&other, &Panel::OnReset));
                 }));
    bus.SendEvent(RIDizadAdiv::LOADING_PROGRASS_RESET);
    EXPECT_EQ(panel.seen.size(), 1u);
    EXPECT_TRUE(other.seen.empty());
    bus.DeleteEvent(RIDizadAdiv::LOADING_PROGRASS_RESET, EventHandler<>::Bind(&panel, &Panel::OnReset));
    bus.DeleteEvent(RIDizadAdiv::LOADING_PROGRASS_RESET,
                    EventHandler<>::Bind(&panel, &Panel::OnReset));                             // absent now
    bus.DeleteEvent(RIDizadAdiv::BUTTON_CLICK, EventHandler<>::Bind(&panel, &Panel::OnReset));  // no key
    // The list now holds the lambda and the one OnReset it added for the other panel. The lambda
    // adds a second one during this send, yet a single "reset" is recorded, because the newcomer
    // is again left out.
    bus.SendEvent(RIDizadAdiv::LOADING_PROGRASS_RESET);
    EXPECT_EQ(panel.seen.size(), 1u);
    EXPECT_EQ(other.seen.size(), 1u);
}

// A loading-screen listener on a scene object.
struct Listener : engine::Behaviour {
    // OnReset uses this pointer without a check, so it must be set before an event is sent.
    std::vector<std::string>* seen = nullptr;
    engine::Ref<engine::GameObject> victim;  // destroyed by this listener's handler
    void OnReset() {
        // The name is recorded before the victim is destroyed, so the entry is there whatever the
        // destruction does.
        seen->push_back(name());
        if (auto* go = victim.get()) engine::Object::DestroyImmediate(go);
    }
};

TEST_F(EventManagerTest, HandlersOfObjectsThatAreGoneAreSkipped) {
    engine::Player player{engine::Player::Options::fixed(0.1)};
    std::vector<std::string> seen;
    auto make = [&](const char* name) {
        auto* l = engine::GameObject::Create(name)->AddComponent<Listener>();
        l->seen = &seen;
        return l;
    };
    Listener* a = make("a");
    Listener* b = make("b");
    Listener* c = make("c");
    Listener* d = make("d");
    // Covers a target that dies in the middle of a send, while d below covers one that died before
    // it.
    a->victim = b->gameObject();  // b's handler is in the send's list when a destroys it
    bus.AddEvent(RIDizadAdiv::LOADING_PROGRASS_RESET, EventHandler<>::Bind(a, &Listener::OnReset));
    bus.AddEvent(RIDizadAdiv::LOADING_PROGRASS_RESET, EventHandler<>::Bind(b, &Listener::OnReset));
    // A handler made with Of is tied to b as its target too, so it has to be skipped together with
    // b's bound handler, although the lambda could still be called.
    bus.AddEvent(RIDizadAdiv::LOADING_PROGRASS_RESET,
                 EventHandler<>::Of(b, "named", [b] { b->seen->push_back("b named"); }));
    bus.AddEvent(RIDizadAdiv::LOADING_PROGRASS_RESET, EventHandler<>::Bind(c, &Listener::OnReset));
    bus.AddEvent(RIDizadAdiv::LOADING_PROGRASS_RESET, EventHandler<>::Bind(d, &Listener::OnReset));
    engine::Object::Destroy(d->gameObject());  // gone at the end of the frame, its handler still listed
    player.tick();
    bus.SendEvent(RIDizadAdiv::LOADING_PROGRASS_RESET);
    bus.SendEvent(RIDizadAdiv::LOADING_PROGRASS_RESET);
    // In the first send a runs and destroys b, both handlers of b are skipped, c runs and d is
    // already gone. The second send gives the same result, with a's victim now empty.
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "c", "a", "c"}));
    bus.DeleteEvent(RIDizadAdiv::LOADING_PROGRASS_RESET, EventHandler<>::Bind(a, &Listener::OnReset));
    seen.clear();
    bus.SendEvent(RIDizadAdiv::LOADING_PROGRASS_RESET);
    EXPECT_EQ(seen, (std::vector<std::string>{"c"}));
}

TEST_F(EventManagerTest, ReleaseForgetsEverything) {
    bus.AddEvent(RIDizadAdiv::LOADING_PAUSE, EventHandler<bool>::Bind(&panel, &Panel::OnPause));
    EventManager::DestroyInstance();
    // Instance() builds a new manager here. It has no handlers, so the panel that was registered
    // with the old one stays silent.
    EventManager::Instance().SendEvent(RIDizadAdiv::LOADING_PAUSE, true);
    EXPECT_TRUE(panel.seen.empty());
}

}  // namespace
}  // namespace ROZazuvi
