// Inputs of gigabytes, generated as they are read, through the whole
// dialogue in memory: the counters that grow with the input must not wrap.
//
// - The stream offset, which tells a read that made progress from one that
//   did not, counts past 4 GiB: a read that takes exactly 2^32 bytes is
//   progress, and once the stream is past 2^32 bytes, where a read starts and
//   where it stopped still compare as they should (the end of the input after
//   nothing but whitespace ends the dialogue; a byte no read can use is
//   dropped with its line, once).
// - The count of digit places, which moves the decimal exponent once per
//   digit skipped after the point or dropped before it, counts past 2^31 both
//   ways.
//
// Runs of the value they protect, not compile-time checks of one type's
// range: a counter can be narrowed in the stream, in a local that holds a
// copy of it, or in an expression, and only input that reaches 2^31 and 2^32
// shows each of them. A few seconds for each case natively.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogue/dialogue.h"
#include "dialogue/texts.h"
#include "tests/result_text.h"
#include "formatted_io/console_input.h"
#include "formatted_io/console_output.h"

namespace tradecalc {
namespace {

constexpr std::uint64_t k2To31 = std::uint64_t{1} << 31;
constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;

// The input as pieces, each a text repeated a number of times, made as the
// reader asks for it: gigabytes of input cost no memory.
struct Piece {
  std::string text;
  std::uint64_t times;
};

struct GeneratedSource {
  std::vector<Piece> pieces;
  std::size_t piece = 0;
  std::uint64_t at = 0;  // bytes of the current piece already handed out
};

std::ptrdiff_t read_generated(void* context, unsigned char* buffer, std::size_t capacity) {
  auto& source = *static_cast<GeneratedSource*>(context);
  std::size_t filled = 0;
  while (filled < capacity && source.piece < source.pieces.size()) {
    const Piece& piece = source.pieces[source.piece];
    const std::uint64_t size = piece.text.size() * piece.times;
    const std::size_t room = capacity - filled;
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(room, size - source.at));
    if (piece.text.size() == 1) {
      std::memset(buffer + filled, piece.text[0], count);
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        buffer[filled + i] = static_cast<unsigned char>(piece.text[(source.at + i) % piece.text.size()]);
      }
    }
    filled += count;
    source.at += count;
    if (source.at == size) {
      ++source.piece;
      source.at = 0;
    }
  }
  return static_cast<std::ptrdiff_t>(filled);
}

// A dialogue that should have ended but goes on writing fills no memory: past
// a megabyte the sink stops it.
void write_bounded(void* context, const unsigned char* data, std::size_t size) {
  auto& text = *static_cast<std::string*>(context);
  if (text.size() + size > (1u << 20)) {
    throw std::runtime_error("more than a megabyte of output: a dialogue that does not end");
  }
  text.append(reinterpret_cast<const char*>(data), size);
}

std::string run(std::vector<Piece> pieces, int& status) {
  GeneratedSource source{std::move(pieces)};
  std::string output;
  std::vector<unsigned char> in_buffer(64 * 1024), out_buffer(64 * 1024);
  ConsoleInput input = make_console_input({read_generated, &source}, in_buffer.data(), in_buffer.size());
  ConsoleOutput console_output = make_console_output({write_bounded, &output}, out_buffer.data(), out_buffer.size());
  status = run_dialogue(input, console_output);
  return output;
}

// The result text with the amounts as printed.
constexpr auto results = test::result_text;

const std::string P{kMarketPrompt};
const std::string B{kUsageBanner};
const std::string kShenzhen1000 = results("7071.679962", "7217.375000", "145.695038");
const std::string kShenzhenNoShares = results("0.000000", "0.000000", "0.000000");

// The trade read takes 2^32 - 1 digits and an "e" and stops at the "x": it
// stored nothing but made progress, so the "x" is not dropped by it but met
// by the market read, which drops its line (the market stays 2). From there
// on the stream is past 2^32 bytes: the last trade read meets the end after
// a line end only, which ends the dialogue.
TEST(CounterWidths, AReadOfExactly4GiBIsProgressAndOffsetsPastItCompare) {
  int status = -1;
  const std::string output = run({{"2\n", 1}, {"1", k2To32 - 1}, {"ex\n7.04,7.25,1000\n2\n", 1}}, status);
  EXPECT_EQ(output, P + B + kShenzhenNoShares + P + B + kShenzhen1000 + P + B);
  EXPECT_EQ(status, 0);
}

// 7.04 with 2^31 + 1000 zeros after the point and 1000 with as many zeros
// dropped after it, each brought back by its exponent: the worked figures.
TEST(CounterWidths, DigitPlacesPast2To31MoveTheExponentBothWays) {
  constexpr std::uint64_t kZeros = k2To31 + 1000;
  int status = -1;
  const std::string output = run({{"2\n0.", 1},
                                  {"0", kZeros},
                                  {"704e" + std::to_string(kZeros + 1) + ",7.25,1000", 1},
                                  {"0", kZeros},
                                  {"e-" + std::to_string(kZeros) + "\n", 1}},
                                 status);
  EXPECT_EQ(output, P + B + kShenzhen1000 + P);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tradecalc
