// Interface helpers: label translation with the interface font, the pool root, and the full-screen
// background that follows the toolkit's root.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/data/I18NManager.h"
#include "client/core/helpers/Utility.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/device/Screen.h"
#include "engine/render/BuiltinResources.h"
#include "render/ui/InterfaceHelpers.h"
#include "tests/support/Scratch.h"

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;

// Members are built in order of declaration, so the scratch directory exists when the player is
// made from it, and is destroyed after the player.
class InterfaceHelpers : public ::testing::Test {
protected:
    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    // Drops a translation manager that an earlier test may have left, so each test loads its own.
    InterfaceHelpers() { I18NManager::DestroyInstance(); }
    // The body runs before the members are destroyed, so the singleton and the built-in resources
    // go while the player still exists.
    ~InterfaceHelpers() override {
        I18NManager::DestroyInstance();
        engine::BuiltinResources::reset();
    }
};

TEST_F(InterfaceHelpers, LabelsTakeTheirTextsAndEveryTextTheInterfaceFont) {
    // Both files have to be in place before Init, and the activation below relies on them for the
    // text and the font.
    fishtest::writeFile(fs::path(Utility::GameDataPath()) / "Localization/CN/Json/CodeTranslation.js",
                        R"({"TITLE": "标题", "OK": "好"})");
    fishtest::writeFile(dir.path / "content/Resources/Fonts/RaVAVuve.ttf", "font");
    I18NManager::Instance().Init([](bool ok) { ASSERT_TRUE(ok); });

    auto* root = engine::GameObject::Create("screen");
    // Kept inactive while it is built, so that UILocalize does not wake before its labels are
    // filled in.
    root->SetActive(false);
    auto* title = root->AddComponent<engine::ui::Text>();
    auto* child = engine::GameObject::Create("button");
    child->transform()->SetParent(root->transform());
    auto* ok = child->AddComponent<engine::ui::Text>();
    auto* hidden = engine::GameObject::Create("hidden");
    hidden->transform()->SetParent(root->transform());
    // Inactive by itself, so it stays so after the root is switched on; its text must get the font
    // all the same.
    hidden->SetActive(false);
    auto* unseen = hidden->AddComponent<engine::ui::Text>();
    ok->text = "keep";
    auto* localize = root->AddComponent<UILocalize>();
    // A key with spaces around it, a blank key and a label without a target. The last must be
    // skipped although its key has a translation.
    localize->StaticLabels = {{title, "  TITLE "}, {ok, "   "}, {nullptr, "OK"}};
    root->SetActive(true);  // wakes: translates

    EXPECT_EQ(title->text, "标题") << "the trimmed key";
    EXPECT_EQ(ok->text, "keep") << "a blank key keeps its text";
    engine::Font* font = I18NManager::Instance().GetUGUIFont();
    ASSERT_NE(font, nullptr);
    for (auto* t : {title, ok, unseen}) EXPECT_EQ(t->font.get(), font) << "inactive ones included";

    // Empties only the label that had a key.
    localize->Clear();
    EXPECT_EQ(title->text, "");
    EXPECT_EQ(ok->text, "keep");
}

TEST_F(InterfaceHelpers, ThePoolRootIsHiddenKeptAndForgotten) {
    auto* go = engine::GameObject::Create("pool");
    go->AddComponent<GObjectPool>();
    player.tick();
    ASSERT_EQ(GObjectPool::PoolRoot(), go->transform());
    EXPECT_FALSE(go->activeSelf());
    // Destroys at once, so the root must be forgotten without another frame.
    engine::Object::DestroyImmediate(go);
    EXPECT_EQ(GObjectPool::PoolRoot(), nullptr);
}

TEST_F(InterfaceHelpers, TheBackgroundFollowsTheRootsSize) {
    engine::Screen::setResolution(1920, 1080);
    // Gives the toolkit's root its size for this resolution before the background is created.
    engine::ui::GRoot::inst().ApplyContentScale();
    auto* go = engine::GameObject::Create("bg");
    go->AddComponent<engine::ui::UIPanelComponent>();
    auto* bg = go->AddComponent<GFullscreenBG>();
    player.tick();
    ASSERT_NE(bg->bgComponent(), nullptr);
    EXPECT_EQ(bg->bgComponent()->width, engine::ui::GRoot::inst().width);
    EXPECT_EQ(bg->bgComponent()->height, engine::ui::GRoot::inst().height);
    // Remembered to prove that the size really changed; agreeing with the root alone would also
    // hold if neither had moved.
    const float before = bg->bgComponent()->height;
    engine::Screen::setResolution(1080, 2400);
    // A frame is enough here: the test does not apply the content scale itself a second time.
    player.tick();
    EXPECT_NE(bg->bgComponent()->height, before);
    EXPECT_EQ(bg->bgComponent()->width, engine::ui::GRoot::inst().width);
    EXPECT_EQ(bg->bgComponent()->height, engine::ui::GRoot::inst().height);
    engine::Object::DestroyImmediate(go);
    engine::Screen::setResolution(1280, 720);
    player.tick();  // no listener left behind
}

TEST(InterfaceAttributes, TheLabelCarriesItsName) {
    const LabelAttribute label("Speed");
    EXPECT_EQ(label.Name(), "Speed");
    // Only has to compile and construct; the attribute keeps the unused variable from raising a
    // warning.
    [[maybe_unused]] LayerAttribute layer;
}

}  // namespace
}  // namespace ROZazuvi
