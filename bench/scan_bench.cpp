// The reads of the dialogue through scan_fields on an in-memory ConsoleInput.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/memory_streams.h"
#include "formatted_io/scan_fields.h"
#include "dialogue/texts.h"
#include "trade/trade.h"

namespace tradecalc::bench {
namespace {

// The block size of the real console input.
constexpr std::size_t kBlock = 64 * 1024;

// Reads `format` into `fields` again and again from an endless repetition of
// `lines`, one read per iteration.
void scan_repeatedly(benchmark::State& state, std::string_view lines, std::string_view format,
                     std::initializer_list<FieldRef> fields) {
  std::vector<unsigned char> buffer(kBlock);
  PatternText text = make_pattern_text("", lines, kEndless, "");
  ConsoleInput input = make_console_input(pattern_source(text), buffer.data(), buffer.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(scan_fields(input, format, fields));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.given));
}

// One "%f" read of a typical number.
void BM_ScanFloat(benchmark::State& state) {
  float value = 0.0f;
  scan_repeatedly(state, "7.04\n25.80\n1000\n12.5\n3.1415\n1500\n99.99\n0.85\n", "%f", {&value});
}
BENCHMARK(BM_ScanFloat);

void BM_ScanMarket(benchmark::State& state) {
  Market market = 0;
  scan_repeatedly(state, "1\n2\n", kMarketFormat, {&market});
}
BENCHMARK(BM_ScanMarket);

void BM_ScanTradeLine(benchmark::State& state) {
  TradeInput trade{};
  scan_repeatedly(state, "7.04,7.25,1000\n12.5, 13.75, 800\n25.80,24.10,3500\n", kTradeFormat,
                  {&trade.buy_price, &trade.sell_price, &trade.shares});
}
BENCHMARK(BM_ScanTradeLine);

// A number of a hundred million digits, read whole by one "%f" read; it has
// to take well under a second and no memory beyond the input block.
constexpr std::uint64_t kHugeDigits = 100'000'000;

struct HugeNumber {
  const char* label;
  PatternText text;
  float expected;
};

// Zeros to repeat: a long body keeps the in-memory source's copying cheap.
const std::string kZeros(4096, '0');

HugeNumber huge_number(std::int64_t variant) {
  switch (variant) {
    case 0:  // every digit significant: the kept digits and the sticky flag decide
      return {"0.123456789...", make_pattern_text("0.", "1234567890", kHugeDigits - 1, ""),
              std::strtof("0.12345678901234567890123456789", nullptr)};
    case 1:  // a share count a hair above the threshold, still 1000 as a float
      return {"1000.000...001", make_pattern_text("1000.", kZeros, kHugeDigits - 5, "1"),
              1000.0f};
    default:  // leading zeros only, which take no digit space at all
      return {"0.000...001", make_pattern_text("0.", kZeros, kHugeDigits - 2, "1"), 0.0f};
  }
}

void BM_ScanHundredMillionDigits(benchmark::State& state) {
  std::vector<unsigned char> buffer(kBlock);
  const HugeNumber number = huge_number(state.range(0));
  state.SetLabel(number.label);
  for (auto _ : state) {
    PatternText text = number.text;
    ConsoleInput input = make_console_input(pattern_source(text), buffer.data(), buffer.size());
    float value = -1.0f;
    const int stored = scan_fields(input, "%f", {&value});
    if (stored != 1 || std::bit_cast<std::uint32_t>(value) != std::bit_cast<std::uint32_t>(number.expected)) {
      state.SkipWithError("the hundred-million-digit number was read wrongly");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kHugeDigits + 1));
}
BENCHMARK(BM_ScanHundredMillionDigits)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tradecalc::bench
