// Samples cross to the send loop packed: every kind of value comes back as it went in, member order
// kept, and a buffer that is not one packed value is refused without reading past it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "diagnostics/monitor/PackedJson.h"

namespace {

using nlohmann::ordered_json;
using ROZazuvi::MaxPackedJsonDepth;
using ROZazuvi::PackJson;
using ROZazuvi::UnpackJson;

ordered_json nested(int depth) {
    ordered_json v = 1;
    for (int i = 0; i < depth; ++i) v = ordered_json::array({std::move(v)});
    return v;
}

TEST(PackedJson, EveryKindComesBackWithItsTypeAndOrder) {
    ordered_json mixed = ordered_json::object();
    mixed["zeta"] = 1.5;  // out of key order: the order must survive
    mixed["alpha"] = -3;
    mixed["big"] = std::numeric_limits<uint64_t>::max();
    mixed["flag"] = true;
    mixed["off"] = false;
    mixed["none"] = nullptr;
    mixed["text"] = "fishing";
    mixed["list"] = ordered_json::array({"timeline-a", "timeline-b"});
    mixed["empty"] = ordered_json::object();
    mixed["bad utf8"] = std::string("a\xff\xfe", 3);
    mixed[std::string("zero\0key", 8)] = "nul inside";
    mixed["bytes"] = ordered_json::binary({1, 2, 3}, 42);
    mixed["plain bytes"] = ordered_json::binary({});
    const ordered_json cases[] = {
        mixed,
        ordered_json::object(),
        ordered_json::array(),
        0.1,
        -0.0,
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<int64_t>::min(),
        "",
        std::string(100000, 'x'),
        nested(MaxPackedJsonDepth),
    };
    for (const ordered_json& value : cases) {
        SCOPED_TRACE(value.dump(-1, ' ', false, ordered_json::error_handler_t::replace).substr(0, 80));
        std::vector<uint8_t> packed;
        ASSERT_TRUE(PackJson(value, packed));
        ordered_json back;
        ASSERT_TRUE(UnpackJson(packed, back));
        EXPECT_EQ(back.type(), value.type());
        // The text the send loop writes is the same (NaN compares unequal to itself).
        EXPECT_EQ(back.dump(-1, ' ', false, ordered_json::error_handler_t::replace),
                  value.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
        if (!value.is_number_float()) {
            EXPECT_EQ(back, value);
        } else if (!std::isnan(value.get<double>())) {
            EXPECT_EQ(std::signbit(back.get<double>()), std::signbit(value.get<double>()));
        }
    }
}

// The send loop unpacks every sample into the last one's document: whatever the keys do from one
// sample to the next, the document ends up equal to the sample, members in its order.
TEST(PackedJson, UnpackingInPlaceFollowsEveryChangeOfKeys) {
    const ordered_json sequence[] = {
        {{"fps", 60.5}, {"scene", "fishing"}, {"ids", {"a", "b"}}},
        {{"fps", 59.0}, {"scene", "lobby"}, {"ids", {"c"}}},         // same keys, new values
        {{"fps", 58.0}, {"frames", 600}, {"ids", {"c"}}},            // a key changed in the middle
        {{"fps", 57.0}},                                             // fewer keys
        {{"fps", 56.0}, {"frames", 601}, {"more", {{"inner", 1}}}},  // more, one an object
        {{"fps", 55.0}, {"frames", 602}, {"more", {{"other", 2}}}},  // the inner object's key changed
        {{"ids", nullptr}, {"fps", 54.0}},                           // the first key changed
        ordered_json::object(),
        {{"fps", 53.0}},
    };
    ordered_json document = ordered_json::object();
    for (const ordered_json& value : sequence) {
        SCOPED_TRACE(value.dump());
        std::vector<uint8_t> packed;
        ASSERT_TRUE(PackJson(value, packed));
        ASSERT_TRUE(ROZazuvi::UnpackJsonInPlace(packed, document));
        EXPECT_EQ(document.dump(), value.dump());
    }
    // Into a document of another kind.
    ordered_json other = "text";
    std::vector<uint8_t> packed;
    ASSERT_TRUE(PackJson(sequence[0], packed));
    ASSERT_TRUE(ROZazuvi::UnpackJsonInPlace(packed, other));
    EXPECT_EQ(other, sequence[0]);
}

TEST(PackedJson, ReusedRoomHoldsOnlyTheNewValue) {
    std::vector<uint8_t> packed;
    ordered_json large = ordered_json::object();
    for (int i = 0; i < 200; ++i) large["metric" + std::to_string(i)] = i * 0.5;
    ASSERT_TRUE(PackJson(large, packed));
    const ordered_json small = {{"fps", 60.5}};
    ASSERT_TRUE(PackJson(small, packed));
    ordered_json back;
    ASSERT_TRUE(UnpackJson(packed, back));
    EXPECT_EQ(back, small);
}

TEST(PackedJson, TooDeepIsRefusedOnBothSides) {
    std::vector<uint8_t> packed{9, 9};
    EXPECT_FALSE(PackJson(nested(MaxPackedJsonDepth + 1), packed));
    EXPECT_TRUE(packed.empty());
    // A hand-made buffer nesting one array too deep: kind 2 (array) with a count of one, repeated.
    std::vector<uint8_t> deep;
    for (int i = 0; i <= MaxPackedJsonDepth; ++i) deep.insert(deep.end(), {2, 1, 0, 0, 0});
    deep.push_back(0);  // null at the bottom
    ordered_json back = "untouched";
    EXPECT_FALSE(UnpackJson(deep, back));
    EXPECT_EQ(back, "untouched");
}

TEST(PackedJson, MalformedBuffersAreRefused) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(PackJson(ordered_json{{"fps", 60.5}, {"scene", "fishing"}, {"ids", {"a"}}}, good));
    std::vector<std::vector<uint8_t>> cases;
    cases.push_back({});                                 // nothing
    cases.push_back({200});                              // unknown kind
    cases.push_back({4, 2});                             // a boolean that is not 0 or 1
    cases.push_back({2, 0xff, 0xff, 0xff, 0xff});        // an array count far beyond the bytes
    cases.push_back({1, 0xff, 0xff, 0xff, 0x7f});        // an object count far beyond the bytes
    cases.push_back({3, 10, 0, 0, 0, 'a'});              // a string longer than its bytes
    cases.push_back({7, 1, 2});                          // a float cut short
    for (std::size_t cut = 1; cut < good.size(); ++cut)  // every truncation of a good buffer
        cases.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    auto trailing = good;
    trailing.push_back(0);
    cases.push_back(trailing);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        ordered_json back;
        EXPECT_FALSE(UnpackJson(cases[i], back));
    }
}

}  // namespace
