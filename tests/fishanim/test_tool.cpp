// The fishanim tool as its users run it.
#include <gmock/gmock.h>

#include <string>

#include "FishAnimTestUtil.h"
#include "tests/support/Run.h"
#include "tests/support/Scratch.h"

namespace fishanim_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

fishtest::ProgramRun fishanim(const std::string& args) {
    return fishtest::runProgram(std::string(FISHANIM_TOOL) + " " + args);
}

TEST(FishAnimTool, DocumentWithTextThatIsNotUtf8FailsSayingSo) {
    fishtest::ScratchDir dir("fishanim-tool");
    fishtest::writeFile(dir.path / "bad.bytes", Bytes("1A 03 0A 01 FF"));
    const auto run = fishanim("show " + dir.str("bad.bytes"));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_THAT(run.output,
                HasSubstr("fishanim: bad.bytes: not a valid fish-animation document: String field "
                          "'RAZoro.FishAnim.Protobuf.Asset.name' contains invalid UTF-8 data"));
    EXPECT_THAT(run.output, Not(HasSubstr("libprotobuf"))) << "the library wrote a line of its own";
}

}  // namespace
}  // namespace fishanim_test
