#pragma once
// Timeline assets for scripts: JSON files below the game-data folder.
#include <memory>
#include <string>

#include "engine/timeline/Timeline.h"

namespace RAZoro::Timeline {

class TimelineAssets {
public:
    // The timeline in the file at `relativePath` below the game-data folder ("timeline/fish.json").
    // Null, with the reason logged, for a path that leaves the folder, a missing, oversized or
    // invalid file.
    static std::shared_ptr<engine::TimelineAsset> Load(const std::string& relativePath);
};

}  // namespace RAZoro::Timeline
