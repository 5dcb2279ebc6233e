// The output as the dialogue writes it: bytes gathered in a buffer and handed
// to a byte sink in large blocks.
#pragma once

#include <cstddef>
#include <string_view>

namespace tradecalc {

// Where the bytes go. write() takes all `size` bytes or drops what it could
// not write: a failed write is not reported and does not stop the program.
struct ByteSink {
  void (*write)(void* context, const unsigned char* data, std::size_t size);
  void* context;
};

struct ConsoleOutput {
  ByteSink sink;
  unsigned char* buffer;
  std::size_t capacity;
  std::size_t used;
};

// An output over `sink` that gathers in `buffer` (capacity bytes, at least
// kMaxAmountChars).
ConsoleOutput make_console_output(ByteSink sink, unsigned char* buffer, std::size_t capacity);

// Hands everything gathered to the sink.
void flush_output(ConsoleOutput& output);

// Gathers `text`, flushing first when the buffer has no room for it.
void put_text(ConsoleOutput& output, std::string_view text);

// Writes `format` with each "%f" replaced by the next of `amounts` as
// format_amount() spells it; the format holds exactly `count` of them.
void put_amounts(ConsoleOutput& output, std::string_view format, const double* amounts, std::size_t count);

}  // namespace tradecalc
