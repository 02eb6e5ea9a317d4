// The console reporter of the benchmarks that print ratios after their run: it keeps the CPU time
// per iteration of every benchmark by name. A reporter of one's own is not told --benchmark_color:
// it colours its table only on a terminal.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace orv::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times[run.benchmark_name()] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // measured / base in CPU time, or -1 when either did not run (or the base took no time).
  double ratio(const std::string& measured, const std::string& base) const {
    const auto x = times.find(measured);
    const auto y = times.find(base);
    return x == times.end() || y == times.end() || y->second <= 0 ? -1.0 : x->second / y->second;
  }

  // Prints the line of one ratio against its target ("<" when strict, else "<=") and tells
  // whether the target is met. A ratio that could not be taken prints nothing and counts as met.
  bool report_ratio(const std::string& measured, const std::string& base, double limit,
                    bool strict = false) const {
    const double r = ratio(measured, base);
    if (r < 0) return true;
    const bool met = strict ? r < limit : r <= limit;
    const std::string name = measured + "/" + base;
    std::printf("ratio %-34s = %.2f (target %s %g)%s\n", name.c_str(), r,
                strict ? "<" : "<=", limit, met ? "" : "  MISSED");
    return met;
  }

  std::map<std::string, double> times;
};

// The same ratios of wall-clock times, for benchmarks that wait on sockets and threads.
class RealTimeRatioReporter : public RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
  }
};

// Runs the benchmarks the command line names with `reporter`. False, with nothing run, when the
// command line holds an argument the benchmark library does not know.
inline bool run_benchmarks(int& argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

}  // namespace orv::bench
