/*
 * Gathers output in a caller-owned buffer and hands it to the sink when room runs out or
 * flush_output is called. The functions share `used`: the bytes before it are waiting to go out,
 * and new ones are placed from there. put_amounts formats straight into the buffer when the text
 * is sure to fit, and otherwise goes piece by piece through put_text.
 */
#include "dialogue/console_output.h"

#include <algorithm>
#include <cstring>

#include "dialogue/format_amount.h"

namespace tradecalc {

ConsoleOutput make_console_output(ByteSink sink, unsigned char* buffer, std::size_t capacity) {
  return {sink, buffer, capacity, 0};
}

void flush_output(ConsoleOutput& output) {
  if (output.used == 0) return;
  output.sink.write(output.sink.context, output.buffer, output.used);
  output.used = 0;
}

// Text longer than the buffer goes out in several blocks; capacity must not be zero, or the loop
// would never advance.
void put_text(ConsoleOutput& output, std::string_view text) {
  while (!text.empty()) {
    if (output.used == output.capacity) flush_output(output);
    const std::size_t part = std::min(text.size(), output.capacity - output.used);
    std::memcpy(output.buffer + output.used, text.data(), part);
    output.used += part;
    text.remove_prefix(part);
  }
}

void put_amounts(ConsoleOutput& output, std::string_view format, const double* amounts, std::size_t count) {
  // The usual case: the whole text fits in the room left (or once the buffer
  // is flushed), so its pieces go straight in without a check each.
  const std::size_t longest = format.size() + count * kMaxAmountChars;
  if (output.capacity - output.used < longest) flush_output(output);
  if (output.capacity - output.used >= longest) {
    char* out = reinterpret_cast<char*>(output.buffer + output.used);
    for (std::size_t written = 0; written < count; ++written) {
      const std::size_t directive = format.find("%f");
      if (directive == std::string_view::npos) break;
      std::memcpy(out, format.data(), directive);
      out += directive;
      out += format_amount(amounts[written], out);
      format.remove_prefix(directive + 2);
    }
    // Copies what follows the last amount placed, including any "%f" left without an amount.
    std::memcpy(out, format.data(), format.size());
    out += format.size();
    output.used = static_cast<std::size_t>(reinterpret_cast<unsigned char*>(out) - output.buffer);
    return;
  }
  // Reached only when even an empty buffer is shorter than `longest`. An amount is never split, so
  // capacity must still be at least kMaxAmountChars.
  std::size_t written = 0;
  for (std::size_t directive = format.find("%f"); directive != std::string_view::npos && written < count;
       directive = format.find("%f")) {
    put_text(output, format.substr(0, directive));
    if (output.capacity - output.used < kMaxAmountChars) flush_output(output);
    output.used += format_amount(amounts[written++], reinterpret_cast<char*>(output.buffer + output.used));
    format.remove_prefix(directive + 2);
  }
  put_text(output, format);
}

}  // namespace tradecalc
