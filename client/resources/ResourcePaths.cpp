/*
 * Maps resource paths to local files and prefers a file in the game data over the packed one.
 */
#include "client/resources/ResourcePaths.h"

#include <filesystem>

#include "client/core/helpers/Utility.h"
#include "engine/device/Application.h"

namespace ROZazuvi::ResourcePaths {

std::string LocalFile(const std::string& path) {
    std::string local = engine::StreamingAssets::resolve(path);
    return local.empty() ? path : local;
}

bool Exists(const std::string& path) {
    // Takes errors as a code instead of an exception, so an unreadable path simply counts as
    // absent.
    std::error_code ec;
    return std::filesystem::is_regular_file(LocalFile(path), ec);
}

std::string GameDataOr(const std::string& relative, const std::string& fallbackRoot) {
    const std::string gameData = Utility::GameDataPath() + relative;
    if (Exists(gameData)) return gameData;
    return LocalFile(fallbackRoot + relative);
}

}  // namespace ROZazuvi::ResourcePaths
