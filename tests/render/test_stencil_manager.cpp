// Stencil bits for area effects: four bits handed out in order, shared per effect type, given back
// behind the still free ones; the two failures leave the caller's value alone.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Shader.h"
#include "render/postprocessing/StencilManager.h"

namespace QKPostProcessing {
namespace {

// Only one effect type exists; the others stand for types a game would add.
StencilEffectType type(int n) {
    return static_cast<StencilEffectType>(n);
}

class StencilBits : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    StencilManager stencils;
    std::vector<std::string> errors;
    // The handler captures this and writes to errors, so it is declared after that vector and
    // removed in the destructor body, before the members are destroyed.
    int handler =
        engine::Debug::addMessageHandler([this](std::string_view text, std::string_view, engine::LogType t) {
            if (t == engine::LogType::Error) errors.emplace_back(text);
        });
    // Init fills the queue of free bits and must run before the first bit is asked for.
    StencilBits() { stencils.Init(); }
    ~StencilBits() override { engine::Debug::removeMessageHandler(handler); }
};

TEST_F(StencilBits, TypesShareABitAndFreedBitsQueueBehindTheFreeOnes) {
    // The value a2 starts with an unrelated bit set. Adding gives 0x1 | 0x10 = 0x11 and removing
    // gives 0x1 again, so the caller's other bits must survive both.
    uint32_t a1 = 0, a2 = 0x1, b = 0;
    stencils.AddEffectLauncher(a1, type(0));
    EXPECT_EQ(a1, 0x10u);
    // The bit is also published as a global shader value, as a plain number: 0x10 is 16.
    EXPECT_EQ(engine::ScriptableRenderContext::current().globalFloat(
                  engine::Shader::PropertyToID("_AreaPostEffectRef_Saturate")),
              16.0f);
    stencils.AddEffectLauncher(b, type(1));
    EXPECT_EQ(b, 0x20u);
    stencils.AddEffectLauncher(a2, type(0));
    EXPECT_EQ(a2, 0x11u) << "the same bit for a second user";
    EXPECT_EQ(stencils.StencilUsageDict().at(type(0)).count, 2);

    stencils.RemoveEffectLauncher(a1, type(0));
    EXPECT_EQ(a1, 0u);
    // Two of the four bits are out. The first user leaving only lowers the count of type 0, and
    // its bit returns to the queue when the second user leaves.
    EXPECT_EQ(stencils.UnusedMaskQueue().Count(), 2) << "the bit stays reserved for the other user";
    stencils.RemoveEffectLauncher(a2, type(0));
    EXPECT_EQ(a2, 0x1u);
    EXPECT_EQ(stencils.StencilUsageDict().count(type(0)), 0u);

    uint32_t c = 0;
    stencils.AddEffectLauncher(c, type(2));
    // At this point the queue held 0x40, 0x80 and then the returned 0x10, and bits are taken from
    // the front.
    EXPECT_EQ(c, 0x40u) << "a freed bit comes after the bits still free";
    EXPECT_TRUE(errors.empty());
}

TEST_F(StencilBits, FailuresLogAndLeaveTheValueAlone) {
    struct Case {
        const char* what;
        bool add;
        uint32_t before;
        const char* error;
    };
    // Uses up all four bits, 0x10 to 0x80, so the next new type finds the queue empty.
    for (int t = 0; t < 4; ++t) {
        uint32_t v = 0;
        stencils.AddEffectLauncher(v, type(t));
    }
    // The removal starts with 0x10 set although type 5 holds no bit. That bit belongs to type 0,
    // so it must stay in the value.
    const Case cases[] = {
        {"a fifth type", true, 0x3, "当前帧Effect stencil mask已用完"},
        {"a removal of a type holding no bit", false, 0x10, "没有找到后处理"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        uint32_t v = c.before;
        if (c.add)
            stencils.AddEffectLauncher(v, type(4));
        else
            stencils.RemoveEffectLauncher(v, type(5));
        EXPECT_EQ(v, c.before);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
    // Clearing, not toggling: a value without the bit never gains it.
    uint32_t without = 0x1;
    uint32_t with = 0;
    stencils.AddEffectLauncher(with, type(0));
    // Type 0 holds 0x10, which this value lacks. Clearing gives 0x1 & ~0x10 = 0x1, while a toggle
    // would have turned it into 0x11.
    stencils.RemoveEffectLauncher(without, type(0));
    EXPECT_EQ(without, 0x1u);
    // Init starts afresh.
    stencils.Init();
    // Four types still held bits when Init ran. It drops those records and refills the queue, so
    // the next type gets 0x10 again, even type 3, which held the last bit before.
    EXPECT_EQ(stencils.UnusedMaskQueue().Count(), 4);
    EXPECT_TRUE(stencils.StencilUsageDict().empty());
    errors.clear();
    uint32_t again = 0;
    stencils.AddEffectLauncher(again, type(3));
    EXPECT_EQ(again, 0x10u);
}

TEST(StencilNames, TheErrorNamesTheType) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    std::string error;
    const int h = engine::Debug::addMessageHandler(
        [&](std::string_view text, std::string_view, engine::LogType) { error = std::string(text); });
    StencilManager s;
    s.Init();
    uint32_t v = 0;
    // Nothing was added, so the removal fails and the message has to contain the enumerator's
    // name, not its number.
    s.RemoveEffectLauncher(v, StencilEffectType::example_saturate);
    // The handler refers to the local string, so it is removed before that string goes out of
    // scope.
    engine::Debug::removeMessageHandler(h);
    EXPECT_EQ(error, "没有找到后处理example_saturate正在渲染的记录");
}

}  // namespace
}  // namespace QKPostProcessing
