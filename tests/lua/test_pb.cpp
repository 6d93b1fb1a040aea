// The `pb` module against protobuf's own reading and writing of the same schema.
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "LuaTestSupport.h"
#include "engine/core/Log.h"

using namespace engine::lua;
namespace gp = google::protobuf;

namespace {

// A path that cannot be opened gives an empty string rather than an error, which is why SetUp
// checks the result. Binary mode keeps the descriptor bytes as they are on disk.
std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Loads one descriptor set twice, into Lua's `pb` module and into a protobuf pool, so that either
// side can check the other against the same schema. The C++ side has no generated classes: its
// messages are built from the pool at run time.
class LuaPbTest : public luatest::LuaFixture {
protected:
    void SetUp() override {
        descriptors = readFile(FISH_LUA_TEST_DESC);
        ASSERT_FALSE(descriptors.empty());
        ASSERT_TRUE(lua.Invoke<bool>("pb.load", descriptors));
        gp::FileDescriptorSet set;
        ASSERT_TRUE(set.ParseFromString(descriptors));
        // BuildFile returns null when an import is not in the pool yet, so this loop needs the set
        // to list imported files before the files that import them.
        for (const auto& file : set.file()) ASSERT_NE(pool.BuildFile(file), nullptr);
    }
    // Builds the reference message from text format. The type must be a full name present in the
    // pool, because the lookup result goes straight to the factory.
    std::unique_ptr<gp::Message> message(const std::string& type, const std::string& text) {
        std::unique_ptr<gp::Message> m(factory.GetPrototype(pool.FindMessageTypeByName(type))->New());
        EXPECT_TRUE(gp::TextFormat::ParseFromString(text, m.get())) << text;
        return m;
    }
    // Reads bytes with protobuf's own parser. A parse failure is recorded but does not stop the
    // test, so the caller still gets a message to print.
    std::unique_ptr<gp::Message> parsed(const std::string& type, const std::string& bytes) {
        std::unique_ptr<gp::Message> m(factory.GetPrototype(pool.FindMessageTypeByName(type))->New());
        EXPECT_TRUE(m->ParseFromString(bytes));
        return m;
    }

    std::string descriptors;
    // The factory keeps a pointer to this pool, so the pool is declared first and destroyed last.
    // Messages made by the factory must not outlive either of them.
    gp::DescriptorPool pool;
    gp::DynamicMessageFactory factory{&pool};
};

// Picks values at the edges: `uid` is one above the smallest int64, `big` is the largest uint64,
// `blob` holds a zero byte, and `level` is set explicitly to its zero value, which has to stay
// distinct from unset.
constexpr const char* kFishText = R"pb(
    id: 7
    name: "gold"
    kind: KIND_BOSS
    born { x: 1.5 y: -2 }
    path { x: 1 y: 2 }
    path { x: 3 y: 4 }
    scores: 10
    scores: 20
    scores: 30
    uid: -9223372036854775807
    big: 18446744073709551615
    speed: 0.25
    alive: true
    blob: "\000\001\002"
    item: "pearl"
    tags { key: "a" value: 1 }
    tags { key: "b" value: 2 }
    level: 0
)pb";

TEST_F(LuaPbTest, EncodeWritesWhatProtobufReads) {
    // The same fish as a Lua table. Lua integers are signed 64-bit, so -1 stands for
    // 18446744073709551615 in the unsigned field `big`, and an enum may be given by its value
    // name. A key that the schema lacks must be skipped without an error.
    lua.DoString(R"lua(
        fish = {
            id = 7, name = "gold", kind = "KIND_BOSS", born = { x = 1.5, y = -2 },
            path = { { x = 1, y = 2 }, { x = 3, y = 4 } }, scores = { 10, 20, 30 },
            uid = math.mininteger + 1, big = -1, speed = 0.25, alive = true, blob = "\0\1\2",
            item = "pearl", tags = { a = 1, b = 2 }, level = 0,
            scriptOnly = "kept out of the message",
        }
    )lua");
    auto expected = message("fishtest.Fish", kFishText);
    auto got =
        parsed("fishtest.Fish", lua.Invoke<std::string>("pb.encode", "fishtest.Fish", lua.GetTable("fish")));
    // Compares messages, not bytes: the order in which map entries are written is not fixed, so
    // two correct encodings can differ byte by byte.
    EXPECT_TRUE(gp::util::MessageDifferencer::Equals(*expected, *got)) << got->DebugString();
}

TEST_F(LuaPbTest, DecodeReadsWhatProtobufWrote) {
    std::string bytes = message("fishtest.Fish", kFishText)->SerializeAsString();
    // Decoding turns enums into numbers (2 here, although encoding took a name) and floats into
    // Lua floats, hence "-2.0" and "3.0". The largest uint64 comes back as -1. `coins` is nil
    // because `item` is the member of the oneof that is set, while `level` reads 0 because it was
    // written explicitly.
    EXPECT_EQ(eval(R"lua((function(f)
                  return f.id, f.name, f.kind, f.born.x, f.born.y, #f.path, f.path[2].x, table.concat(f.scores, " "),
                         f.uid == math.mininteger + 1, f.big, f.speed, f.alive, #f.blob, f.item, f.coins,
                         f.tags.a + f.tags.b, f.level
              end)(pb.decode("fishtest.Fish", c)))lua",
                   bytes),
              "7,gold,2,1.5,-2.0,2,3.0,10 20 30,true,-1,0.25,true,3,pearl,nil,3,0");

    // Unset: plain scalars read as their defaults, repeated fields and maps as empty tables, fields with
    // presence (messages, oneof members, optional) stay absent.
    EXPECT_EQ(eval(R"lua((function(f)
                  return f.id, f.name, f.alive, #f.path, next(f.tags), f.born, f.coins, f.item, f.level
              end)(pb.decode("fishtest.Fish", "")))lua"),
              "0,,false,0,nil,nil,nil,nil,nil");
}

TEST_F(LuaPbTest, RoundTripKeepsNestedRepeatedAndOneofFields) {
    // `given` walks just the keys of the source table, since decoding adds defaults; `same`
    // compares both ways, so an extra key on either side fails. `again` encodes the decoded table
    // with those defaults in it: if writing them gave an unset field presence, the second decode
    // would hold more keys than the first. The fish with `coins = 0` checks that a zero still
    // selects its oneof member.
    lua.DoString(R"lua(
        local function same(a, b)
            if type(a) ~= "table" or type(b) ~= "table" then return a == b end
            for k, v in pairs(a) do if not same(v, b[k]) then return false end end
            for k in pairs(b) do if a[k] == nil then return false end end
            return true
        end
        school = {
            leader = { id = 1, name = "lead", coins = 50, path = { { x = 0.5, y = 0 } }, tags = { boss = 9 },
                       uid = 1 << 62, scores = {}, level = -3 },
            fish = { { id = 2, item = "shell", born = { x = 0, y = 0 } }, { id = 3, coins = 0 } },
        }
        back = pb.decode("fishtest.School", pb.encode("fishtest.School", school))
        -- Decoding adds the defaults of plain scalars: compare what was given.
        local function given(src, got)
            for k, v in pairs(src) do
                if type(v) == "table" then
                    if not given(v, got[k]) then return false end
                elseif got[k] ~= v then
                    return false
                end
            end
            return true
        end
        roundTrip = given(school, back) and back.fish[1].coins == nil and back.fish[2].item == nil
                    and back.fish[2].coins == 0 and back.leader.item == nil and back.fish[2].born == nil
        again = same(back, pb.decode("fishtest.School", pb.encode("fishtest.School", back)))
    )lua");
    EXPECT_EQ(eval("roundTrip, again"), "true,true");
}

TEST_F(LuaPbTest, BadInputRaisesClearErrors) {
    // `expected` is a fragment that must occur somewhere in the raised error, so a case can pin
    // the whole text or just its cause.
    struct Case {
        const char* code;
        const char* expected;
    };
    // The doubled backslashes leave decimal escapes for Lua to read. Byte 8 is the tag of field 1
    // as a varint, with no value after it; 18 is field 2 as length-delimited, here announcing 5
    // bytes with 2 present. Field number 0 is invalid, and a varint has at most 10 bytes. 2^40 is
    // a whole number but too large for a 32-bit field. The table that contains itself has to end
    // at a depth limit instead of recursing on.
    const Case cases[] = {
        {"pb.decode('fishtest.Nope', '')", "pb.decode: unknown message type 'fishtest.Nope'"},
        {"pb.encode('Fish', {})", "pb.encode: unknown message type 'Fish'"},
        {"pb.decode('fishtest.Fish', '\\8')", "pb.decode: malformed bytes for 'fishtest.Fish'"},
        {"pb.decode('fishtest.Fish', '\\18\\5ab')", "malformed bytes"},
        {"pb.decode('fishtest.Fish', '\\0')", "malformed bytes"},
        {"pb.decode('fishtest.Fish', string.rep('\\255', 11))", "malformed bytes"},
        {"pb.encode('fishtest.Fish', { id = 'x' })",
         "field 'id' of 'fishtest.Fish': integer expected, got string"},
        {"pb.encode('fishtest.Fish', { id = 2^40 })", "field 'id' of 'fishtest.Fish': integer out of range"},
        {"pb.encode('fishtest.Fish', { born = 5 })",
         "field 'born' of 'fishtest.Fish': table expected, got number"},
        {"pb.encode('fishtest.Fish', { scores = { 1, 'a' } })",
         "field 'scores' of 'fishtest.Fish': integer expected"},
        {"pb.encode('fishtest.Fish', { kind = 'KIND_NOPE' })",
         "no value 'KIND_NOPE' in fishtest.common.Kind"},
        {"pb.encode('fishtest.Fish', { alive = 1 })", "field 'alive' of 'fishtest.Fish': boolean expected"},
        {"pb.encode('fishtest.Fish', { coins = 1, item = 'x' })", "of the same oneof 'reward' is set too"},
        {"local t = {} t.next = t pb.encode('fishtest.Node', t)", "tables nested too deep"},
        // Text fields hold UTF-8: the cause comes with the error, not as a line of the library's own.
        {"pb.decode('fishtest.Fish', '\\18\\1\\255')",
         "pb.decode: malformed bytes for 'fishtest.Fish': String field 'fishtest.Fish.name' contains invalid "
         "UTF-8 data when parsing"},
        {"pb.encode('fishtest.Fish', { name = 'gold\\255' })",
         "pb.encode: cannot serialise 'fishtest.Fish': String field 'fishtest.Fish.name' contains invalid "
         "UTF-8 data when serializing"},
    };
    // Capturing starts before the first case, so the final count covers the whole loop: protobuf's
    // own complaints must reach the script as errors and leave no error line in the log.
    engine::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::string err = errorOf(c.code);
        EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    }
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "protobuf"), 0u);
}

TEST_F(LuaPbTest, LoadTakesFilesInAnyOrderAndRefusesBrokenSets) {
    gp::FileDescriptorSet set;
    ASSERT_TRUE(set.ParseFromString(descriptors));
    ASSERT_EQ(set.file_size(), 2);
    gp::FileDescriptorSet reversed;
    // Puts the importing file ahead of the one it imports, an order that a plain loop over
    // BuildFile could not load.
    for (int i = set.file_size() - 1; i >= 0; --i) *reversed.add_file() = set.file(i);
    gp::FileDescriptorSet withoutImport;
    *withoutImport.add_file() = set.file(1);

    // The fixture's state loaded both files in SetUp. A state of its own makes sure that the
    // import is really absent when the incomplete set is tried.
    LuaState fresh;
    fresh.OpenLibs();
    // Folds both results into one string, so success reads "true nil" and a refusal reads "false"
    // followed by its reason.
    fresh.DoString(
        "function load(bytes) local ok, err = pb.load(bytes) return tostring(ok) .. ' ' .. tostring(err) "
        "end");
    EXPECT_EQ(fresh.Invoke<std::string>("load", std::string("garbage")),
              "false pb.load: malformed FileDescriptorSet");
    std::string missing = fresh.Invoke<std::string>("load", withoutImport.SerializeAsString());
    // `rfind` with position 0 matches at the start of the string and nowhere else, which makes
    // this a prefix test.
    EXPECT_EQ(missing.rfind("false pb.load: pb_test.proto", 0), 0u) << missing;
    EXPECT_NE(missing.find("pb_common.proto"), std::string::npos) << missing;
    // Runs in the state that has just refused two sets, so a failed load must leave nothing behind
    // that blocks a later good one.
    EXPECT_EQ(fresh.Invoke<std::string>("load", reversed.SerializeAsString()), "true nil");
    // Loading the same files again changes nothing.
    EXPECT_EQ(fresh.Invoke<std::string>("load", descriptors), "true nil");
    fresh.DoString("n = pb.decode('fishtest.Fish', pb.encode('fishtest.Fish', { id = 5, kind = 1 }))");
    fresh.DoString("function id() return n.id * 10 + n.kind end");
    // 5 * 10 + 1: both the id and the enum given as a number came through the newly loaded schema.
    EXPECT_EQ(fresh.Invoke<int>("id"), 51);
}

}  // namespace
