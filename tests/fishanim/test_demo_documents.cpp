// The demo's documents, built from their JSON sources the way the build builds them.
#include <gmock/gmock.h>

#include <fmt/format.h>
#include <google/protobuf/stubs/logging.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "FishAnimTestUtil.h"
#include "tools/fishanim/DocumentIO.h"

namespace fishanim_test {
namespace {

using namespace Fishing::FishAnim;
namespace tool = Fishing::FishAnim::Tool;

// Converts the JSON documents found in FISHANIM_DEMO_DIR to their binary form in memory and checks
// that AnimData accepts them, that encoding them again gives the same bytes, and that cut or
// altered bytes raise no exception other than AnimDataError. The tests that damage or describe a
// document use the largest one. Documents are rebuilt for each test that needs them, so no state
// is shared. The remaining tests exercise the tool functions on their own: strict JSON names, file
// names made from ids, and file writing.
struct DemoDocument {
    std::string name;
    std::string bytes;
};

// A file that fails to read or convert is recorded as a test failure but still gets an entry, with
// empty bytes. ASSERT macros cannot be used here because they need a function returning void.
std::vector<DemoDocument> DemoDocuments() {
    std::vector<DemoDocument> out;
    for (const auto& entry : std::filesystem::directory_iterator(FISHANIM_DEMO_DIR)) {
        if (entry.path().extension() != ".json") continue;
        std::string error;
        const auto json = tool::ReadFile(entry.path(), error);
        EXPECT_TRUE(json) << error;
        const auto bytes = tool::DocumentFromJson(json.value_or(""), error);
        EXPECT_TRUE(bytes) << entry.path() << ": " << error;
        out.push_back({entry.path().stem().string() + ".bytes", bytes.value_or("")});
    }
    return out;
}

// The result points into docs, so the vector must outlive it. It must not be empty either, since
// max_element would then return end(); callers assert this first.
const DemoDocument& Largest(const std::vector<DemoDocument>& docs) {
    return *std::max_element(docs.begin(), docs.end(),
                             [](const auto& a, const auto& b) { return a.bytes.size() < b.bytes.size(); });
}

TEST(DemoDocuments, ConvertAndRoundTrip) {
    const auto docs = DemoDocuments();
    // Also keeps an empty directory from passing the loop below without checking anything.
    ASSERT_GE(docs.size(), 2u);
    for (const auto& doc : docs) {
        AnimData data;
        ASSERT_NO_THROW(data.LoadFromBytes(doc.bytes, doc.name)) << doc.name;
        EXPECT_FALSE(data.projectName.empty()) << doc.name;
        EXPECT_GE(data.stages.size(), 3u) << doc.name;
        EXPECT_FALSE(data.roots.empty()) << doc.name;
        EXPECT_EQ(data.stagesDic.size(), data.stages.size()) << doc.name << ": stage names are unique";

        pb::Anim anim;
        ASSERT_TRUE(anim.ParseFromString(doc.bytes));
        EXPECT_EQ(pb::Serialize(anim), doc.bytes) << doc.name;
        EXPECT_EQ(pb::CalculateSize(anim), doc.bytes.size()) << doc.name;
    }
}

TEST(DemoDocuments, EveryTruncationFailsCleanly) {
    const auto docs = DemoDocuments();
    ASSERT_FALSE(docs.empty());
    const auto& doc = Largest(docs);
    // Covers lengths 0 to size - 1. A cut between two top-level fields is still well-formed
    // protobuf, so the loader has to notice missing content as well as parse errors.
    for (std::size_t n = 0; n < doc.bytes.size(); ++n) {
        AnimData data;
        try {
            data.LoadFromBytes(std::string_view(doc.bytes).substr(0, n), doc.name);
            ADD_FAILURE() << "a prefix of " << n << " bytes converted";
        } catch (const AnimDataError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(doc.name));
        }
    }
}

TEST(DemoDocuments, CorruptedBytesNeverCrash) {
    const auto docs = DemoDocuments();
    ASSERT_FALSE(docs.empty());
    const auto& doc = Largest(docs);
    // A fixed seed makes a failing round repeatable.
    std::mt19937 rng(20240611);
    // Needs a non-empty document, because size() - 1 would wrap around at zero.
    std::uniform_int_distribution<std::size_t> pos(0, doc.bytes.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    // Texts broken into invalid UTF-8 make the library log each refusal.
    google::protobuf::LogSilencer quiet;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = doc.bytes;
        // Overwrites one to four bytes: round 0 changes one, round 3 four, round 4 one again. A
        // draw may repeat a position or the old value, so a successful load is also accepted.
        for (int k = 0; k < 1 + round % 4; ++k) bytes[pos(rng)] = static_cast<char>(byte(rng));
        AnimData data;
        try {
            data.LoadFromBytes(bytes, doc.name);
        } catch (const AnimDataError&) {
            // A clear refusal is fine; anything else escapes and fails the test.
        }
    }
}

TEST(DemoDocuments, DescribeListsTheConvertedModel) {
    const auto docs = DemoDocuments();
    ASSERT_FALSE(docs.empty());
    const auto& doc = Largest(docs);
    AnimData data;
    data.LoadFromBytes(doc.bytes, doc.name);
    const std::string text = tool::Describe(data);
    EXPECT_THAT(text, ::testing::HasSubstr(fmt::format("stages ({}):", data.stages.size())));
    EXPECT_THAT(text, ::testing::HasSubstr(fmt::format("node graph ({} roots):", data.roots.size())));
    // This and the next text tie the test to the content of the largest demo document, which must
    // contain a random selector and a select node.
    EXPECT_THAT(text, ::testing::HasSubstr("selector random"));
    EXPECT_THAT(text, ::testing::HasSubstr("select node: children listed by"));
}

TEST(DocumentTool, JsonWithUnknownNamesIsRefused) {
    std::string error;
    EXPECT_FALSE(tool::DocumentFromJson(R"({"stages":[{"nmae":"typo"}]})", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(tool::DocumentFromJson(R"({"stages":[{"name":"ok"}]})", error));
}

TEST(DocumentTool, FileNamesOnlyFromPlainIds) {
    EXPECT_EQ(tool::DocumentFileName("1001"), "QK_1001.bytes");
    EXPECT_EQ(tool::DocumentFileName("boss_A-2"), "QK_boss_A-2.bytes");
    // Dots, separators and spaces are refused, so an id cannot lead to another directory.
    for (const char* id : {"", "../1001", "a/b", "1001.bytes", "..", "a\\b", "id with space"}) {
        EXPECT_FALSE(tool::DocumentFileName(id)) << id;
    }
}

TEST(DocumentTool, WritesAtomicallyAndReadsBack) {
    const auto dir = std::filesystem::temp_directory_path() / "fishanim_tool_test";
    // Clears what an interrupted run may have left behind, so the first write also has to create
    // the directories.
    std::filesystem::remove_all(dir);
    const auto file = dir / "sub" / "QK_1.bytes";
    std::string error;
    // The explicit length keeps the zero byte, which would otherwise end the string.
    ASSERT_TRUE(tool::WriteFileAtomically(file, std::string("\x0a\x00", 2), error)) << error;
    ASSERT_TRUE(tool::WriteFileAtomically(file, "second", error)) << error;
    EXPECT_EQ(tool::ReadFile(file, error), "second");
    EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "QK_1.bytes.tmp"));
    EXPECT_FALSE(tool::ReadFile(dir / "missing", error));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace fishanim_test
