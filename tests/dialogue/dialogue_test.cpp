// The dialogue driven in memory: whole transcripts of input bytes against the
// exact output bytes, built from the program's own texts, and the order in
// which output goes out relative to the reads that may wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "formatted_io/console_input.h"
#include "formatted_io/console_output.h"
#include "dialogue/dialogue.h"
#include "numbers/format_amount.h"
#include "dialogue/texts.h"
#include "tests/result_text.h"

namespace tradecalc {
namespace {

// ---- In-memory console -----------------------------------------------------

// Hands out `data` at most `block` bytes per read (and never more than the
// input buffer holds), then reports the end, or a failed read if asked to.
struct StringSource {
  std::string_view data;
  std::size_t block;
  bool fail_at_end = false;
};

std::ptrdiff_t read_string(void* context, unsigned char* buffer, std::size_t capacity) {
  auto& source = *static_cast<StringSource*>(context);
  if (source.data.empty()) return source.fail_at_end ? -1 : 0;
  const std::size_t count = std::min({capacity, source.block, source.data.size()});
  std::memcpy(buffer, source.data.data(), count);
  source.data.remove_prefix(count);
  return static_cast<std::ptrdiff_t>(count);
}

struct StringSink {
  std::string text;
  int writes = 0;
};

void write_string(void* context, const unsigned char* data, std::size_t size) {
  auto& sink = *static_cast<StringSink*>(context);
  sink.text.append(reinterpret_cast<const char*>(data), size);
  ++sink.writes;
}

struct DialogueRun {
  std::string output;
  int status;
  int writes;
};

// The smallest output buffer the console allows is one amount long; the
// largest block sizes match what a piped file delivers.
DialogueRun run(std::string_view input, std::size_t input_capacity, std::size_t output_capacity,
                std::size_t block = SIZE_MAX, bool fail_at_end = false) {
  StringSource source{input, block, fail_at_end};
  StringSink sink;
  std::vector<unsigned char> in_buffer(input_capacity);
  std::vector<unsigned char> out_buffer(output_capacity);
  ConsoleInput console_input = make_console_input({read_string, &source}, in_buffer.data(), in_buffer.size());
  ConsoleOutput console_output = make_console_output({write_string, &sink}, out_buffer.data(), out_buffer.size());
  const int status = run_dialogue(console_input, console_output);
  return {sink.text, status, sink.writes};
}

// ---- Readable transcripts --------------------------------------------------

const std::string P{kMarketPrompt};
const std::string B{kUsageBanner};

// The result text with the three amounts spelled as they must be printed.
constexpr auto R = test::result_text;

// The worked figures of the trade arithmetic for the line 7.04,7.25,N.
const std::string kShanghai1000 = R("7072.679961", "7216.375000", "143.695039");
const std::string kShenzhen1000 = R("7071.679962", "7217.375000", "145.695038");
const std::string kShanghai999 = R("7065.608283", "7209.157624", "143.549432");
const std::string kShanghai1001 = R("7079.752641", "7223.591375", "143.838668");
// Any prices with a share count of 0: only Shanghai's flat charge remains.
const std::string kShanghaiNoShares = R("1.000000", "-1.000000", "-2.000000");
const std::string kShenzhenNoShares = R("0.000000", "0.000000", "0.000000");

// Shows a transcript with the three texts as <P>, <B>, <R> and other
// non-ASCII bytes escaped, so a failure says where two transcripts part.
std::string readable(std::string text) {
  std::string shown;
  const std::string result_head{kResultFormat.substr(0, kResultFormat.find("%f"))};
  for (std::size_t i = 0; i < text.size();) {
    const std::string_view rest = std::string_view(text).substr(i);
    if (rest.starts_with(P)) { shown += "<P>"; i += P.size(); continue; }
    if (rest.starts_with(B)) { shown += "<B>"; i += B.size(); continue; }
    if (rest.starts_with(result_head)) { shown += "<R>"; i += result_head.size(); continue; }
    const auto c = static_cast<unsigned char>(text[i++]);
    if (c == '\n') {
      shown += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

// ---- Transcripts -------------------------------------------------------------

struct DialogueCase {
  const char* name;
  std::string input;
  std::string output;
};

// Names the case in test listings (the case name) instead of dumping its bytes.
void PrintTo(const DialogueCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.name)); }

const std::vector<DialogueCase>& dialogue_cases() {
  using namespace std::string_literals;
  static const std::vector<DialogueCase> cases = {
      // One trade from prompt to result, on each market.
      {"shanghai_worked_figures", "1\n7.04,7.25,1000\n", P + B + kShanghai1000 + P},
      {"shenzhen_worked_figures", "2\n7.04,7.25,1000\n", P + B + kShenzhen1000 + P},
      {"threshold_either_side", "1\n7.04,7.25,999\n1\n7.04,7.25,1001\n",
       P + B + kShanghai999 + P + B + kShanghai1001 + P},
      // Other market numbers ask again, without the banner.
      {"other_markets_ask_again", "3\n0\n-1\n12\n", P + P + P + P + P},
      {"sign_and_zeros_select", "+2\n7.04,7.25,1000\n002\n7.04,7.25,1000\n",
       P + B + kShenzhen1000 + P + B + kShenzhen1000 + P},
      // Beyond 32 bits the number saturates: some C libraries wrap both of
      // these to 1 and would go on with Shanghai.
      {"out_of_range_market_saturates", "4294967297\n-4294967295\n", P + P + P},
      // Empty lines write nothing; the read goes on waiting.
      {"empty_lines", "\n\n \t\n1\n\n\n7.04,7.25,1000\n", P + B + kShanghai1000 + P},
      {"crlf_line_ends", "1\r\n\r\n7.04,7.25,1000\r\n", P + B + kShanghai1000 + P},
      // The trade line in its other spellings.
      {"blanks_after_commas", "1\n7.04, 7.25, 1000\n", P + B + kShanghai1000 + P},
      {"over_three_lines", "1\n7.04,\n7.25,\n1000\n", P + B + kShanghai1000 + P},
      // "1.5": the market read stores 1 and leaves ".5" for the buy price.
      {"fraction_at_prompt", "1.5,7.25,1000\n", P + B + R("503.250000", "7216.375000", "6713.125000") + P},
      // Typed ahead: every read finds its answer without waiting.
      {"type_ahead", "1 7.04,7.25,1000 2\n7.04,7.25,1000\n",
       P + B + kShanghai1000 + P + B + kShenzhen1000 + P},
      // A partial trade line stores the prices and keeps the share count.
      {"partial_line_keeps_shares", "1\n0,0,999\n1\n7.04,7.25\n",
       P + B + kShanghaiNoShares + P + B + kShanghai999 + P},
      // Trade fields start at 0, so a first partial line prints clean zeros.
      {"fields_start_at_zero", "2\n,\n", P + B + kShenzhenNoShares + P},
      {"negative_zero_keeps_sign", "2\n-0,-0,1\n", P + B + R("-0.000000", "0.000000", "0.000000") + P},
      // Input no read can use is dropped with the rest of its line...
      {"junk_at_first_prompt", "abc\n1\n7.04,7.25,1000\n", P + P + B + kShanghai1000 + P},
      {"junk_keeps_market", "1\n7.04,7.25,1000\nabc\n7.04,7.25,999\n",
       P + B + kShanghai1000 + P + B + kShanghai999 + P},
      // A lone sign is taken, not dropped, but stores no market either.
      {"sign_keeps_market", "1\n7.04,7.25,1000\n-\n7.04,7.25,999\n",
       P + B + kShanghai1000 + P + B + kShanghai999 + P},
      {"junk_after_trade_line", "1\n7.04,7.25,1000abc\n7.04,7.25,999\n",
       P + B + kShanghai1000 + P + B + kShanghai999 + P},
      {"blank_before_comma", "1\n7.04 ,7.25,1000\n7.04,7.25,999\n",
       P + B + kShanghaiNoShares + P + B + kShanghai999 + P},
      {"full_width_comma", "1\n7.04\xA3\xAC" "7.25\xA3\xAC" "1000\n7.04,7.25,1000\n",
       P + B + kShanghaiNoShares + P + B + kShanghai1000 + P},
      {"hex_at_prompt", "0x1\n2\n7.04,7.25,1000\n", P + P + P + B + kShenzhen1000 + P},
      // A byte 0xFF where a read begins is junk, not the end of the input: a
      // UTF-16LE file with its byte-order mark FF FE ("1", "7.04,7.25,1000"
      // as Windows PowerShell's ">" writes them) is three junk lines, the
      // last one the 0 byte after the final line feed; and FF where the
      // trade line begins.
      {"utf16le_file_is_junk_lines", "\xFF\xFE" "1\0\r\0\n\0" "7\0.\0" "0\0" "4\0,\0" "7\0.\0" "2\0" "5\0,\0"
                                     "1\0" "0\0" "0\0" "0\0\r\0\n\0"s,
       P + P + P + P},
      {"ff_where_the_trade_line_begins", "1\n\xFF" "7.04,7.25,1000\n2\n7.04,7.25,1000\n",
       P + B + kShanghaiNoShares + P + B + kShenzhen1000 + P},
      // ... but what makes progress stays: the sign, the "1e", the ".".
      {"sign_then_blank", "- 1\n7.04,7.25,1000\n", P + P + B + kShanghai1000 + P},
      {"exponent_without_digits", "1\n1ex\n7.04,7.25,1000\n",
       P + B + kShanghaiNoShares + P + B + kShanghai1000 + P},
      {"lone_point", "1\n.x\n7.04,7.25,1000\n", P + B + kShanghaiNoShares + P + B + kShanghai1000 + P},
      // Amounts beyond every range.
      {"infinite_price", "1\n1e39,1,1\n", P + B + R("inf", "-0.004500", "-inf") + P},
      {"negative_infinite_price", "2\n-1e39,1,1\n", P + B + R("-inf", "0.995500", "inf") + P},
      // inf × 0 is a NaN whose sign bit is set on x86: still "nan".
      {"not_a_number", "2\n1e39,1e39,0\n", P + B + R("nan", "nan", "nan") + P},
      // The end of the input ends the dialogue wherever it comes.
      {"empty_input", "", P},
      {"end_after_market", "1\n", P + B},
      {"end_without_line_end", "1\n7.04,7.25,1000", P + B + kShanghai1000 + P},
      {"end_mid_trade_line", "1\n7.04,7.2", P + B + kShanghaiNoShares + P},
      {"end_after_comma", "2\n7.04,", P + B + kShenzhenNoShares + P},
      {"end_in_dropped_junk", "abc", P + P},
      // Input that ends after a sign, a point or an exponent letter has begun
      // a number: the read fails as it would at any other byte there, storing
      // nothing, and only the next read meets the end of the input.
      {"end_after_sign_at_first_prompt", "-", P + P},
      {"end_after_sign_in_trade_line", "1\n-", P + B + kShanghaiNoShares + P},
      {"end_after_point_in_trade_line", "2\n.", P + B + kShenzhenNoShares + P},
      {"end_after_exponent_letter", "2\n1,1,1\n1\n1e",
       P + B + R("1.004500", "0.995500", "-0.009000") + P + B + R("2.004500", "-0.004500", "-2.009000") + P},
      // The fields keep the last line's values, and the market its last number.
      {"end_after_sign_in_trade_line_keeps_fields", "1\n7.04,7.25,1000\n2\n-",
       P + B + kShanghai1000 + P + B + kShenzhen1000 + P},
      {"end_after_sign_at_prompt_keeps_market", "1\n7.04,7.25,1000\n-", P + B + kShanghai1000 + P + B},
  };
  return cases;
}

class DialogueTranscript : public testing::TestWithParam<DialogueCase> {};

TEST_P(DialogueTranscript, WritesExactBytes) {
  const DialogueCase& c = GetParam();
  // Whole blocks, one byte per refill, and a buffer of one amount: the
  // transcript must not depend on where the blocks break.
  struct Buffers {
    std::size_t input, output, block;
  };
  const Buffers kBuffers[] = {{65536, 65536, SIZE_MAX}, {1, kMaxAmountChars, 1}, {7, 400, 3}};
  for (const Buffers& buffers : kBuffers) {
    const DialogueRun result = run(c.input, buffers.input, buffers.output, buffers.block);
    EXPECT_EQ(readable(result.output), readable(c.output))
        << "input buffer " << buffers.input << ", output buffer " << buffers.output;
    EXPECT_EQ(result.output == c.output, true) << "bytes differ";
    EXPECT_EQ(result.status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogueTranscript, testing::ValuesIn(dialogue_cases()),
                         [](const testing::TestParamInfo<DialogueCase>& param_info) { return param_info.param.name; });

TEST(Dialogue, EveryPassWritesTheWholeBanner) {
  const DialogueRun result = run("1\n0,0,0\n2\n0,0,0\n1\n0,0,0\n", 4096, 4096);
  EXPECT_EQ(result.output, P + B + kShanghaiNoShares + P + B + kShenzhenNoShares + P + B + kShanghaiNoShares + P);
  EXPECT_EQ(B.size(), 170u);
}

TEST(Dialogue, FailedReadEndsWithStatusOne) {
  const DialogueRun result = run("1\n7.04,7.25,1000\n", 4096, 4096, SIZE_MAX, /*fail_at_end=*/true);
  EXPECT_EQ(readable(result.output), readable(P + B + kShanghai1000 + P));
  EXPECT_EQ(result.status, 1);
}

// A junk line of a megabyte at the prompt costs one pass, not one per byte.
TEST(Dialogue, LongJunkLineIsDroppedWhole) {
  std::string input(1 << 20, 'x');
  input += "\n2\n7.04,7.25,1000\n";
  const DialogueRun result = run(input, 4096, 4096);
  EXPECT_EQ(readable(result.output), readable(P + P + B + kShenzhen1000 + P));
}

// ---- Output timing ---------------------------------------------------------

// Hands out one chunk per read, as a console hands out one typed line, and
// flushes the pending output first as the real console's source does; it
// records what the user had seen at each moment the program would wait.
struct TypingSource {
  std::vector<std::string> chunks;
  std::size_t next = 0;
  ConsoleOutput* output = nullptr;
  const StringSink* sink = nullptr;
  std::vector<std::string> seen_at_read;
};

std::ptrdiff_t read_typed(void* context, unsigned char* buffer, std::size_t capacity) {
  auto& source = *static_cast<TypingSource*>(context);
  flush_output(*source.output);
  source.seen_at_read.push_back(readable(source.sink->text));
  if (source.next == source.chunks.size()) return 0;
  const std::string& chunk = source.chunks[source.next++];
  EXPECT_LE(chunk.size(), capacity);
  std::memcpy(buffer, chunk.data(), chunk.size());
  return static_cast<std::ptrdiff_t>(chunk.size());
}

std::vector<std::string> seen_while_waiting(std::vector<std::string> chunks) {
  StringSink sink;
  unsigned char in_buffer[4096];
  unsigned char out_buffer[4096];
  ConsoleOutput output = make_console_output({write_string, &sink}, out_buffer, sizeof out_buffer);
  TypingSource source{std::move(chunks), 0, &output, &sink, {}};
  ConsoleInput input = make_console_input({read_typed, &source}, in_buffer, sizeof in_buffer);
  EXPECT_EQ(run_dialogue(input, output), 0);
  return source.seen_at_read;
}

// Each text is gathered before the read that waits for its answer, and no
// read asks for more input than it needs: after "1000\n" the results come
// without waiting for another line.
TEST(DialogueTiming, EachAnswerIsAskedForAfterItsText) {
  const std::string first = P + B + kShanghai1000 + P;
  const std::string second = first + B;  // the junk line is dropped; the market stays 1
  const std::string third = second + kShanghai999 + P;
  const std::vector<std::string> expected = {
      readable(P),      readable(P + B),
      readable(first),  readable(second),
      readable(second), readable(third),
      readable(third + B + kShenzhen1000 + P),
  };
  EXPECT_EQ(seen_while_waiting({"1\n", "7.04,7.25,1000\n", "abc\n", "\n", "7.04,7.25,999\n", "2 7.04,7.25,1000\n"}),
            expected);
}

TEST(DialogueTiming, TypedAheadLineIsAnsweredWithoutWaiting) {
  const std::vector<std::string> expected = {
      readable(P),
      readable(P + B + kShanghai1000 + P + B + kShenzhen1000 + P),
  };
  EXPECT_EQ(seen_while_waiting({"1 7.04,7.25,1000 2 7.04,7.25,1000\n"}), expected);
}

// With all input at hand the dialogue itself does not hand out text by text:
// the sink is written once, at the end.
TEST(DialogueTiming, InputAtHandIsAnsweredInOneWrite) {
  std::string input;
  for (int pass = 0; pass < 50; ++pass) input += "1\n7.04,7.25,1000\n";
  const DialogueRun result = run(input, 65536, 65536);
  EXPECT_EQ(result.writes, 1);
  EXPECT_EQ(result.output.size(), 50 * (P.size() + B.size() + kShanghai1000.size()) + P.size());
}

}  // namespace
}  // namespace tradecalc
