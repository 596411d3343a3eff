#pragma once

// Google Benchmark's console output, then a table of engine / plain ratios: each row names the
// engine's run and the plain SDL loop's run it is held against (the median of repetitions when
// there are some, else the one run).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    struct Row {
        std::string label;
        std::string engine;
        std::string plain;
    };
    RatioReporter(std::string title, std::vector<Row> rows) : title_(std::move(title)), rows_(std::move(rows)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && !times_.count(run.run_name.str())) {
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%s\n%-48s %10s %10s %8s\n", title_.c_str(), "", "engine", "plain", "ratio");
        for (const Row& row : rows_) {
            auto engine = times_.find(row.engine);
            auto plain = times_.find(row.plain);
            if (engine == times_.end() || plain == times_.end()) continue;
            std::printf("%-48s %10.3f %10.3f %8.3f\n", row.label.c_str(), engine->second, plain->second,
                        engine->second / plain->second);
        }
    }

  private:
    std::string title_;
    std::vector<Row> rows_;
    std::map<std::string, double> times_;
};
