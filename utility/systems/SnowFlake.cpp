/*
 * Generates 64-bit ids from a millisecond timestamp, a worker number and a sequence, minus an
 * offset, in two independent variants. Each variant keeps its settings and progress in one State
 * shared by the whole process, so a setter affects all later ids of that variant. GetLongId runs
 * under the State's lock; GetUniqueId then formats the number, and GetUniqueShortId keeps the end
 * of that text. The variants differ when the clock runs backwards: SnowFlake carries on from the
 * last millisecond, SnowFlakeNew throws.
 */
#include "utility/systems/SnowFlake.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "utility/strings/Errors.h"
#include "utility/strings/Utf.h"

namespace RAZoro::Orbit::Tools::Systems {
namespace {

// The static state of one generator class.
struct State {
    explicit State(int64_t initialOffset) : offset(initialOffset) {}

    std::mutex lock;  // SyncRoot / LockObj: the sequence, the last millisecond, the clock
    int64_t sequence = 0;
    // Below any clock reading of 0 or more, so the first id starts a new millisecond with sequence
    // 0.
    int64_t lastTimestamp = -1;
    // Empty means the system clock. It is called with `lock` held, so it must not call back into
    // the same generator.
    std::function<int64_t()> clock;
    // Atomic, like the offset, because the setters write it without taking `lock`.
    std::atomic<int64_t> worker{0};
    std::atomic<int64_t> offset;
    std::mutex formatLock;
    std::shared_ptr<const Strings::NumberFormater> formater =
        std::make_shared<Strings::NumberFormater>(36, 0);

    // Under lock.
    int64_t now() const {
        if (clock) return clock();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    void setClock(std::function<int64_t()> fn) {
        std::lock_guard g(lock);
        clock = std::move(fn);
        // Forgets the old clock's progress. Otherwise a new clock that starts earlier would count
        // as having moved back.
        lastTimestamp = -1;
        sequence = 0;
    }

    void setFormater(Strings::NumberFormater nf) {
        auto p = std::make_shared<const Strings::NumberFormater>(std::move(nf));
        std::lock_guard g(formatLock);
        formater = std::move(p);
    }

    std::string text(int64_t id) {
        std::shared_ptr<const Strings::NumberFormater> f;
        {
            // Only the pointer is copied under the lock. The copy keeps the formater alive while
            // it is in use, even if setFormater replaces it meanwhile.
            std::lock_guard g(formatLock);
            f = formater;
        }
        return f->ToString(id);
    }

    void setWorker(int64_t id, int64_t max) {
        // A negative id is ignored without an error and the earlier worker number stays; `max`
        // itself is accepted.
        if (id < 0) return;
        if (id > max) throw Exception("机器码ID非法");
        worker.store(id, std::memory_order_relaxed);
    }
};

State& flakeState() {
    // Created on first use, so setters can run during the start-up of other static objects.
    static State s(0);
    return s;
}

State& flakeNewState() {
    static State s(SnowFlakeNew::DefaultOffset);
    return s;
}

// Length counts UTF-16 units, not bytes: "ABCDEFGH" with 6 gives "CDEFGH". The cast needs a
// maxLength that is not negative, which both callers ensure.
std::string lastUnits(const std::string& text, int maxLength) {
    const std::u16string units = Strings::Utf8ToUtf16(text);
    if (units.size() <= static_cast<size_t>(maxLength)) return text;
    return Strings::Utf16ToUtf8(
        std::u16string_view(units).substr(units.size() - static_cast<size_t>(maxLength)));
}

}  // namespace

// --- SnowFlake ------------------------------------------------------------------------------------

SnowFlake& SnowFlake::GetInstance() {
    static SnowFlake instance;
    return instance;
}

void SnowFlake::SetMachienId(int64_t machineId) {
    // The largest number that fits in MachineBits bits.
    flakeState().setWorker(machineId, (1 << MachineBits) - 1);
}
void SnowFlake::SetNumberFormater(Strings::NumberFormater nf) {
    flakeState().setFormater(std::move(nf));
}
void SnowFlake::SetInitialOffset(int64_t offset) {
    flakeState().offset.store(offset);
}
void SnowFlake::SetClock(std::function<int64_t()> unixMilliseconds) {
    flakeState().setClock(std::move(unixMilliseconds));
}

int64_t SnowFlake::GetLongId() {
    State& s = flakeState();
    std::lock_guard g(s.lock);
    int64_t t = s.now();
    // A clock behind the last id: go on from the last id's millisecond.
    if (t < s.lastTimestamp) t = s.lastTimestamp;
    if (t == s.lastTimestamp) {
        // The mask wraps the sequence to 0 once the millisecond is used up: (4095 + 1) & 4095 = 0.
        s.sequence = (s.sequence + 1) & SequenceMask;
        if (s.sequence == 0) {
            // 4096 ids in this millisecond: wait for the next one, or borrow it when the clock is behind.
            do {
                // Polls without sleeping and with the lock held, so other callers wait too. With
                // the last id at 1000 and the clock at 998, t becomes 1001 at once; with the clock
                // at 1000 the loop runs until it moves on.
                t = s.now();
                if (t < s.lastTimestamp) t = s.lastTimestamp + 1;
            } while (t <= s.lastTimestamp);
        }
    } else {
        s.sequence = 0;
    }
    s.lastTimestamp = t;
    // The parts are joined by or, so each must stay within its own bits to remain distinct.
    const uint64_t raw = (static_cast<uint64_t>(t - Twepoch) << TimestampLeft) |
                         (static_cast<uint64_t>(s.worker.load(std::memory_order_relaxed)) << MachineLeft) |
                         static_cast<uint64_t>(s.sequence);
    // Unsigned subtraction wraps where a signed one could overflow.
    return static_cast<int64_t>(raw - static_cast<uint64_t>(s.offset.load(std::memory_order_relaxed)));
}

std::string SnowFlake::GetUniqueId() {
    return flakeState().text(GetLongId());
}
std::string SnowFlake::GetUniqueShortId(int maxLength) {
    // Checked first, so a rejected length uses up no id.
    if (maxLength <= 5) throw ArgumentException("最大长度至少需要6位", "maxLength");
    return lastUnits(GetUniqueId(), maxLength);
}

// --- SnowFlakeNew ---------------------------------------------------------------------------------

SnowFlakeNew& SnowFlakeNew::GetInstance() {
    static SnowFlakeNew instance;
    return instance;
}

void SnowFlakeNew::SetMachienId(int64_t machineId) {
    flakeNewState().setWorker(machineId, 1024);
}
void SnowFlakeNew::SetNumberFormater(Strings::NumberFormater nf) {
    flakeNewState().setFormater(std::move(nf));
}
void SnowFlakeNew::SetInitialOffset(int64_t offset) {
    flakeNewState().offset.store(offset);
}
void SnowFlakeNew::SetClock(std::function<int64_t()> unixMilliseconds) {
    flakeNewState().setClock(std::move(unixMilliseconds));
}

namespace {
// `by` is how far the clock lies behind the last id: last 1000 and clock 990 report 10.
[[noreturn]] void clockMovedBack(int64_t by) {
    throw Exception("Clock moved backwards.  Refusing to generate id for " + std::to_string(by) +
                    " milliseconds");
}
}  // namespace

int64_t SnowFlakeNew::GetLongId() {
    State& s = flakeNewState();
    std::lock_guard g(s.lock);
    int64_t t = s.now();
    if (t == s.lastTimestamp) {
        s.sequence = (s.sequence + 1) & SequenceMask;
        if (s.sequence == 0) {
            do {
                t = s.now();
                // A clock that steps back during the wait ends it with an exception, instead of
                // polling until the clock has caught up.
                if (t < s.lastTimestamp) clockMovedBack(s.lastTimestamp - t);
            } while (t <= s.lastTimestamp);
        }
    } else {
        s.sequence = 0;
    }
    if (t < s.lastTimestamp) clockMovedBack(s.lastTimestamp - t);
    s.lastTimestamp = t;
    const uint64_t raw = (static_cast<uint64_t>(t - Twepoch) << TimestampLeft) |
                         (static_cast<uint64_t>(s.worker.load(std::memory_order_relaxed)) << WorkerLeft) |
                         static_cast<uint64_t>(s.sequence);
    return static_cast<int64_t>(raw - static_cast<uint64_t>(s.offset.load(std::memory_order_relaxed)));
}

std::string SnowFlakeNew::GetUniqueId() {
    // GetLongId has released the id lock by the time the text is made, so slow formatting does not
    // hold up other ids.
    return flakeNewState().text(GetLongId());
}
std::string SnowFlakeNew::GetUniqueShortId(int maxLength) {
    if (maxLength <= 5) throw ArgumentException("最大长度至少需要6位", "maxLength");
    return lastUnits(GetUniqueId(), maxLength);
}

}  // namespace RAZoro::Orbit::Tools::Systems
