#pragma once
// Paths and switches of the Lua binding layer's own client and debugger. The host itself reads none
// of them; they follow the device's folders, so they are computed when asked for.
#include <string>

namespace ROZazuvi {

struct LuaConst {
    // The application's data path + "/Code/Lua".
    static std::string luaDir();
    // The binding layer's own Lua folder under the application's data path.
    static std::string toluaDir();
    static constexpr const char* osDir = "Android";
    // The persistent data path + "/" + osDir + "/Lua".
    static std::string luaResDir();
    // luaResDir() + "/mobdebug/".
    static std::string zbsDir();
    static constexpr bool openLuaSocket = true;
    static constexpr bool openLuaDebugger = false;
};

}  // namespace ROZazuvi
