/*
 * Gathers bytes in a buffer and passes them to the sink when room runs out or flush_output() is
 * called. `used` is the write position that the text and amount writers share, and bytes gathered
 * last stay unsent until a flush.
 */
#include "formatted_io/console_output.h"

#include <algorithm>
#include <cstring>


namespace tradecalc {

ConsoleOutput make_console_output(ByteSink sink, unsigned char* buffer, std::size_t capacity) {
  return {sink, buffer, capacity, 0};
}

void flush_output(ConsoleOutput& output) {
  if (output.used == 0) return;
  output.sink.write(output.sink.context, output.buffer, output.used);
  output.used = 0;
}

void put_text_in_parts(ConsoleOutput& output, std::string_view text) {
  while (!text.empty()) {
    if (output.used == output.capacity) flush_output(output);
    // With capacity 400 and 390 used, a 25-byte text puts in 10, flushes, then puts in 15.
    const std::size_t part = std::min(text.size(), output.capacity - output.used);
    std::memcpy(output.buffer + output.used, text.data(), part);
    output.used += part;
    text.remove_prefix(part);
  }
}

void put_amounts(ConsoleOutput& output, std::string_view format, const double* amounts, std::size_t count) {
  for (std::size_t written = 0; written < count; ++written) {
    const std::size_t directive = format.find("%f");
    if (directive == std::string_view::npos) break;
    put_text(output, format.substr(0, directive));
    put_amount(output, amounts[written]);
    format.remove_prefix(directive + 2);
  }
  // The text after the last replaced directive; amounts beyond the directives found are not
  // written.
  put_text(output, format);
}

}  // namespace tradecalc
