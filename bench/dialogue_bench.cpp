// Whole passes of the dialogue in memory: market, banner, trade line, results.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/alloc_count.h"
#include "bench/memory_streams.h"
#include "dialogue/dialogue.h"

namespace tradecalc::bench {
namespace {

// The block sizes of the real console.
constexpr std::size_t kBlock = 64 * 1024;

// Eight well-formed passes: both markets, counts on both sides of 1000.
constexpr std::string_view kPasses =
    "1\n7.04,7.25,1000\n"
    "2\n7.04,7.25,1000\n"
    "1\n12.5,13.75,800\n"
    "1\n25.80,24.10,3500\n"
    "2\n3.1415,3.30,1500\n"
    "2\n101.37,99.99,200\n"
    "1\n8.88,9.01,1001\n"
    "2\n15,16.02,999\n";
constexpr std::int64_t kPassesInText = 8;
// Passes per run of the dialogue: enough that starting and ending a run
// does not show in the cost of a pass.
constexpr std::int64_t kRepeats = 2000;

void BM_DialoguePass(benchmark::State& state) {
  std::vector<unsigned char> in_buffer(kBlock);
  std::vector<unsigned char> out_buffer(kBlock);
  std::uint64_t written = 0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    PatternText text = make_pattern_text("", kPasses, kPasses.size() * kRepeats, "");
    ConsoleInput input = make_console_input(pattern_source(text), in_buffer.data(), in_buffer.size());
    ConsoleOutput output = make_console_output(counting_sink(written), out_buffer.data(), out_buffer.size());
    const std::uint64_t allocations_before = allocations_so_far();
    const int status = run_dialogue(input, output);
    allocations += allocations_so_far() - allocations_before;
    if (status != 0) {
      state.SkipWithError("the dialogue did not end at the end of the input");
      return;
    }
  }
  const auto passes = static_cast<double>(kPassesInText * kRepeats);
  const auto runs = static_cast<double>(state.iterations());
  // Each pass writes the prompt, the banner and three result lines; the
  // output per pass is a check that every pass was really made.
  state.counters["out_bytes_per_pass"] = static_cast<double>(written) / (passes * runs);
  state.counters["allocs_per_pass"] = static_cast<double>(allocations) / (passes * runs);
  state.counters["time_per_pass"] =
      benchmark::Counter(passes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DialoguePass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tradecalc::bench
