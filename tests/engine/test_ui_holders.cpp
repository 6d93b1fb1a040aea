// The interface tree's ownership rules (moving, removing, disposing), the holder that shows a
// scene object inside the interface with its own material copies, and the panel component.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/ui/UIToolkit.h"

namespace {

using engine::ui::GComponent;
using engine::ui::UI3DHolder;
using engine::ui::UIPanelComponent;

std::shared_ptr<GComponent> Named(const char* name) {
    auto c = std::make_shared<GComponent>();
    c->name = name;
    return c;
}

TEST(InterfaceTree, ChildrenMoveLeaveAndAreDisposed) {
    auto a = Named("a"), b = Named("b");
    auto child = Named("child");
    std::weak_ptr<GComponent> watch = child;
    ASSERT_EQ(a->AddChild(child), child.get());
    EXPECT_EQ(child->parent(), a.get());
    // Adding to another parent moves it.
    b->AddChild(child);
    EXPECT_EQ(a->numChildren(), 0);
    EXPECT_EQ(b->GetChildAt(0), child.get());
    EXPECT_EQ(b->GetChild("child"), child.get());
    EXPECT_EQ(b->GetChild("other"), nullptr);
    EXPECT_EQ(b->GetChildAt(1), nullptr);
    EXPECT_EQ(b->GetChildAt(-1), nullptr);
    // Refused: null, itself, an ancestor (no cycles).
    EXPECT_EQ(child->AddChild(nullptr), nullptr);
    EXPECT_EQ(child->AddChild(child), nullptr);
    EXPECT_EQ(child->AddChild(b), nullptr);
    EXPECT_EQ(b->parent(), nullptr);
    // Removing keeps it alive for whoever else holds it.
    EXPECT_TRUE(b->RemoveChild(child.get()));
    EXPECT_FALSE(b->RemoveChild(child.get()));
    EXPECT_EQ(child->parent(), nullptr);
    b->AddChild(child);
    child.reset();
    EXPECT_FALSE(watch.expired()) << "the parent shares ownership";
    // Disposing a parent disposes its children; a disposed object takes no children and joins none.
    auto grandchild = Named("grandchild");
    watch.lock()->AddChild(grandchild);
    b->Dispose();
    EXPECT_TRUE(b->isDisposed());
    EXPECT_TRUE(grandchild->isDisposed());
    EXPECT_EQ(grandchild->parent(), nullptr);
    EXPECT_TRUE(watch.expired()) << "held only by the disposed parent";
    EXPECT_EQ(b->AddChild(Named("late")), nullptr);
    EXPECT_EQ(a->AddChild(grandchild), nullptr);
    b->Dispose();  // again: nothing
    // A disposed child leaves its parent.
    auto kept = Named("kept");
    a->AddChild(kept);
    kept->Dispose();
    EXPECT_EQ(a->numChildren(), 0);
    // A parent that goes leaves its children without one.
    auto orphan = Named("orphan");
    {
        auto shortLived = Named("short");
        shortLived->AddChild(orphan);
    }
    EXPECT_EQ(orphan->parent(), nullptr);
}

TEST(InterfaceHolder, WrapsAnObjectWithItsOwnMaterialCopies) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    auto shared = std::make_unique<engine::Material>("Lit/Fish");
    shared->SetFloat("_Alpha", 1);
    auto* fish = engine::GameObject::Create("fish");
    auto* body = fish->AddComponent<engine::MeshRenderer>();
    body->setSharedMaterials({shared.get(), shared.get()});
    auto* fin = engine::GameObject::Create("fin");
    fin->transform()->SetParent(fish->transform(), false);
    fin->AddComponent<engine::MeshRenderer>()->setSharedMaterials({shared.get()});
    fin->SetActive(false);  // hidden parts are copied too

    struct Case {
        bool clone;
        int copies;
    } cases[] = {{false, 0}, {true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clone);
        auto holder = std::make_shared<UI3DHolder>(fish, c.clone);
        EXPECT_EQ(holder->wrapTarget(), fish);
        EXPECT_EQ(holder->clonedMaterialCount(), c.copies);
        EXPECT_EQ(body->sharedMaterials()[0] != shared.get(), c.clone);
        if (c.clone) {
            body->sharedMaterials()[0]->SetFloat("_Alpha", 0.5f);
            EXPECT_FLOAT_EQ(shared->GetFloat("_Alpha"), 1) << "the asset is left alone";
        }
        // Disposing forgets the object; its owner gives it back.
        holder->Dispose();
        EXPECT_EQ(holder->wrapTarget(), nullptr);
        EXPECT_TRUE(fish->alive());
    }
    auto holder = std::make_shared<UI3DHolder>(fish, false);
    engine::Object::DestroyImmediate(fish);
    EXPECT_EQ(holder->wrapTarget(), nullptr);
    EXPECT_EQ(UI3DHolder(nullptr, true).clonedMaterialCount(), 0);
}

TEST(InterfacePanel, ItsRootIsNamedAfterItsObjectAndGoesWithIt) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    auto* obj = engine::GameObject::Create("CommonFishPanel");
    auto* panel = obj->AddComponent<UIPanelComponent>();
    ASSERT_NE(panel->root(), nullptr);
    EXPECT_EQ(panel->root()->name, "CommonFishPanel");
    auto handle = panel->rootHandle();
    auto holder = std::make_shared<UI3DHolder>();
    panel->root()->AddChild(holder);
    engine::Object::DestroyImmediate(obj);
    EXPECT_TRUE(handle->isDisposed());
    EXPECT_TRUE(holder->isDisposed());
    EXPECT_EQ(holder->parent(), nullptr);
}

}  // namespace
