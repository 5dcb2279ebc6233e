// compute_trade on typical trades: both markets, counts on both sides of the
// threshold.
#include <benchmark/benchmark.h>

#include <array>

#include "trade/trade.h"

namespace tradecalc::bench {
namespace {

struct Case {
  Market market;
  TradeInput trade;
};

// Share counts 999, 1000 and 1001 stay close around the threshold, and two rows sell below the
// buying price, so losses are computed too.
constexpr std::array<Case, 8> kTrades{{
    {kShanghai, {7.04f, 7.25f, 1000.0f}},
    {kShenzhen, {7.04f, 7.25f, 1000.0f}},
    {kShanghai, {12.5f, 13.75f, 800.0f}},
    {kShanghai, {25.8f, 24.1f, 3500.0f}},
    {kShenzhen, {3.1415f, 3.3f, 1500.0f}},
    {kShenzhen, {101.37f, 99.99f, 200.0f}},
    {kShanghai, {8.88f, 9.01f, 1001.0f}},
    {kShenzhen, {15.0f, 16.02f, 999.0f}},
}};

void BM_ComputeTrade(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    // Index 8 wraps to row 0, so successive calls get different inputs; DoNotOptimize keeps the
    // unused result from being optimised away.
    const Case& c = kTrades[i++ % kTrades.size()];
    benchmark::DoNotOptimize(compute_trade(c.market, c.trade));
  }
}
BENCHMARK(BM_ComputeTrade);

}  // namespace
}  // namespace tradecalc::bench
