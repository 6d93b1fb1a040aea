#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/services/media/WViewManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/device/Input.h"
#include "engine/device/Screen.h"
#include "platform/WebView.h"

namespace Fishing::WView {
namespace {

using platform::WebView;

class WViewTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};

    static WViewManager& manager() { return *WViewManager::Instance(); }
    static std::vector<WebView*> views() {
        std::vector<WebView*> out;
        for (auto* c : engine::GameObject::FindObjectsOfType(engine::ComponentType::of<WebView>()))
            out.push_back(static_cast<WebView*>(c));
        return out;
    }
    // The views on screen.
    static std::vector<WebView*> shown() {
        std::vector<WebView*> out;
        for (auto* v : views())
            if (v->visible()) out.push_back(v);
        return out;
    }
    // A frame, with the back key down in it when asked.
    void frame(bool backKey) {
        if (backKey) engine::Input::injectKeyTap(engine::KeyCode::Escape);
        player.tick();
    }
};

TEST_F(WViewTest, TheBackKeyClosesOnlyAFullScreenPage) {
    enum class Page { None, Framed, FullScreen };
    struct Case {
        const char* what;
        Page page;
        bool backKey;
        bool handled;
    };
    const Case cases[] = {
        {"full screen, back key", Page::FullScreen, true, true},
        {"full screen, no key", Page::FullScreen, false, false},
        {"framed, back key", Page::Framed, true, false},
        {"no page, back key", Page::None, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.page == Page::FullScreen) manager().LoadFullScreen("https://example.org/full");
        if (c.page == Page::Framed)
            manager().LoadAndSetFrame("https://example.org/framed", {10, 20, 300, 200});
        frame(c.backKey);
        EXPECT_EQ(manager().HandleBackPress(), c.handled);
        const bool open = c.page != Page::None && !c.handled;
        EXPECT_EQ(shown().size(), open ? 1u : 0u);
        // A page closed by the key is gone: the same key does not close anything twice.
        EXPECT_FALSE(manager().HandleBackPress());
        manager().Close();
        frame(false);
        EXPECT_TRUE(views().empty());
    }
}

TEST_F(WViewTest, AFullScreenPageReplacesAFramedOneAndThenClosesOnTheBackKey) {
    engine::Screen::setResolution(2400, 1080);
    manager().LoadAndSetFrame("https://example.org/framed", 10, 20, 300, 200);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0]->frame(), (engine::Rect{10, 20, 300, 200}));

    manager().LoadFullScreen("https://example.org/notice");
    auto views = shown();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->url(), "https://example.org/notice");
    EXPECT_EQ(views[0]->loadCount(), 1);
    EXPECT_EQ(views[0]->frame(), (engine::Rect{0, 0, 2400, 1080}));

    frame(true);
    EXPECT_TRUE(manager().HandleBackPress());
    EXPECT_TRUE(shown().empty());
}

// Frames until `done` or `seconds` of game time; the time it took.
double runUntil(engine::Player& player, const std::function<bool()>& done, double seconds) {
    const double start = engine::Time::timeAsDouble();
    while (engine::Time::timeAsDouble() - start < seconds) {
        player.tick();
        if (done()) break;
    }
    return engine::Time::timeAsDouble() - start;
}

class WViewReloads : public WViewTest {
protected:
    ~WViewReloads() override { WebView::setScript({}); }
};

TEST_F(WViewReloads, FailedLoadsAreRetriedAfterOneTwoAndFourSecondsThenLeft) {
    WebView::setScript({100, -1004});
    manager().LoadFullScreen("https://example.org/down");
    WebView* view = shown().at(0);
    std::vector<double> gaps;
    for (int load = 2; load <= 4; ++load)
        gaps.push_back(runUntil(
            player, [&] { return view->loadCount() == load; }, 10));
    ASSERT_EQ(view->loadCount(), 4);
    // Each pause starts at the failure, one frame after the load.
    const double expected[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(gaps[i], expected[i] + 0.02, 0.045) << "reload " << i + 1;
    EXPECT_EQ(manager().retryCount(), 3);
    runUntil(
        player, [] { return false; }, 10);
    EXPECT_EQ(view->loadCount(), 4) << "a fourth failure is not retried";
    EXPECT_TRUE(view->visible()) << "the failing page stays open";
}

TEST_F(WViewReloads, AFinishedPageStartsTheCountAgain) {
    WebView::setScript({1, -1004});
    manager().LoadAndSetFrame("https://example.org/flaky", 0, 0, 100, 100);
    WebView* view = shown().at(0);
    runUntil(
        player, [&] { return view->loadCount() == 2; }, 5);
    player.tick();  // the reload finishes
    EXPECT_EQ(manager().retryCount(), 0);
    EXPECT_FALSE(manager().reloadPending());
    // The next failure waits the first pause again.
    view->RaiseLoadingError(-1009, "offline");
    EXPECT_EQ(manager().retryCount(), 1);
    EXPECT_NEAR(runUntil(
                    player, [&] { return view->loadCount() == 3; }, 5),
                1.0, 0.03);
}

TEST_F(WViewReloads, EventsOfAReplacedViewAndOtherMessagesChangeNothing) {
    manager().LoadAndSetFrame("https://example.org/first", 0, 0, 100, 100);
    WebView* first = shown().at(0);
    manager().LoadFullScreen("https://example.org/second");
    WebView* second = shown().at(0);
    first->RaiseLoadingError(-1, "late");
    EXPECT_FALSE(manager().reloadPending());
    EXPECT_EQ(manager().retryCount(), 0);

    for (const char* message :
         {"fishview://other", "https://example.org/close", "close", "fishview:/close"}) {
        second->RaiseMessage(message);
        EXPECT_EQ(shown().size(), 1u) << message;
    }
    second->RaiseMessage("fishview://close?from=page");
    EXPECT_TRUE(shown().empty());
    frame(true);
    EXPECT_FALSE(manager().HandleBackPress()) << "the closed page no longer takes the back key";
}

TEST_F(WViewReloads, ClosingStopsAPendingReload) {
    WebView::setScript({100, -1004});
    manager().LoadAndSetFrame("https://example.org/down", 0, 0, 100, 100);
    player.tick();
    ASSERT_TRUE(manager().reloadPending());
    manager().Close();
    EXPECT_FALSE(manager().reloadPending());
    runUntil(
        player, [] { return false; }, 3);
    EXPECT_TRUE(views().empty());
}

TEST_F(WViewTest, CloseWithoutAPageDoesNothing) {
    manager().Close();
    manager().LoadAndSetFrame("https://example.org/a", 0, 0, 100, 100);
    manager().Close();
    manager().Close();
    EXPECT_TRUE(shown().empty());
    frame(true);
    EXPECT_FALSE(manager().HandleBackPress());
}

}  // namespace
}  // namespace Fishing::WView
