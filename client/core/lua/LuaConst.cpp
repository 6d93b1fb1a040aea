/*
 * Joins each folder path afresh on every call from the application's data or persistent data path,
 * without checking that the folder exists.
 */
#include "client/core/lua/LuaConst.h"

#include "engine/device/Application.h"

namespace ROZazuvi {

std::string LuaConst::luaDir() {
    return engine::Application::dataPath() + "/Code/Lua";
}

std::string LuaConst::toluaDir() {
    return engine::Application::dataPath() + "/Binding/Lua";
}

std::string LuaConst::luaResDir() {
    return engine::Application::persistentDataPath() + "/" + osDir + "/Lua";
}

std::string LuaConst::zbsDir() {
    return luaResDir() + "/mobdebug/";
}

}  // namespace ROZazuvi
