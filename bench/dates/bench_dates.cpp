// Gregorian to lunar conversion of 100,000 days spread over 1900-2100: the table-driven calendar
// against ICU's Chinese calendar (at UTC+8) doing the same work, one instance each, reused.
#include <benchmark/benchmark.h>
#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <memory>
#include <vector>

#include "utility/dates/ChineseCalendar.h"

using namespace RAZoro::Orbit::Tools;

namespace {

// Both benchmarks walk this one list, so they convert the same days in the same order. It is built
// once, on the first call, and shared after that.
const std::vector<DateTime>& Dates() {
    static const std::vector<DateTime> dates = [] {
        std::vector<DateTime> v;
        const DateTime first(1900, 1, 31);
        // The span is 73,383 days and the offsets are taken modulo it, so they run from 0 to
        // 73,382 and 2100-12-31 itself is not reached. The stride jumps about the calendar: i = 9
        // gives offset 71,271, i = 10 wraps to 5,807. With 100,000 entries some days occur twice.
        const int span = (DateTime(2100, 12, 31) - first).Days();
        v.reserve(100000);
        for (int i = 0; i < 100000; ++i)
            v.push_back(first.AddDays(static_cast<int>(int64_t(i) * 7919 % span)));
        return v;
    }();
    return dates;
}

void BM_ChineseCalendar(benchmark::State& state) {
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& d : Dates()) {
            DateTimeExt::ChineseCalendar c(d);
            sum += c.ChineseYear() + c.ChineseMonth() + c.ChineseDay() + c.IsChineseLeapMonth();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

void BM_IcuChineseCalendar(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the time zone object, so only the calendar needs an owner here.
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(
        icu::TimeZone::createTimeZone("GMT+08:00"), icu::Locale("zh@calendar=chinese"), status));
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& d : Dates()) {
            // Four hours past midnight UTC is noon at UTC+8, so the instant falls on the date's
            // own day there, well away from either midnight.
            double ms =
                double((d.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMillisecond) + 4 * 3600e3;
            cal->setTime(ms, status);
            // The first get after setTime computes the fields. ICU counts months from 0, but the
            // sum only keeps the work alive and is not compared with the other benchmark's.
            sum += cal->get(UCAL_EXTENDED_YEAR, status) + cal->get(UCAL_MONTH, status) +
                   cal->get(UCAL_DATE, status) + cal->get(UCAL_IS_LEAP_MONTH, status);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}

}  // namespace

BENCHMARK(BM_ChineseCalendar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IcuChineseCalendar)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
