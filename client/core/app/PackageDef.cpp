/*
 * Builds the framework folder's path afresh from the engine's data path.
 */
#include "client/core/app/PackageDef.h"

#include "engine/device/Application.h"

namespace ROZazuvi {

std::string PackageDef::FrameworkRoot() {
    return engine::Application::dataPath() + "/LuaFramework";
}

}  // namespace ROZazuvi
