// The gathering output at the end of its buffer: text that reaches the end
// goes out and the rest follows, and an amount is never written past the
// buffer's capacity, whatever room is left when it comes.
#include "formatted_io/console_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/format_amount.h"
#include "tests/guarded_buffer.h"

namespace tradecalc {
namespace {

// Records every byte handed to it and the largest single write.
struct RecordingSink {
  std::string text;
  std::size_t largest_write = 0;
};

void record(void* context, const unsigned char* data, std::size_t size) {
  auto& sink = *static_cast<RecordingSink*>(context);
  sink.text.append(reinterpret_cast<const char*>(data), size);
  sink.largest_write = std::max(sink.largest_write, size);
}

// A small buffer, so that its end is reached without megabytes of text: room
// for the reserve of one longest amount and a few bytes before it.
constexpr std::size_t kCapacity = kMaxAmountChars + 40;
// Bytes after the capacity that nothing may write: one whole amount written
// past the end stays within them, so the overrun is seen, not a crash.
constexpr std::size_t kGuardBytes = kMaxAmountChars;

class GuardedOutput {
 public:
  GuardedOutput()
      : memory_(kCapacity, kGuardBytes),
        output_(make_console_output({record, &sink_}, memory_.data(), memory_.capacity())) {}
  GuardedOutput(const GuardedOutput&) = delete;
  GuardedOutput& operator=(const GuardedOutput&) = delete;

  ConsoleOutput& output() { return output_; }
  const RecordingSink& sink() const { return sink_; }
  bool guard_intact() const { return memory_.guard_intact(); }

 private:
  RecordingSink sink_;
  test::GuardedBuffer memory_;
  ConsoleOutput output_;
};

// Text of `size` bytes whose every byte shows where it stands.
std::string padding(std::size_t size) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

std::string spelled(double amount) {
  char text[kMaxAmountChars];
  return {text, format_amount(amount, text)};
}

// Every amount starts at each offset from a little before the last
// kMaxAmountChars bytes of the buffer to its very end (the buffer already
// full). It pins the reserve put_amounts keeps for one amount: a reserve
// even one byte short writes the longest amount past the capacity.
TEST(ConsoleOutputEnd, AnAmountAtEveryOffsetNearTheEndStaysInsideTheBuffer) {
  const double amounts[] = {
      -DBL_MAX,      // the longest text, exactly kMaxAmountChars
      1004500000.0,  // a buy cost beyond 10^9, 17 chars
      0.0,           // the shortest number, 8 chars
  };
  for (const double amount : amounts) {
    const std::string amount_text = spelled(amount);
    for (std::size_t used = kCapacity - kMaxAmountChars - 2; used <= kCapacity; ++used) {
      GuardedOutput guarded;
      const std::string before = padding(used);
      put_text(guarded.output(), before);
      put_amounts(guarded.output(), "%f\n", &amount, 1);
      flush_output(guarded.output());
      const std::string where = amount_text.substr(0, 12) + "... after " + std::to_string(used) + " bytes";
      EXPECT_TRUE(guarded.guard_intact()) << where;
      EXPECT_LE(guarded.sink().largest_write, kCapacity) << where;
      EXPECT_EQ(guarded.sink().text, before + amount_text + "\n") << where;
    }
  }
}

// Every byte handed to it, write by write.
void record_writes(void* context, const unsigned char* data, std::size_t size) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(reinterpret_cast<const char*>(data), size);
}

// A format cut ahead writes the result without a check per piece when the
// buffer has room for its texts and every amount at their longest, and piece
// by piece otherwise. Starting at each offset around that boundary, with the
// longest amounts and short ones, it must hand the sink the same writes, byte
// for byte and flush for flush, as the format read at run time, and never
// write past the capacity. Pins the room it asks for: one byte less lets the
// longest amounts overrun; a flush of its own would move the writes.
TEST(ConsoleOutputEnd, AFormatCutAheadWritesAndFlushesAsTheFormatText) {
  constexpr std::string_view kFormat = "buy %f\nsell %f\nprofit %f\n";
  constexpr AmountFormat<3> kCut = amount_format<3>(kFormat);
  static_assert(kCut.whole && kCut.most_chars == kFormat.size() - 6 + 3 * kMaxAmountChars);
  constexpr std::size_t kRoom = kCut.most_chars + 40;
  const double longest[] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
  const double short_ones[] = {7072.679960727692, 7216.375, -0.0};
  for (const auto* amounts : {&longest, &short_ones}) {
    for (std::size_t used = kRoom - kCut.most_chars - 2; used <= kRoom; ++used) {
      std::vector<std::string> writes[2];
      for (const bool cut_ahead : {false, true}) {
        test::GuardedBuffer memory(kRoom, 3 * kMaxAmountChars);
        std::vector<std::string>& sink = writes[cut_ahead ? 1 : 0];
        ConsoleOutput output = make_console_output({record_writes, &sink}, memory.data(), memory.capacity());
        put_text(output, padding(used));
        if (cut_ahead) {
          put_amounts(output, kCut, *amounts);
        } else {
          put_amounts(output, kFormat, *amounts, 3);
        }
        flush_output(output);
        EXPECT_TRUE(memory.guard_intact()) << "after " << used << " bytes, cut ahead " << cut_ahead;
      }
      EXPECT_EQ(writes[0], writes[1]) << "after " << used << " bytes";
    }
  }
}

// Text that reaches the end of the buffer, or comes when it is already full,
// goes on after a flush. It pins the flush of a full buffer in put_text:
// without it the text never goes in (the call does not return).
TEST(ConsoleOutputEnd, TextAcrossTheEndGoesOnAfterAFlush) {
  const std::string text = "0123456789";
  for (std::size_t used = kCapacity - text.size() - 1; used <= kCapacity; ++used) {
    GuardedOutput guarded;
    const std::string before = padding(used);
    put_text(guarded.output(), before);
    put_text(guarded.output(), text);
    flush_output(guarded.output());
    EXPECT_TRUE(guarded.guard_intact()) << "after " << used << " bytes";
    EXPECT_LE(guarded.sink().largest_write, kCapacity) << "after " << used << " bytes";
    EXPECT_EQ(guarded.sink().text, before + text) << "after " << used << " bytes";
  }
  // Text of several buffers at once.
  GuardedOutput guarded;
  const std::string long_text = padding(3 * kCapacity + 7);
  put_text(guarded.output(), long_text);
  flush_output(guarded.output());
  EXPECT_TRUE(guarded.guard_intact());
  EXPECT_EQ(guarded.sink().text, long_text);
}

}  // namespace
}  // namespace tradecalc
