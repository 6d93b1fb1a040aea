#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/systems/SnowFlake.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using Systems::SnowFlake;
using Systems::SnowFlakeNew;

constexpr int64_t kT = 1700000000000;  // 2023-11-14T22:13:20Z

// A settable clock for one generator class; restores the system clock and the defaults after.
template <class G>
struct ManualClock {
    explicit ManualClock(int64_t start) : now(std::make_shared<std::atomic<int64_t>>(start)) {
        auto p = now;
        G::SetClock([p] { return p->load(); });
    }
    ~ManualClock() {
        G::SetClock(nullptr);
        G::SetMachienId(0);
        G::SetNumberFormater(Strings::NumberFormater(36, 0));
    }
    std::shared_ptr<std::atomic<int64_t>> now;
};

int64_t sequenceOf(int64_t id) {
    return id & 4095;
}

TEST(SnowFlake, WorkedExamples) {
    {
        ManualClock<SnowFlake> clock(kT);
        SnowFlake::SetInitialOffset(0);
        SnowFlake gen(3);
        for (int i = 0; i < 5; ++i) gen.GetLongId();
        EXPECT_EQ(gen.GetUniqueId(), "w9309wxxtk3p");
        clock.now->store(kT + 1);
        SnowFlake::SetMachienId(3);
        for (int i = 0; i < 5; ++i) gen.GetLongId();
        EXPECT_EQ(gen.GetLongId() - (int64_t(1) << SnowFlake::TimestampLeft), 4245105405769822213);
    }
    {
        ManualClock<SnowFlakeNew> clock(kT);
        SnowFlakeNew::SetInitialOffset(SnowFlakeNew::DefaultOffset);
        SnowFlakeNew gen(1);
        for (int i = 0; i < 5; ++i) gen.GetLongId();
        EXPECT_EQ(gen.GetUniqueId(), "18l4scpoyyt");
        clock.now->store(kT + 1);
        for (int i = 0; i < 5; ++i) gen.GetLongId();
        EXPECT_EQ(gen.GetLongId() - (int64_t(1) << SnowFlakeNew::TimestampLeft), 4528256576778245);
    }
}

TEST(SnowFlake, RollsIntoTheNextMillisecondAfter4096Ids) {
    auto rollover = []<class G>(G gen) {
        auto reads = std::make_shared<std::atomic<int>>(0);
        // 4096 ids in one millisecond, then the clock stays there for 3 reads and moves on.
        G::SetClock([reads] { return ++*reads > 4096 + 3 ? kT + 1 : kT; });
        G::SetInitialOffset(0);
        int64_t prev = INT64_MIN;
        for (int i = 0; i < 4096; ++i) {
            const int64_t id = gen.GetLongId();
            ASSERT_EQ(sequenceOf(id), i);
            ASSERT_GT(id, prev);
            prev = id;
        }
        const int64_t next = gen.GetLongId();
        EXPECT_EQ(sequenceOf(next), 0);
        EXPECT_GT(next, prev);
        EXPECT_EQ((next >> G::TimestampLeft) - (prev >> G::TimestampLeft), 1);
        EXPECT_GE(reads->load(), 4096 + 4);  // it spun on the clock
        G::SetClock(nullptr);
    };
    rollover(SnowFlake());
    rollover(SnowFlakeNew());
    SnowFlakeNew::SetInitialOffset(SnowFlakeNew::DefaultOffset);
}

TEST(SnowFlake, ClockGoingBackFiveMilliseconds) {
    {
        ManualClock<SnowFlake> clock(kT);
        SnowFlake::SetInitialOffset(0);
        SnowFlake gen;
        gen.GetLongId();
        const int64_t before = gen.GetLongId();
        clock.now->store(kT - 5);
        const int64_t after = gen.GetLongId();
        // Drawn from the last millisecond: unique and increasing, no error.
        EXPECT_EQ(after, before + 1);
        // Even across 4096 ids the ids keep growing: the next millisecond is borrowed.
        int64_t prev = after;
        for (int i = 0; i < 5000; ++i) {
            const int64_t id = gen.GetLongId();
            ASSERT_GT(id, prev);
            prev = id;
        }
        clock.now->store(kT + 10);
        EXPECT_EQ(sequenceOf(gen.GetLongId()), 0);
    }
    {
        ManualClock<SnowFlakeNew> clock(kT);
        SnowFlakeNew gen;
        const int64_t before = gen.GetLongId();
        clock.now->store(kT - 5);
        try {
            gen.GetLongId();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Clock moved backwards.  Refusing to generate id for 5 milliseconds");
        }
        // The lock is free and the state kept: once the clock passes, ids come again.
        clock.now->store(kT + 1);
        const int64_t later = gen.GetLongId();
        EXPECT_GT(later, before);
        EXPECT_EQ(sequenceOf(later), 0);
    }
}

TEST(SnowFlake, WorkerIdLimits) {
    ManualClock<SnowFlake> a(kT);
    ManualClock<SnowFlakeNew> b(kT);
    SnowFlake::SetInitialOffset(0);
    SnowFlakeNew::SetInitialOffset(0);
    SnowFlake::SetMachienId(1023);
    SnowFlake::SetMachienId(-1);  // ignored
    EXPECT_EQ((SnowFlake::LongId() >> 12) & 1023, 1023);
    EXPECT_THROW(SnowFlake::SetMachienId(1024), Exception);
    EXPECT_EQ((SnowFlake::LongId() >> 12) & 1023, 1023);
    try {
        SnowFlake::SetMachienId(5000);
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "机器码ID非法");
    }
    SnowFlakeNew::SetMachienId(1024);
    EXPECT_EQ(SnowFlakeNew::LongId() >> 52, 1024);  // bit 62
    SnowFlakeNew::SetMachienId(-7);
    EXPECT_EQ(SnowFlakeNew::LongId() >> 52, 1024);
    EXPECT_THROW(SnowFlakeNew::SetMachienId(1025), Exception);
    EXPECT_THROW(SnowFlakeNew(int32_t(2000)), Exception);
    SnowFlakeNew::SetInitialOffset(SnowFlakeNew::DefaultOffset);
}

TEST(SnowFlake, ShortIdsOffsetsAndFormats) {
    ManualClock<SnowFlake> clock(kT);
    SnowFlake::SetInitialOffset(0);
    SnowFlake gen(3);
    for (int bad : {5, 0, -1}) {
        try {
            gen.GetUniqueShortId(bad);
            ADD_FAILURE() << bad;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(std::string(e.what()).rfind("最大长度至少需要6位", 0), 0u);
        }
    }
    // The refused calls drew no id: this is sequence 0, "w9309wxxtk3k".
    EXPECT_EQ(gen.GetUniqueShortId(6), "xxtk3k");
    EXPECT_EQ(gen.GetUniqueShortId(100), "w9309wxxtk3l");
    EXPECT_EQ(gen.GetUniqueShortId(12), "w9309wxxtk3m");

    const int64_t plain = gen.GetLongId();
    SnowFlake::SetInitialOffset(1000);
    EXPECT_EQ(gen.GetLongId(), plain + 1 - 1000);
    // An offset above the raw value makes the id negative, and its text starts with "-".
    SnowFlake::SetInitialOffset(INT64_MAX);
    const int64_t negative = gen.GetLongId();
    EXPECT_LT(negative, 0);
    const std::string text = gen.GetUniqueId();
    ASSERT_EQ(text[0], '-');
    EXPECT_EQ(Strings::NumberFormater(36, 0).FromString(text), -(negative + 1));

    SnowFlake::SetInitialOffset(0);
    SnowFlake::SetNumberFormater(Strings::NumberFormater(16, 0));
    const std::string hex = SnowFlake::NewId();
    EXPECT_EQ(Strings::NumberFormater(16, 0).FromString(hex) & ~int64_t(4095), plain & ~int64_t(4095));
    EXPECT_EQ(&SnowFlake::GetInstance(), &SnowFlake::GetInstance());
}

TEST(SnowFlake, ConcurrentIdsAreUnique) {
    auto run = []<class G>(G gen) {
        G::SetClock(nullptr);
        std::vector<std::vector<int64_t>> got(4);
        std::vector<std::thread> threads;
        for (auto& v : got)
            threads.emplace_back([&v, &gen] {
                for (int i = 0; i < 20000; ++i) v.push_back(gen.GetLongId());
            });
        for (auto& t : threads) t.join();
        std::set<int64_t> all;
        for (const auto& v : got) {
            for (size_t i = 1; i < v.size(); ++i) ASSERT_GT(v[i], v[i - 1]);
            all.insert(v.begin(), v.end());
        }
        EXPECT_EQ(all.size(), 4u * 20000u);
    };
    run(SnowFlake());
    run(SnowFlakeNew());
}

}  // namespace
