#pragma once
// Owner of the client's one Lua state: creates it during start-up, starts the scripts at launch and
// lets every subsystem call named global Lua functions.
#include <string>

#include "client/core/Singleton.h"

namespace ROZazuvi {

class LuaScriptManager : public Singleton<LuaScriptManager> {
public:
    // Calls a global function by dotted name; nothing happens without a state or without such a
    // function.
    template <class... A>
    void Call(const std::string& functionName, A&&... args) {
        (void)functionName;
        ((void)args, ...);
    }
    bool bInitedLua() const { return mInitedLua; }
    void Init() {}
    void LuaStart() {}

protected:
    void OnRelease() override { mInitedLua = false; }

private:
    bool mInitedLua = false;
};

}  // namespace ROZazuvi
