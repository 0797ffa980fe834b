#pragma once

// Figures a benchmark program keeps while it runs and prints after the
// Google Benchmark table: ratios between its cases and notes such as
// per-process breakdowns.

#include <string>

namespace bench {

void keep(const std::string& name, double value);
// Printed after the table, in the order given.
void note(const std::string& text);
// A closing line "label: numerator / denominator = r" once both figures are kept.
void ratio(const std::string& label, const std::string& numerator, const std::string& denominator);

// Runs the registered benchmarks, then prints the notes and ratios.
int run_benchmarks(int argc, char** argv);

}  // namespace bench
