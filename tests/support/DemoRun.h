#pragma once
// fishclient on the demo: a copy of the demo's data in a scratch folder, so that a run may write to
// it, and the demo's content as the build made it. For the test targets that define FISHCLIENT_PATH
// and FISH_DEMO_DIR.
#include <filesystem>
#include <string>

#include "tests/support/Run.h"
#include "tests/support/Scratch.h"

#if !defined(FISHCLIENT_PATH) || !defined(FISH_DEMO_DIR)
#error "tests/support/DemoRun.h needs FISHCLIENT_PATH and FISH_DEMO_DIR"
#endif

namespace fishtest {

// fishclient with these arguments; limitSeconds > 0: a run that has not ended by then is killed
// (exit code 137).
inline ProgramRun runFishclient(const std::string& args, int limitSeconds = 0) {
    const std::string limit = limitSeconds > 0 ? "timeout -s KILL " + std::to_string(limitSeconds) + " " : "";
    return runProgram(limit + FISHCLIENT_PATH + " " + args);
}

// A scratch folder with a copy of the demo's data in "data"; runs of fishclient on that copy with the
// demo's content. The folder goes with the object.
struct DemoCopy : ScratchDir {
    // A folder without the copy, for a test that lays it out itself.
    struct Blank {};

    explicit DemoCopy(const std::string& tag) : ScratchDir(tag) { copyData(); }
    DemoCopy(const std::string& tag, Blank) : ScratchDir(tag) {}

    fs::path data() const { return path / "data"; }
    const std::string& content() const { return content_; }

    // A fresh copy of the demo's data in place of the one there, e.g. for a second first start.
    void copyData() const {
        fs::remove_all(data());
        fs::copy(std::string(FISH_DEMO_DIR) + "/data", data(), fs::copy_options::recursive);
    }
    // The demo's content copied into "content", which the runs use from then on: a test may change it.
    void copyContent() {
        fs::copy(std::string(FISH_DEMO_DIR) + "/content", path / "content", fs::copy_options::recursive);
        content_ = (path / "content").string();
    }

    // fishclient --data <copy> --content <content> <options>; limitSeconds as runFishclient's.
    ProgramRun run(const std::string& options, int limitSeconds = 0) const {
        return runFishclient("--data " + data().string() + " --content " + content_ + " " + options,
                             limitSeconds);
    }

private:
    std::string content_ = std::string(FISH_DEMO_DIR) + "/content";
};

}  // namespace fishtest
