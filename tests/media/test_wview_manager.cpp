#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/services/media/WViewManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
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
