// The input as the reads see it: one byte stream for the whole run, read in
// large blocks from a byte source, with one character of push-back.
//
// Contract: a read looks at the next byte with peek_byte() and either takes it
// with take_byte() or leaves it, so the byte it could not use is the first
// one the next read meets; nothing is ever looked at two bytes ahead, which is
// exactly one character of push-back. Nothing is discarded except by being
// taken. Once the source has reported its end (or an error) the stream stays
// at its end: peek_byte() returns kNoByte and the source is not asked again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tradecalc {

// Where the bytes come from. read() fills up to `capacity` bytes and returns
// how many it stored: 0 at the end of the input, -1 when reading failed.
// It may wait for the bytes to arrive.
struct ByteSource {
  std::ptrdiff_t (*read)(void* context, unsigned char* buffer, std::size_t capacity);
  void* context;
};

// peek_byte()'s answer when the input has ended.
inline constexpr int kNoByte = -1;

struct ConsoleInput {
  ByteSource source;
  unsigned char* buffer;
  std::size_t capacity;
  const unsigned char* next;  // the next unread byte
  const unsigned char* end;   // one past the last buffered byte
  bool ended;                 // the source has ended; nothing more will come
  bool failed;                // ... because a read of it failed
  std::uint64_t block_start;  // where `buffer` starts in the stream, in bytes
};

// An input over `source` that buffers in `buffer` (capacity bytes, not empty).
ConsoleInput make_console_input(ByteSource source, unsigned char* buffer, std::size_t capacity);

// Asks the source for the next block, replacing the buffered bytes: only
// once every buffered byte has been taken. False when the input has ended.
bool refill(ConsoleInput& input);

// The next unread byte (0..255), or kNoByte at the end of the input. Waits
// for input when the buffer is empty.
inline int peek_byte(ConsoleInput& input) {
  if (input.next == input.end && !refill(input)) return kNoByte;
  return *input.next;
}

// Takes the byte that peek_byte() just returned; it must not have been kNoByte.
inline void take_byte(ConsoleInput& input) { ++input.next; }

// How far into the stream the next unread byte lies: every byte taken or
// skipped so far. A read that leaves it unchanged has made no progress.
inline std::uint64_t stream_offset(const ConsoleInput& input) {
  return input.block_start + static_cast<std::uint64_t>(input.next - input.buffer);
}

// Whitespace of the "C" locale: tab, line feed, vertical tab, form feed,
// carriage return and blank.
constexpr bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// is_space() for each byte value, so that skipping whitespace costs one
// lookup a byte.
inline constexpr std::array<bool, 256> kSpaceBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = is_space(c);
  return table;
}();

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

// skip_whitespace() once the buffered bytes are all whitespace: takes
// whitespace across blocks.
void skip_whitespace_across_blocks(ConsoleInput& input);

// Takes every whitespace byte up to the next other byte or the end of the
// input, waiting for further lines as needed. Inline for the common case, a
// few blanks or none before a buffered byte.
inline void skip_whitespace(ConsoleInput& input) {
  // Locals: a byte read may alias the fields, which would be reloaded for each.
  const unsigned char* next = input.next;
  const unsigned char* const end = input.end;
  if (next != end && !kSpaceBytes[*next]) return;  // most often nothing to skip
  while (next != end && kSpaceBytes[*next]) ++next;
  input.next = next;
  if (next == end) skip_whitespace_across_blocks(input);
}

// Takes every byte through the next line feed, or to the end of the input.
void drop_line(ConsoleInput& input);

}  // namespace tradecalc
