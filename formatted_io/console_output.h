// The output as the dialogue writes it: bytes gathered in a buffer and handed
// to a byte sink in large blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

#include "numbers/format_amount.h"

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

// put_text() for a text longer than the room left: gathers it in parts,
// flushing each time the buffer is full.
void put_text_in_parts(ConsoleOutput& output, std::string_view text);

// Gathers `text`, flushing first when the buffer has no room for it. Inline:
// a text of a size known where it is called is then copied without a call.
inline void put_text(ConsoleOutput& output, std::string_view text) {
  if (text.size() > output.capacity - output.used) return put_text_in_parts(output, text);
  std::memcpy(output.buffer + output.used, text.data(), text.size());
  output.used += text.size();
}

// Writes `amount` as format_amount() spells it, straight into the buffer,
// flushing first when less than kMaxAmountChars are left.
inline void put_amount(ConsoleOutput& output, double amount) {
  if (output.capacity - output.used < kMaxAmountChars) flush_output(output);
  output.used += format_amount(amount, reinterpret_cast<char*>(output.buffer + output.used));
}

// Writes `format` with each "%f" replaced by the next of `amounts` as
// format_amount() spells it; the format holds exactly `count` of them.
void put_amounts(ConsoleOutput& output, std::string_view format, const double* amounts, std::size_t count);

// A format with N "%f" in it, cut at compile time into the N + 1 texts
// around them; `whole` is false when the format holds another number of "%f".
template <std::size_t N>
struct AmountFormat {
  std::array<std::string_view, N + 1> texts;
  bool whole;
  std::size_t most_chars;  // the texts and N amounts of kMaxAmountChars
};

template <std::size_t N>
consteval AmountFormat<N> amount_format(std::string_view format) {
  AmountFormat<N> cut{{}, true, N * kMaxAmountChars};
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t directive = format.find("%f");
    if (directive == std::string_view::npos) return {{}, false, 0};
    cut.texts[i] = format.substr(0, directive);
    format.remove_prefix(directive + 2);
  }
  cut.texts[N] = format;
  cut.whole = format.find("%f") == std::string_view::npos;
  for (const std::string_view text : cut.texts) cut.most_chars += text.size();
  return cut;
}

// put_amounts() for a format cut ahead: the same bytes and the same flushes,
// without looking for the directives.
template <std::size_t N>
void put_amounts(ConsoleOutput& output, const AmountFormat<N>& format, const double (&amounts)[N]) {
  if (output.capacity - output.used < format.most_chars) {
    // Near the end of the buffer: text by text, each flushing where it must.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((put_text(output, format.texts[I]), put_amount(output, amounts[I])), ...);
    }(std::make_index_sequence<N>());
    put_text(output, format.texts[N]);
    return;
  }
  // Room for all of it, so no piece would flush: no check per piece.
  // Unrolled, so that each text's size is a constant where it is copied.
  unsigned char* out = output.buffer + output.used;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((std::memcpy(out, format.texts[I].data(), format.texts[I].size()), out += format.texts[I].size(),
      out += format_amount(amounts[I], reinterpret_cast<char*>(out))),
     ...);
  }(std::make_index_sequence<N>());
  std::memcpy(out, format.texts[N].data(), format.texts[N].size());
  output.used = static_cast<std::size_t>(out + format.texts[N].size() - output.buffer);
}

}  // namespace tradecalc
