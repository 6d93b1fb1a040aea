/*
 * Turns a relative path from a script into a parsed timeline. The path is checked first as text,
 * then against the file system with links resolved, and the file's kind and size are tested before
 * any byte is read. Each check that fails logs its reason and returns null.
 */
#include "game/timeline/TimelineAssets.h"

#include <filesystem>

#include "client/core/helpers/FileUtils.h"
#include "client/core/helpers/Utility.h"
#include "engine/core/Log.h"
#include "engine/timeline/TimelineJson.h"

namespace RAZoro::Timeline {

namespace fs = std::filesystem;

std::shared_ptr<engine::TimelineAsset> TimelineAssets::Load(const std::string& relativePath) {
    fs::path rel = fs::path(relativePath).lexically_normal();
    // The file system would read up to a NUL only: "a.json\0.txt" is not the name it would open.
    if (relativePath.find('\0') != std::string::npos) {
        engine::Debug::LogError("Timeline " + relativePath.substr(0, relativePath.find('\0')) +
                                "...: a path with a NUL byte is refused");
        return nullptr;
    }
    // Normalising has folded the inner steps, so "a/../../b.json" arrives as "../b.json" and its
    // first element gives it away, while "a/../b.json" becomes "b.json" and passes.
    if (relativePath.empty() || rel.is_absolute() || rel.has_root_name() || rel.empty() ||
        *rel.begin() == ".." || rel == ".") {
        engine::Debug::LogError("Timeline " + relativePath + ": not a path inside the game data");
        return nullptr;
    }
    std::string root = ROZazuvi::Utility::GameDataPath();
    std::string path = root + rel.generic_string();
    std::error_code ec;
    // The text check cannot see links, so both sides are resolved and compared again.
    // weakly_canonical also accepts a path that does not exist, which leaves a missing file to the
    // check below.
    fs::path inside = fs::weakly_canonical(path, ec).lexically_relative(fs::weakly_canonical(root, ec));
    if (ec || inside.empty() || *inside.begin() == "..") {  // a link that leads out
        engine::Debug::LogError("Timeline " + relativePath + ": not a path inside the game data");
        return nullptr;
    }
    if (!ROZazuvi::FileUtils::IsFilePath(path)) {
        engine::Debug::LogError("Timeline " + relativePath + ": no such file");
        return nullptr;
    }
    if (ROZazuvi::FileUtils::GetFileLength(path) >
        static_cast<int64_t>(engine::TimelineJson::kMaxTextBytes)) {
        engine::Debug::LogError("Timeline " + relativePath + ": the file is too large");
        return nullptr;
    }
    auto bytes = ROZazuvi::FileUtils::ReadBytes(path);
    if (!bytes) {
        engine::Debug::LogError("Timeline " + relativePath + ": the file cannot be read");
        return nullptr;
    }
    auto timeline = engine::TimelineJson::Parse(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), relativePath);
    // A timeline that still bears its path as its name gets the bare file stem:
    // "timeline/fish.json" becomes "fish".
    if (timeline && timeline->name == relativePath) timeline->name = fs::path(relativePath).stem().string();
    return timeline;
}

}  // namespace RAZoro::Timeline
