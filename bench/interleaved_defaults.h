#pragma once
// Google Benchmark's start-up with interleaved repetitions as the defaults
// (ratios against a baseline want them), which the command line can still
// override: its own flags come after them.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace gh::bench {

// False when an argument is unknown (reported).
inline bool InitializeInterleaved(int argc, char** argv, int repetitions) {
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string times = "--benchmark_repetitions=" + std::to_string(repetitions);
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + 1, {interleave.data(), times.data(), aggregates.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace gh::bench
