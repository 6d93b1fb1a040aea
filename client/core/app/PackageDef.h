#pragma once
// Build switches and build facts of this build. Scripts read them and may change the switches; a
// change affects only the readers that run after it. Main thread only.
#include <string>

namespace ROZazuvi {

class PackageDef {
public:
    static inline bool LuaEnc = true;
    static inline bool ResEnc = true;
    static inline bool DebugEnabled = false;
    static inline bool QuickRelease = true;
    static inline bool EnableDebug = false;
    static inline bool PCHotUpdate = false;

    static constexpr const char* LuaDecName = "lua";
    static constexpr const char* LuaEncName = "d9fcccaf1c92c2e4";
    static constexpr const char* AppName = "ZEVizoRerazad";

    static inline std::string AppVersion = "1.2.27";
    static inline std::string PackageBuildTime = "2026-10-27 18:41:20";
    static inline std::string PackageBranchName;
    static inline std::string ApplicationIdentifier;

    // The Lua binding layer's framework folder below the application's data path.
    static std::string FrameworkRoot();
};

}  // namespace ROZazuvi
