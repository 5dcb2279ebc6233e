/*
 * Serves benchmark input from a cursor, `given`, that read_pattern moves through head, repeated
 * body and tail, and swallows output by adding its size to a counter. Both ends hold only a
 * pointer to the caller's object, so that object must outlive the stream using it.
 */
#include "bench/memory_streams.h"

#include <algorithm>
#include <cstring>

namespace tradecalc::bench {
namespace {

std::ptrdiff_t read_pattern(void* context, unsigned char* buffer, std::size_t capacity) {
  PatternText& text = *static_cast<PatternText*>(context);
  std::size_t filled = 0;
  while (filled < capacity) {
    const std::size_t room = capacity - filled;
    const char* from = nullptr;
    std::size_t size = 0;
    if (text.given < text.head.size()) {
      from = text.head.data() + text.given;
      size = text.head.size() - static_cast<std::size_t>(text.given);
    } else if (const std::uint64_t in_body = text.given - text.head.size(); in_body < text.body_bytes) {
      // Finds the place within one copy of the body, which must not be empty here. With a 4-byte
      // body, body_bytes 10 and in_body 9, offset is 1 and min(3, 1) cuts the piece to 1 byte.
      const std::size_t offset = static_cast<std::size_t>(in_body % text.body.size());
      from = text.body.data() + offset;
      size = static_cast<std::size_t>(std::min<std::uint64_t>(text.body.size() - offset, text.body_bytes - in_body));
    } else if (const std::uint64_t in_tail = in_body - text.body_bytes; in_tail < text.tail.size()) {
      from = text.tail.data() + in_tail;
      size = text.tail.size() - static_cast<std::size_t>(in_tail);
    } else {
      break;
    }
    size = std::min(size, room);
    std::memcpy(buffer + filled, from, size);
    filled += size;
    text.given += size;
  }
  return static_cast<std::ptrdiff_t>(filled);
}

void write_counted(void* context, const unsigned char*, std::size_t size) {
  *static_cast<std::uint64_t*>(context) += size;
}

}  // namespace

ByteSource pattern_source(PatternText& text) { return {read_pattern, &text}; }

ByteSink counting_sink(std::uint64_t& bytes) { return {write_counted, &bytes}; }

}  // namespace tradecalc::bench
