// Fuzz target for the reader: arbitrary bytes read with each of the two
// formats, again and again until the end of the input, compared after every
// read with the model in reader_model.h: the answer, every field bit for bit
// (stored or kept) and how far the read got.
// A read that gets nowhere is followed by skipping one byte, so the whole
// input is read and the loop ends.
//
// Each input runs with blocks of 1, 3 and 4096 bytes, so that numbers and
// separators straddle the reader's refills.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formatted_io/console_input.h"
#include "formatted_io/scan_fields.h"
#include "dialogue/texts.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/memory_console.h"
#include "tests/fuzz/reader_model.h"

namespace tradecalc::fuzz {
namespace {

constexpr std::size_t kBlocks[] = {1, 3, 4096};

struct Step {
  std::string_view bytes;
  std::string_view format;
  std::size_t read_number;
};

std::string where(const Step& step, int got, int want, std::size_t position, std::size_t model_position) {
  return std::string(step.format) + " read #" + std::to_string(step.read_number) + ": answered " +
         std::to_string(got) + " (model " + std::to_string(want) + "), stopped at byte " +
         std::to_string(position) + " (model " + std::to_string(model_position) + ")";
}

// Runs the reads until one answers kEndOfInput; `read` makes one read on the
// real input and one on the model and checks them against each other.
template <typename Read>
void read_to_end(std::string_view bytes, std::size_t block, Read read) {
  MemorySource source{bytes, block};
  unsigned char buffer[4096];
  ConsoleInput input = make_console_input(memory_source(source), buffer, block);
  ModelInput model{bytes};
  for (std::size_t reads = 0;; ++reads) {
    if (reads > bytes.size() + 1) fail("more reads than bytes", bytes, std::to_string(reads) + " reads");
    const std::size_t before = consumed(source, input);
    const Step step{bytes, "", reads};
    if (read(input, model, source, step) == kEndOfInput) break;
    if (consumed(source, input) == before) {
      // Stuck at a byte no read can take: step over it on both sides.
      if (peek_byte(input) == kNoByte) fail("no progress at the end of the input", bytes, "");
      take_byte(input);
      ++model.position;
      ++model.taken;
    }
  }
  if (consumed(source, input) != bytes.size() || !input.ended || input.failed)
    fail("the reads ended before the input did", bytes,
         "consumed " + std::to_string(consumed(source, input)) + " of " + std::to_string(bytes.size()));
}

void check_position(const Step& step, int got, int want, const ConsoleInput& input, const MemorySource& source,
                    const ModelInput& model) {
  const std::size_t position = consumed(source, input);
  if (got != want || position != model.position)
    fail("read disagrees with the model", step.bytes, where(step, got, want, position, model.position));
}

void fuzz_market_reads(std::string_view bytes, std::size_t block) {
  // Both start from a value no read stores first, so a stray store shows.
  std::int32_t market = -12345;
  std::int32_t model_market = -12345;
  read_to_end(bytes, block, [&](ConsoleInput& input, ModelInput& model, MemorySource& source, Step step) {
    step.format = kMarketFormat;
    const int got = scan_fields(input, kMarketFormat, {&market});
    const int want = model_read_market(model, model_market);
    check_position(step, got, want, input, source, model);
    if (market != model_market)
      fail("%d stored a different value", bytes,
           where(step, got, want, model.position, model.position) + ": " + std::to_string(market) + " (model " +
               std::to_string(model_market) + ")");
    return got;
  });
}

void fuzz_trade_reads(std::string_view bytes, std::size_t block) {
  // Distinct starting values, one a negative zero, so a field that is
  // stored when it should keep its value (or the reverse) shows.
  float fields[3] = {-0.0f, 1.5f, -3.0e38f};
  float model_fields[3] = {-0.0f, 1.5f, -3.0e38f};
  read_to_end(bytes, block, [&](ConsoleInput& input, ModelInput& model, MemorySource& source, Step step) {
    step.format = kTradeFormat;
    const int got = scan_fields(input, kTradeFormat, {&fields[0], &fields[1], &fields[2]});
    const int want = model_read_trade(model, model_fields);
    check_position(step, got, want, input, source, model);
    for (int i = 0; i < 3; ++i) {
      if (!same_bits(fields[i], model_fields[i]))
        fail("%f stored a different value", bytes,
             where(step, got, want, model.position, model.position) + ": field " + std::to_string(i) + " is " +
                 describe(fields[i]) + ", model " + describe(model_fields[i]));
    }
    return got;
  });
}

}  // namespace
}  // namespace tradecalc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::size_t block : tradecalc::fuzz::kBlocks) {
    tradecalc::fuzz::fuzz_market_reads(bytes, block);
    tradecalc::fuzz::fuzz_trade_reads(bytes, block);
  }
  return 0;
}
