#include <benchmark/benchmark.h>

#include "trade/float_env.h"

int main(int argc, char** argv) {
  // The same floating-point environment as the program itself.
  tradecalc::use_double_rounding();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
