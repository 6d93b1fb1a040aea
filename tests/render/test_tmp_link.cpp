/*
 * Clicks on a rich text label and checks which link ids end up among the application's opened
 * URLs. The fixture lays out the label, setLink() puts an id into its text, and clickAt() moves
 * the pointer, ticks the player and hands the click to TMPLink. A click ends in one of three ways:
 * an address opened, a refusal logged, or kNoLink logged because no link was hit. The later tests
 * look through a camera and at how the component gets its label.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/device/Application.h"
#include "engine/device/Input.h"
#include "engine/device/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"
#include "render/ui/TMPLink.h"

namespace ROZazuvi {
namespace {

using engine::GameObject;
using engine::LogSeverity;
using engine::ui::RichTextLabel;

// A 400 × 80 label with its top left at (100, 500) on a 1000 × 600 screen; "Go " and then the link.
class TMPLinkTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::LogCapture log;
    GameObject* go = GameObject::Create("label");
    RichTextLabel* label = go->AddComponent<RichTextLabel>();
    // Added after the label, so that the component finds it on the same object as it wakes.
    TMPLink* link = go->AddComponent<TMPLink>();

    TMPLinkTest() {
        engine::Screen::setResolution(1000, 600);
        go->transform()->setPosition({100, 500, 0});
        auto* rect = go->AddComponent<engine::ui::RectTransform>();
        rect->setSizeDelta({400, 80});
        // Pivot (0, 1) is the top left corner, so the rectangle covers x 100 to 500 and y 420 to
        // 500.
        rect->setPivot({0, 1});
    }
    // The resolution is static and would carry over into the next test.
    ~TMPLinkTest() override { engine::Screen::reset(); }

    // The id goes into the markup unescaped, so it must not contain a quotation mark.
    void setLink(const std::string& id) { label->setText("Go <link=\"" + id + "\">here</link> now"); }
    // Clicks with the pointer at a screen point; the number of addresses opened by it.
    std::size_t clickAt(float x, float y, engine::Camera* camera = nullptr) {
        engine::Input::injectMouseMove({x, y, 0});
        player.tick();
        // The list keeps growing over the test, so the difference is what this click added.
        const std::size_t before = engine::Application::openedURLs().size();
        engine::ui::PointerEventData click;
        click.position = {x, y};
        click.pressEventCamera = engine::Ref<engine::Camera>(camera);
        link->OnPointerClick(click);
        return engine::Application::openedURLs().size() - before;
    }
    static constexpr float kOnLinkX = 100 + 80, kOnLinkY = 480;  // the link's 'e'
};

TEST_F(TMPLinkTest, OnlyWebAddressesWithAHostAreOpened) {
    struct Case {
        const char* id;
        bool opened;
    };
    // The accepted ids show that scheme case, a port, a user part and an IPv6 host are allowed.
    // The refused ones include addresses whose host is empty once the port or user is taken off,
    // and ones with a space or a line break.
    const Case cases[] = {
        {"https://example.org/rules", true},
        {"http://example.org", true},
        {"HTTPS://Example.org:8443/a?b#c", true},
        {"https://user@example.org/", true},
        {"https://[::1]:8080/", true},
        {"javascript:x", false},
        {"file:///a", false},
        {"www.x", false},
        {"https://", false},
        {"http:///path", false},
        {"https://:80/", false},
        {"https://user@/", false},
        {"https://exa mple.org", false},
        {"https://example.org/\nmore", false},
        {"mailto:someone@example.org", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        log.clear();
        setLink(c.id);
        EXPECT_EQ(clickAt(kOnLinkX, kOnLinkY), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(engine::Application::openedURLs().back(), c.id);
            EXPECT_EQ(log.count(LogSeverity::Error), 0u);
        } else {
            EXPECT_EQ(log.count(LogSeverity::Error, "TMPLink refused to open"), 1u);
        }
        // Shows that the click did hit the link, so a refusal comes from the id and not from
        // missing the text. This holds for the empty id too.
        EXPECT_EQ(log.count(LogSeverity::Error, TMPLink::kNoLink), 0u);
    }
}

TEST_F(TMPLinkTest, AClickBesideEveryLinkLogsAndOpensNothing) {
    setLink("https://example.org/");
    struct Case {
        const char* what;
        float x, y;
    } const cases[] = {
        {"on the text before the link", 100 + 10, 480},
        {"on the second, empty line", kOnLinkX, 440},
        {"beside the label", 50, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        EXPECT_EQ(clickAt(c.x, c.y), 0u);
        EXPECT_EQ(log.count(LogSeverity::Error, TMPLink::kNoLink), 1u);
    }
}

TEST_F(TMPLinkTest, TheLinkIsFoundAsThePressCameraSeesIt) {
    // An orthographic camera showing 1000 × 600 world units round the origin; the label moves with it.
    auto* cam = GameObject::Create("ui camera")->AddComponent<engine::Camera>();
    cam->orthographic = true;
    // The size is half the height: 600 units over 600 pixels, so one unit is one pixel, and with
    // the camera at (500, 300) world and screen points agree.
    cam->orthographicSize = 300;
    cam->transform()->setPosition({500, 300, -10});
    setLink("https://example.org/");
    EXPECT_EQ(clickAt(kOnLinkX, kOnLinkY, cam), 1u);
    cam->transform()->setPosition({800, 300, -10});  // the label now shows 300 pixels further left
    log.clear();
    EXPECT_EQ(clickAt(kOnLinkX, kOnLinkY, cam), 0u);
    EXPECT_EQ(log.count(LogSeverity::Error, TMPLink::kNoLink), 1u);
    // The link now lies at x = 180 - 300 = -120, left of the screen's edge, and is still found
    // there.
    EXPECT_EQ(clickAt(kOnLinkX - 300, kOnLinkY, cam), 1u);
}

TEST_F(TMPLinkTest, ALabelSetBeforeWakingIsKeptAndNoLabelMeansNoLink) {
    auto* other = GameObject::Create("other");
    auto* otherLabel = other->AddComponent<RichTextLabel>();
    auto* holder = GameObject::Create("holder");
    // While the object is inactive the component does not wake, so its label can be set
    // beforehand. The object's own label is there as the one it must not switch to.
    holder->SetActive(false);
    holder->AddComponent<RichTextLabel>();
    auto* served = holder->AddComponent<TMPLink>();
    ASSERT_EQ(served->m_TextMeshPro.get(), nullptr);  // wakes with its object
    served->m_TextMeshPro = engine::Ref<RichTextLabel>(otherLabel);
    holder->SetActive(true);
    EXPECT_EQ(served->m_TextMeshPro.get(), otherLabel);

    EXPECT_EQ(link->m_TextMeshPro.get(), label);
    // With its label destroyed, the component must report that no link was hit, although the click
    // lands where the link was.
    engine::Object::Destroy(go->GetComponent<RichTextLabel>());
    player.tick();
    log.clear();
    EXPECT_EQ(clickAt(kOnLinkX, kOnLinkY), 0u);
    EXPECT_EQ(log.count(LogSeverity::Error, TMPLink::kNoLink), 1u);
}

}  // namespace
}  // namespace ROZazuvi
