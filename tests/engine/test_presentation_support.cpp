// What presentation components need of the engine: clip states under each wrap mode, renderers'
// own material copies and drawing order, sprite atlases, particle play requests, self-space turns.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprites.h"

namespace {

using engine::WrapMode;

// The mode is taken from the state, then the clip, then the component, with Default passing the
// choice on; if all three are Default the result is Once. In the second case the clip's Loop
// therefore beats the component's Once.
TEST(ClipStates, EachWrapModeEndsOrRunsOn) {
    struct Case {
        const char* what;
        WrapMode state, clip, component;
        float speed;
        WrapMode effective;
        bool playingAfter;  // 1 s clip, 5 frames of 0.25 s
        // Five frames of 0.25 s make 1.25 s. Modes that run on report that time unwrapped, past
        // the clip's 1 s length, whereas Once stops and goes back to 0.
        float time;
    };
    const Case cases[] = {
        {"nothing set: once, and it rewinds at its end", WrapMode::Default, WrapMode::Default,
         WrapMode::Default, 1, WrapMode::Once, false, 0},
        {"the clip's mode", WrapMode::Default, WrapMode::Loop, WrapMode::Once, 1, WrapMode::Loop, true,
         1.25f},
        {"the component's mode", WrapMode::Default, WrapMode::Default, WrapMode::PingPong, 1,
         WrapMode::PingPong, true, 1.25f},
        {"the state's own mode first", WrapMode::ClampForever, WrapMode::Once, WrapMode::Loop, 1,
         WrapMode::ClampForever, true, 1.25f},
        {"once, played backwards, ends at 0", WrapMode::Once, WrapMode::Default, WrapMode::Default, -1,
         WrapMode::Once, false, 0},
    };
    // A step of 0.25 is exact in binary, so the accumulated times carry no rounding error.
    engine::Player player{engine::Player::Options::fixed(0.25)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* anim = engine::GameObject::Create("model")->AddComponent<engine::Animation>();
        anim->wrapMode = c.component;
        auto& s = anim->AddClip("clip", 1, c.state);
        s.clipWrapMode = c.clip;
        s.speed = c.speed;
        EXPECT_EQ(anim->EffectiveWrapMode(s), c.effective);
        anim->Play("clip");
        // Backward play needs time left to run down: from 0.6 it goes to 0.35, then 0.1, and
        // crosses 0 on the third frame, where the clip ends.
        if (c.speed < 0) anim->GetState("clip")->time = 0.6f;
        for (int i = 0; i < 5; ++i) player.tick();
        EXPECT_EQ(anim->IsPlaying("clip"), c.playingAfter);
        EXPECT_FLOAT_EQ(anim->GetState("clip")->time, c.time);
    }
}

// The first call to materials() copies the shared materials and puts the copies into the
// renderer's slots; later calls find them there and return them unchanged. Changes made through
// the renderer thus stay away from the originals.
TEST(Renderers, MaterialsBecomeTheRenderersOwnCopiesOnce) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    auto* go = engine::GameObject::Create("model");
    auto* r = go->AddComponent<engine::SkinnedMeshRenderer>();
    engine::Material a("Shader/A"), b("Shader/B");
    // The null in the middle checks that an empty slot stays empty and keeps its position, so the
    // third copy is still at index 2.
    r->setSharedMaterials({&a, nullptr, &b});
    auto first = r->materials();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_NE(first[0], &a);
    EXPECT_EQ(first[1], nullptr);
    EXPECT_EQ(first[0]->shader, "Shader/A");
    EXPECT_EQ(first[2]->name(), "Shader/B (Instance)");
    EXPECT_EQ(r->materials(), first) << "the same copies every time";
    EXPECT_EQ(r->sharedMaterials(), first) << "the slots now hold the copies";
    // Writes to the copy only; the original must not gain the property.
    first[0]->SetFloat("_X", 2);
    EXPECT_FALSE(a.HasProperty("_X"));

    // A copy of the renderer (its object instantiated) shares the copies; new slots get new ones.
    auto* clone = engine::Object::InstantiateAs(r);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->materials(), first);
    // Removes the renderer that made the copies. The clone still refers to them, so their lifetime
    // cannot be tied to the first renderer alone.
    engine::Object::DestroyImmediate(go);
    ASSERT_NE(clone->material(), nullptr) << "the copies live on with the clone";
    EXPECT_EQ(clone->material()->GetFloat("_X"), 2);
    // Assigning a shared material replaces the earlier copy in the slot, so the next material()
    // call has to make a new copy, this time of b.
    clone->setMaterial(&b);
    EXPECT_NE(clone->material(), &b);
    EXPECT_EQ(clone->material()->shader, "Shader/B");
    EXPECT_EQ(clone->sortingOrder, 0);
}

TEST(Sprites, AtlasesFindTheirSpritesByName) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    auto* atlas = engine::SpriteAtlas::Create("fish");
    // Tracks the atlas without a raw pointer: it tests false once the atlas is destroyed, which is
    // how the end of the test can ask about it.
    engine::Ref<engine::SpriteAtlas> kept(atlas);
    auto* s1 = atlas->AddSprite("swim_00");
    atlas->AddSprite("swim_01");
    EXPECT_EQ(atlas->GetSprite("swim_00"), s1);
    EXPECT_EQ(atlas->GetSprite("swim_02"), nullptr);
    // Adding a name that already exists replaces its sprite: the count stays at 2 and lookups
    // return the new one.
    auto* replaced = atlas->AddSprite("swim_00");
    EXPECT_EQ(atlas->spriteCount(), 2);
    EXPECT_EQ(atlas->GetSprite("swim_00"), replaced);

    auto* r = engine::GameObject::Create("sprite")->AddComponent<engine::SpriteRenderer>();
    r->setSprite(replaced);
    // Setting the sprite already shown is not a change, so the counter stays at 1.
    r->setSprite(replaced);
    EXPECT_EQ(r->spriteChanges(), 1);
    EXPECT_EQ(r->sprite(), replaced);
    engine::Object::Destroy(atlas);
    // Destroy is a request, and a frame has to run before its effect is checked.
    player.tick();
    EXPECT_FALSE(kept) << "a run-time atlas lives until it is destroyed";
    // The renderer was never told to let go of the sprite; it must report null instead of handing
    // out a pointer to a destroyed object.
    EXPECT_EQ(r->sprite(), nullptr) << "its sprites go with it";
}

TEST(Particles, PlayReachesTheChildSystemsWhenAsked) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    auto* root = engine::GameObject::Create("burst");
    auto* ps = root->AddComponent<engine::ParticleSystem>();
    auto* sub = engine::GameObject::Create("sparks");
    // The child system is reached through the transform hierarchy, so the parenting must come
    // before Play.
    sub->transform()->SetParent(root->transform(), false);
    auto* child = sub->AddComponent<engine::ParticleSystem>();
    ps->Play();
    EXPECT_TRUE(ps->isPlaying() && child->isPlaying());
    ps->Play(false);
    // Requests are counted even while the system is already playing. The root got both calls, the
    // child only the first, because the second passed false.
    EXPECT_EQ(ps->playCount(), 2);
    EXPECT_EQ(child->playCount(), 1);
    // Without an argument Stop reaches the child as well, just as Play does.
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying() || child->isPlaying());
}

// The new turn is applied before the existing one: local up goes to -x by the turn about z, and
// the yaw of 90 degrees then carries it onto the world z axis. A turn about the world's z would
// leave up along world x and fail the first check.
TEST(Transforms, RotateTurnsAboutTheObjectsOwnAxes) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    auto* t = engine::GameObject::Create("spinner")->transform();
    t->setLocalEulerAngles({0, 90, 0});
    t->Rotate({0, 0, 90});  // about its own z, which now points along world x
    engine::Vector3 up = t->rotation() * engine::Vector3(0, 1, 0);
    EXPECT_NEAR(up.x, 0, 1e-5);
    EXPECT_NEAR(up.y, 0, 1e-5);
    // The absolute value leaves the direction along z open; only the axis is checked.
    EXPECT_NEAR(std::fabs(up.z), 1, 1e-5);
}

}  // namespace
