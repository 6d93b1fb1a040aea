#pragma once
// Snowflake ids: 64-bit ids that grow with time and are unique per process and worker, packing the
// milliseconds since an epoch, a worker number and a per-millisecond sequence, less an offset. All
// state is static and shared by every instance of a class (an instance is only a handle); the two
// classes have separate state and are not coordinated.
//
// SnowFlake: sequence bits 0-11, worker bits 12-21, milliseconds since 1991-10-19T16:00:01.020Z from
// bit 22. A clock that reads earlier than the last id keeps drawing from the last id's millisecond
// (rolling into the next one after 4096 ids), so ids stay unique and increasing.
// SnowFlakeNew: sequence bits 0-11, milliseconds since 2023-08-15T06:12:03Z from bit 12, worker from
// bit 52; a clock that went backwards fails with Exception until it passes the last id again.
//
// Ids print as base-36 text. Short ids are a cut of that text and repeat: two SnowFlake ids with the
// same worker and sequence 531441 ms apart share their last six characters.
#include <cstdint>
#include <functional>
#include <string>

#include "utility/systems/NumberFormater.h"

namespace RAZoro::Orbit::Tools::Systems {

class SnowFlake {
public:
    static constexpr int64_t Twepoch = 687888001020;
    static constexpr int SequenceBits = 12;
    static constexpr int64_t SequenceMask = 4095;
    static constexpr int MachineBits = 10;
    static constexpr int MachineLeft = 12;
    static constexpr int TimestampLeft = 22;

    static std::string NewId() { return GetInstance().GetUniqueId(); }
    static int64_t LongId() { return GetInstance().GetLongId(); }
    static SnowFlake& GetInstance();

    SnowFlake() = default;
    explicit SnowFlake(int64_t machineId) { SetMachienId(machineId); }

    // 0-1023; a negative value is ignored; larger: Exception "机器码ID非法", unchanged.
    static void SetMachienId(int64_t machineId);
    static void SetNumberFormater(Strings::NumberFormater nf);
    static void SetInitialOffset(int64_t offset);
    // The milliseconds since 1970 that ids are drawn from; none restores the system clock. A new
    // clock starts a new time line: the last millisecond and the sequence are forgotten.
    static void SetClock(std::function<int64_t()> unixMilliseconds);

    int64_t GetLongId();
    std::string GetUniqueId();
    // The last maxLength characters of a new id's text; maxLength 5 or less: ArgumentException
    // "最大长度至少需要6位". Not unique (see above).
    std::string GetUniqueShortId(int maxLength);
};

class SnowFlakeNew {
public:
    static constexpr int64_t Twepoch = 1692079923000;
    static constexpr int SequenceBits = 12;
    static constexpr int64_t SequenceMask = 4095;
    static constexpr int TimestampLeft = 12;
    static constexpr int WorkerLeft = 52;
    static constexpr int64_t DefaultOffset = 7783685984256;

    static std::string NewId() { return GetInstance().GetUniqueId(); }
    static int64_t LongId() { return GetInstance().GetLongId(); }
    static SnowFlakeNew& GetInstance();

    SnowFlakeNew() = default;
    explicit SnowFlakeNew(int32_t machineId) { SetMachienId(machineId); }

    // 0-1024; a negative value is ignored; larger: Exception "机器码ID非法", unchanged.
    static void SetMachienId(int64_t machineId);
    static void SetNumberFormater(Strings::NumberFormater nf);
    static void SetInitialOffset(int64_t offset);
    static void SetClock(std::function<int64_t()> unixMilliseconds);

    // Exception "Clock moved backwards.  Refusing to generate id for {0} milliseconds".
    int64_t GetLongId();
    std::string GetUniqueId();
    std::string GetUniqueShortId(int maxLength);
};

}  // namespace RAZoro::Orbit::Tools::Systems
