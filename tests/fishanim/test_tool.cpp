// The fishanim tool as its users run it.
#include <gmock/gmock.h>

#include <string>

#include "FishAnimTestUtil.h"
#include "tests/support/Run.h"
#include "tests/support/Scratch.h"
#include "tools/fishanim/DocumentIO.h"

namespace fishanim_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The argument text goes after the tool path and one space exactly as given, with no quoting added
// here, so whatever a test passes has to be fit for a command line already.
fishtest::ProgramRun fishanim(const std::string& args) {
    return fishtest::runProgram(std::string(FISHANIM_TOOL) + " " + args);
}

TEST(FishAnimTool, DocumentWithTextThatIsNotUtf8FailsSayingSo) {
    fishtest::ScratchDir dir("fishanim-tool");
    // The framing is sound, so only the text check can fail: 1A 03 opens field 3 with three bytes,
    // and inside it 0A 01 FF is field 1 holding the single byte FF, which can't occur in UTF-8.
    fishtest::writeFile(dir.path / "bad.bytes", Bytes("1A 03 0A 01 FF"));
    const auto run = fishanim("show " + dir.str("bad.bytes"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.output,
                HasSubstr("fishanim: bad.bytes: not a valid fish-animation document: String field "
                          "'RAZoro.FishAnim.Protobuf.Asset.name' contains invalid UTF-8 data"));
    EXPECT_THAT(run.output, Not(HasSubstr("libprotobuf"))) << "the library wrote a line of its own";
}

// A vector data entry with the given members beside its value, in a document of its own.
std::string VectorDocument(const std::string& members) {
    // The members land right after the comma that ends the value, so they must not be empty, or
    // the object would end in a stray comma. Passing "has_source":true gives
    // {"value":{"x":1},"has_source":true}.
    return R"({"datas":[{"name":"v","type":7,"valueVec3":{"value":{"x":1},)" + members +
           R"(}}],"setting":{"projectName":"P"}})";
}

TEST(FishAnimTool, BuildAcceptsTheFormatsSpellingOfHasSource) {
    fishtest::ScratchDir dir("fishanim-tool");
    fishtest::writeFile(dir.path / "QK_1.json", VectorDocument(R"("has_source":true)"));
    const auto run = fishanim("build " + dir.str("QK_1.json") + " " + dir.str("QK_1.bytes"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The written file is read back and parsed, so the test covers what reached the disk and not
    // just the exit code.
    const auto anim = Parse<pb::Anim>(fishtest::readFile(dir.path / "QK_1.bytes"));
    ASSERT_EQ(anim.datas_size(), 1);
    EXPECT_TRUE(anim.datas(0).value_vec3().has_source_());
}

TEST(DocumentFromJson, FieldsGoByTheSchemaTheJsonOrTheFormatsName) {
    struct Case {
        std::string members;
        // Read only for accepted rows; refused rows fill it with false.
        bool hasSource;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {R"("has_source":true)", true, nullptr},
        {R"("hasSource":true)", true, nullptr},
        {R"("has_source_":true)", true, nullptr},
        {R"("has_source":false)", false, nullptr},
        {R"("has_source":true,"source":{"asset":"a"})", true, nullptr},
        {R"("has_source":true,"hasSource":false)", false,
         R"("has_source" and "hasSource" both give RAZoro.FishAnim.Protobuf.DataVector3.has_source_)"},
        {R"("has_source":true,"has_source_":true)", false, "both give"},
        {R"("has_sourc":true)", false, "has_sourc"},
        {R"("has_source":1.5)", false, "has_source_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        std::string error;
        const auto bytes = Fishing::FishAnim::Tool::DocumentFromJson(VectorDocument(c.members), error);
        if (c.error) {
            EXPECT_FALSE(bytes);
            EXPECT_THAT(error, HasSubstr(c.error));
            // A refused document has no bytes to parse, so the row ends here.
            continue;
        }
        ASSERT_TRUE(bytes) << error;
        const auto anim = Parse<pb::Anim>(*bytes);
        EXPECT_EQ(anim.datas(0).value_vec3().has_source_(), c.hasSource);
    }
    // Inside lists, at any depth; the rest of the document is untouched.
    std::string error;
    // Only the second entry gives has_source, so a change that spills over to its neighbour shows
    // in the first. The numbers and the accented text catch a rewrite that loses precision or
    // bytes: 2147483647, for one, would become 2147483648 if it passed through a float.
    const auto two = Fishing::FishAnim::Tool::DocumentFromJson(
        R"({"datas":[{"name":"a","type":7,"valueVec3":{"value":{"x":0.1}}},
                     {"name":"b","type":7,"valueVec3":{"value":{"y":-2.5e-3},"has_source":true}}],
            "setting":{"projectName":"Reef é","version":2147483647}})",
        error);
    ASSERT_TRUE(two) << error;
    const auto anim = Parse<pb::Anim>(*two);
    EXPECT_FALSE(anim.datas(0).value_vec3().has_source_());
    EXPECT_EQ(anim.datas(0).value_vec3().value().x(), 0.1f);
    EXPECT_TRUE(anim.datas(1).value_vec3().has_source_());
    EXPECT_EQ(anim.datas(1).value_vec3().value().y(), -2.5e-3f);
    EXPECT_EQ(anim.setting().projectname(), "Reef \xC3\xA9");
    EXPECT_EQ(anim.setting().version(), 2147483647);

    // Node graphs nest without end: a deep one is refused by the parser, not by the stack.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += R"({"nodes":[)";
    // Each round closes one list and then its object, the reverse of how they were opened. The
    // text is therefore balanced, and its depth, not a missing bracket, is what gets it refused.
    for (int i = 0; i < 100000; ++i) deep += "]}";
    EXPECT_FALSE(Fishing::FishAnim::Tool::DocumentFromJson(deep, error));
}

}  // namespace
}  // namespace fishanim_test
