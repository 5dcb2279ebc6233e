/*
 * Refills the block buffer from its source and runs the two skips that can cross block ends. Both
 * move `next` directly and call refill() only once it meets `end`, because refill() overwrites the
 * buffer.
 */
#include "formatted_io/console_input.h"

#include <cstring>

namespace tradecalc {

ConsoleInput make_console_input(ByteSource source, unsigned char* buffer, std::size_t capacity) {
  // `next` equal to `end` means empty, so the first peek reads the source.
  return {source, buffer, capacity, buffer, buffer, false, false, 0};
}

bool refill(ConsoleInput& input) {
  if (input.ended) return false;
  // Every buffered byte has been taken, so the next block starts where this one ends.
  input.block_start += static_cast<std::uint64_t>(input.end - input.buffer);
  const std::ptrdiff_t count = input.source.read(input.source.context, input.buffer, input.capacity);
  if (count <= 0) {
    input.ended = true;
    input.failed = count < 0;
    // Empties the buffer, so later peeks come back to the `ended` check and stream_offset() stays
    // at the total taken.
    input.next = input.end = input.buffer;
    return false;
  }
  input.next = input.buffer;
  input.end = input.buffer + count;
  return true;
}

void skip_whitespace_across_blocks(ConsoleInput& input) {
  for (;;) {
    if (input.next == input.end && !refill(input)) return;
    while (input.next != input.end && is_space(*input.next)) ++input.next;
    if (input.next != input.end) return;
  }
}

void drop_line(ConsoleInput& input) {
  for (;;) {
    if (input.next == input.end && !refill(input)) return;
    const auto size = static_cast<std::size_t>(input.end - input.next);
    const void* line_feed = std::memchr(input.next, '\n', size);
    // Without a line feed the whole block is taken and the search continues in the next.
    const unsigned char* stop = line_feed ? static_cast<const unsigned char*>(line_feed) + 1 : input.end;
    input.next = stop;
    if (line_feed) return;
  }
}

}  // namespace tradecalc
