// format_amount on amounts of the size a trade gives, checked against the C
// library's "%f" first so that a fast wrong answer cannot pass as a result.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string_view>

#include "numbers/format_amount.h"

namespace tradecalc::bench {
namespace {

constexpr std::array<double, 8> kAmounts{
    7072.679960727692, 7216.375, 143.69503927230835, -1.0,
    0.0,               123456.78125, 12345678.9,     -0.000123456,
};

bool agrees_with_printf(double amount) {
  char ours[kMaxAmountChars];
  char theirs[400];
  const std::size_t size = format_amount(amount, ours);
  const int their_size = std::snprintf(theirs, sizeof theirs, "%f", amount);
  return std::string_view(ours, size) == std::string_view(theirs, static_cast<std::size_t>(their_size));
}

void BM_FormatAmount(benchmark::State& state) {
  for (double amount : kAmounts) {
    if (!agrees_with_printf(amount)) {
      state.SkipWithError("format_amount disagrees with printf \"%f\"");
      return;
    }
  }
  char text[kMaxAmountChars];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(format_amount(kAmounts[i++ % kAmounts.size()], text));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FormatAmount);

}  // namespace
}  // namespace tradecalc::bench
