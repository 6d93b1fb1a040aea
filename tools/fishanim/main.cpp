// fishanim: builds fish-animation documents from their JSON source and shows what a document
// holds, both as messages and as the model the client converts it into.
//
//   fishanim build SOURCE.json OUT.bytes
//   fishanim show FILE.bytes
//   fishanim show --dir DIR --id ID        (reads DIR/QK_<ID>.bytes)
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/proto/ProtobufLog.h"
#include "tools/fishanim/DocumentIO.h"

namespace {

namespace pb = RAZoro::FishAnim::Protobuf;
namespace tool = Fishing::FishAnim::Tool;

// Exit code 2 marks a wrong call, apart from the 1 that Fail gives for work that went wrong, so
// scripts can tell them apart.
int Usage() {
    std::fputs(
        "usage: fishanim build SOURCE.json OUT.bytes\n"
        "       fishanim show FILE.bytes\n"
        "       fishanim show --dir DIR --id ID\n",
        stderr);
    return 2;
}

// Returns the exit code so that a caller can report and leave in one statement. The message goes
// to stderr, which keeps the listing on stdout clean for redirection.
int Fail(const std::string& message) {
    fmt::print(stderr, "fishanim: {}\n", message);
    return 1;
}

// Writing comes last, after reading, converting and a trial load. A source that fails any of these
// returns early and leaves an existing output file as it was.
int Build(const std::filesystem::path& source, const std::filesystem::path& out) {
    std::string error;
    const auto json = tool::ReadFile(source, error);
    if (!json) return Fail(error);
    const auto bytes = tool::DocumentFromJson(*json, error);
    if (!bytes) return Fail(fmt::format("{}: {}", source.string(), error));
    // Refuse to write a document the client could not convert.
    try {
        // The loaded model is thrown away; all that counts is whether LoadFromBytes throws.
        Fishing::FishAnim::AnimData check;
        check.LoadFromBytes(*bytes, source.filename().string());
    } catch (const Fishing::FishAnim::AnimDataError& e) {
        return Fail(e.what());
    }
    if (!tool::WriteFileAtomically(out, *bytes, error)) return Fail(error);
    return 0;
}

// Shows the document twice, first as raw messages and then as the converted model. The messages
// are printed before the conversion is tried, so a document that parses but cannot be converted
// still shows them before the command fails with 1.
int Show(const std::filesystem::path& file) {
    std::string error;
    const auto bytes = tool::ReadFile(file, error);
    if (!bytes) return Fail(error);
    const std::string name = file.filename().string();

    pb::Anim anim;
    {
        // ParseFromString returns only a bool, so the reason is taken from the captured log lines.
        // The capture must exist before the parse, and the block ends it right after.
        engine::ProtobufLogCapture why;
        if (!anim.ParseFromString(*bytes)) {
            return Fail(fmt::format("{}: not a valid fish-animation document{}", name,
                                    why.lines().empty() ? "" : ": " + why.text()));
        }
    }
    fmt::print("== {} ({} bytes)\n== messages\n{}\n", name, bytes->size(), pb::ToString(anim));

    Fishing::FishAnim::AnimData data;
    try {
        data.LoadFromBytes(*bytes, name);
    } catch (const Fishing::FishAnim::AnimDataError& e) {
        return Fail(e.what());
    }
    fmt::print("== converted model\n{}", tool::Describe(data));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    engine::routeProtobufLog();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    if (args[0] == "build" && args.size() == 3) return Build(args[1], args[2]);
    if (args[0] == "show" && args.size() == 2) return Show(args[1]);
    // The two options are taken in this order only; "--id" before "--dir" falls through to the
    // usage text.
    if (args[0] == "show" && args.size() == 5 && args[1] == "--dir" && args[3] == "--id") {
        // The id is checked before it becomes part of a path. One such as "../x" is reported and
        // ends with 1, without any file being opened.
        const auto fileName = tool::DocumentFileName(args[4]);
        if (!fileName) return Fail(fmt::format("\"{}\" is not an animation id", args[4]));
        return Show(std::filesystem::path(args[2]) / *fileName);
    }
    return Usage();
}
