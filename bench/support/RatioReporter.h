#pragma once
// A console reporter that prints, after the table, the ratio of the time per iteration of named
// pairs of benchmarks: from the medians when run with --benchmark_repetitions, else from the median
// of the runs of that name (a program may register a pair several times in turn, so that the two
// interleave on a machine whose speed drifts).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fishbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Each pair prints "first / second: ratio".
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> ratios)
        : ratios_(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark, else its one run.
        for (const auto& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds_[name] = run.GetAdjustedRealTime();
                medians_.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !medians_.contains(name)) {
                auto& all = runs_[name];
                all.push_back(run.GetAdjustedRealTime());
                std::vector<double> sorted = all;
                std::sort(sorted.begin(), sorted.end());
                const std::size_t n = sorted.size();
                seconds_[name] = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [first, second] : ratios_) {
            const auto a = seconds_.find(first), b = seconds_.find(second);
            if (a == seconds_.end() || b == seconds_.end() || b->second <= 0) continue;
            fmt::print("{} / {}: {:.2f}\n", first, second, a->second / b->second);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> ratios_;
    std::map<std::string, double> seconds_;
    std::map<std::string, std::vector<double>> runs_;
    std::set<std::string> medians_;
};

}  // namespace fishbench
