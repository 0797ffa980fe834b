/*
 * Holds named figures, closing notes and requested ratios in function-local statics, so any
 * benchmark in the program can record them while it runs. run_benchmarks runs Google Benchmark
 * first, then prints every note in the order given and each ratio whose two figures were kept.
 */
#include "figures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

namespace bench {

namespace {

std::map<std::string, double>& figures() {
  static std::map<std::string, double> kept;
  return kept;
}

std::vector<std::string>& closing_lines() {
  static std::vector<std::string> lines;
  return lines;
}

struct Ratio {
  std::string label, numerator, denominator;
};

std::vector<Ratio>& ratios() {
  static std::vector<Ratio> asked;
  return asked;
}

}  // namespace

// A later keep under the same name replaces the earlier value.
void keep(const std::string& name, double value) { figures()[name] = value; }
void note(const std::string& text) { closing_lines().push_back(text); }
void ratio(const std::string& label, const std::string& numerator, const std::string& denominator) {
  ratios().push_back({label, numerator, denominator});
}

int run_benchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Returns 1 before any benchmark runs if arguments are left over that Google Benchmark did not
  // consume.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& line : closing_lines()) std::printf("%s\n", line.c_str());
  for (const auto& r : ratios()) {
    const auto& kept = figures();
    // A ratio is skipped without a line when either figure was never kept, or when the denominator
    // is zero, which also avoids dividing by zero.
    if (!kept.contains(r.numerator) || !kept.contains(r.denominator) || kept.at(r.denominator) == 0) continue;
    std::printf("%s: %s / %s = %.2f\n", r.label.c_str(), r.numerator.c_str(), r.denominator.c_str(),
                kept.at(r.numerator) / kept.at(r.denominator));
  }
  return 0;
}

}  // namespace bench
