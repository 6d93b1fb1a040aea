#include "client/core/PackageDef.h"

#include "engine/Application.h"

namespace ROZazuvi {

std::string PackageDef::FrameworkRoot() {
    return engine::Application::dataPath() + "/LuaFramework";
}

}  // namespace ROZazuvi
