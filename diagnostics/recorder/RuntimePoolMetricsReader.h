#pragma once
// Asks the scripts for a summary of their object pools and for the device's memory tier. It never
// fails: without a running Lua, a missing function or a value that does not convert, the figures
// are reported as not available.
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/lua/LuaRef.h"

namespace ROZazuvi {

class RuntimePoolMetricsReader {
public:
    struct Snapshot {
        Snapshot() = default;
        Snapshot(bool available, int64_t loader3dCurSize, int64_t loader3dResourceCount,
                 int64_t loader3dMaxReached, int64_t loader3dExpireTotal, int64_t loader3dOverflowTotal,
                 double loader3dHitRate, int64_t resCurSize, int64_t objCurSize)
            : Available(available),
              PoolLoader3dCurSize(loader3dCurSize),
              PoolLoader3dResourceCount(loader3dResourceCount),
              PoolLoader3dMaxReached(loader3dMaxReached),
              PoolLoader3dExpireTotal(loader3dExpireTotal),
              PoolLoader3dOverflowTotal(loader3dOverflowTotal),
              PoolLoader3dHitRate(loader3dHitRate),
              PoolResCurSize(resCurSize),
              PoolObjCurSize(objCurSize) {}
        bool Available = false;
        int64_t PoolLoader3dCurSize = 0, PoolLoader3dResourceCount = 0, PoolLoader3dMaxReached = 0,
                PoolLoader3dExpireTotal = 0, PoolLoader3dOverflowTotal = 0;
        double PoolLoader3dHitRate = 0;
        int64_t PoolResCurSize = 0, PoolObjCurSize = 0;
    };

    static constexpr const char* SummaryFunction = "LFishObjectPoolModule.GetPoolMetricsSummary";
    static constexpr const char* MemoryLevelFunction = "GameEquipmentConfig.GetMemoryLevel";

    static Snapshot Read();
    static std::optional<int32_t> ReadMemoryLevel();

    // One field of a Lua table: nil gives 0, a number rounds with halves to even, a string is parsed,
    // a boolean gives 0 or 1; anything else (or out of range) throws std::invalid_argument.
    static int64_t ReadLong(const engine::lua::LuaTable& table, std::string_view key);
    static double ReadDouble(const engine::lua::LuaTable& table, std::string_view key);
};

}  // namespace ROZazuvi
