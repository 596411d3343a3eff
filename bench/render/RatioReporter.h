#pragma once

// Reporters of the benchmarks that hold the engine against a plain SDL loop.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Google Benchmark's console output, keeping each run's time (the median of repetitions when there
// are some, else the one run) for a summary printed once everything ran.
class TimesReporter : public benchmark::ConsoleReporter {
  public:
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

  protected:
    // By run name ("BM_Name/arg").
    const std::map<std::string, double>& times() const { return times_; }

  private:
    std::map<std::string, double> times_;
};

// The console output, then engine / plain for each row: the engine's run and the plain SDL
// loop's run it is held against.
class RatioReporter : public TimesReporter {
  public:
    struct Row {
        std::string label;
        std::string engine;
        std::string plain;
    };
    RatioReporter(std::string title, std::vector<Row> rows) : title_(std::move(title)), rows_(std::move(rows)) {}

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%s\n%-48s %10s %10s %8s\n", title_.c_str(), "", "engine", "plain", "ratio");
        for (const Row& row : rows_) {
            auto engine = times().find(row.engine);
            auto plain = times().find(row.plain);
            if (engine == times().end() || plain == times().end()) continue;
            std::printf("%-48s %10.3f %10.3f %8.3f\n", row.label.c_str(), engine->second, plain->second,
                        engine->second / plain->second);
        }
    }

  private:
    std::string title_;
    std::vector<Row> rows_;
};
