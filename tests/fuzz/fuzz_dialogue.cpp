// Fuzz target for the whole dialogue: arbitrary bytes as the input of
// run_dialogue(), in memory. What comes out must
//  - be a sequence of the three texts: prompt, optionally banner and result,
//    again, ending with a prompt or a prompt and banner, the amounts spelled
//    "-"? digits "." six digits, or "inf", "-inf", "nan";
//  - have no more passes than the input has bytes (plus the last prompt), so
//    nothing repeats without consuming input;
//  - end with status 0 at the end of the input (1 when the source's last
//    read fails), with all of the input consumed and the source not asked
//    again after its end;
//  - equal byte for byte what the dialogue model (dialogue_model.h) writes;
//  - equal what the same input with a line end after it gives: the end of
//    the input fails or completes a read exactly as a line end there would.
// The first check does not rely on the model; the others pin the loop down.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formatted_io/console_input.h"
#include "formatted_io/console_output.h"
#include "dialogue/dialogue.h"
#include "numbers/format_amount.h"
#include "dialogue/texts.h"
#include "tests/fuzz/dialogue_model.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/memory_console.h"

namespace tradecalc::fuzz {
namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// Takes one amount from the front of `text`; false if it is not well formed.
bool take_amount(std::string_view& text) {
  for (const std::string_view word : {"inf", "-inf", "nan"}) {
    if (text.starts_with(word)) {
      text.remove_prefix(word.size());
      return true;
    }
  }
  std::size_t i = text.starts_with('-') ? 1 : 0;
  const std::size_t integer_start = i;
  while (i < text.size() && digit(text[i])) ++i;
  if (i == integer_start || i >= text.size() || text[i] != '.') return false;
  ++i;
  for (int decimal = 0; decimal < 6; ++decimal, ++i) {
    if (i >= text.size() || !digit(text[i])) return false;
  }
  text.remove_prefix(i);
  return true;
}

bool take_text(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

bool take_result(std::string_view& text) {
  std::string_view format = kResultFormat;
  for (std::size_t directive = format.find("%f"); directive != std::string_view::npos;
       directive = format.find("%f")) {
    if (!take_text(text, format.substr(0, directive)) || !take_amount(text)) return false;
    format.remove_prefix(directive + 2);
  }
  return take_text(text, format);
}

// Checks the shape of the output and returns the number of prompts.
std::size_t check_shape(std::string_view input, std::string_view output) {
  std::size_t prompts = 0;
  std::string_view rest = output;
  for (;;) {
    if (!take_text(rest, kMarketPrompt))
      fail("output is not a prompt where one belongs", input,
           "at output byte " + std::to_string(output.size() - rest.size()) + ": \"" + escaped(rest, 60) + "\"");
    ++prompts;
    if (rest.empty()) return prompts;
    if (!take_text(rest, kUsageBanner)) continue;
    if (rest.empty()) return prompts;
    if (!take_result(rest))
      fail("the banner is not followed by a well-formed result", input,
           "at output byte " + std::to_string(output.size() - rest.size()) + ": \"" + escaped(rest, 60) + "\"");
    if (rest.empty()) fail("the output ends after a result, not a prompt", input, "");
  }
}

struct Run {
  std::size_t block;
  std::size_t output_capacity;
  bool fail_at_end;
};

std::string run(std::string_view input, const Run& how) {
  MemorySource source{input, how.block, how.fail_at_end};
  std::vector<unsigned char> in_buffer(how.block);
  std::vector<unsigned char> out_buffer(how.output_capacity);
  std::string output;
  ConsoleInput console_input = make_console_input(memory_source(source), in_buffer.data(), in_buffer.size());
  ConsoleOutput console_output = make_console_output(string_sink(output), out_buffer.data(), out_buffer.size());
  const int status = run_dialogue(console_input, console_output);
  const std::string how_text = "blocks of " + std::to_string(how.block) + ", output buffer " +
                               std::to_string(how.output_capacity) +
                               (how.fail_at_end ? ", last read fails" : ", last read ends");
  if (status != (how.fail_at_end ? 1 : 0))
    fail("wrong exit status", input, how_text + ": status " + std::to_string(status));
  if (consumed(source, console_input) != input.size())
    fail("the dialogue stopped before the end of the input", input,
         how_text + ": consumed " + std::to_string(consumed(source, console_input)));
  if (source.reads_after_end != 1)
    fail("the source was asked again after its end", input,
         how_text + ": " + std::to_string(source.reads_after_end) + " reads at the end");
  if (console_output.used != 0) fail("output left unflushed", input, how_text);
  return output;
}

}  // namespace
}  // namespace tradecalc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tradecalc::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The smallest output buffer the output allows, and refills of one byte,
  // push every flush and refill boundary through the loop.
  const std::string small = run(input, {1, tradecalc::kMaxAmountChars, false});
  const std::string large = run(input, {4096, 65536, true});
  const std::size_t prompts = check_shape(input, small);
  if (prompts > size + 1)
    fail("more passes than input bytes", input, std::to_string(prompts) + " prompts for " + std::to_string(size) + " bytes");
  if (large != small) fail("output depends on block sizes", input, "");
  if (run(std::string(input) + '\n', {4096, 65536, false}) != small)
    fail("the end of the input reads differently from a line end there", input, "");
  const DialogueTranscript model = model_dialogue(input);
  if (small != model.output) {
    std::size_t at = 0;
    while (at < small.size() && at < model.output.size() && small[at] == model.output[at]) ++at;
    fail("output differs from the model", input,
         "first difference at output byte " + std::to_string(at) + ": got \"" +
             escaped(std::string_view(small).substr(at), 80) + "\", model \"" +
             escaped(std::string_view(model.output).substr(at), 80) + "\"");
  }
  return 0;
}
