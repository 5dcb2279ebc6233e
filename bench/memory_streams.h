// In-memory ends for the dialogue's streams, so the benchmarks measure the
// program's own work and not the kernel's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "formatted_io/console_input.h"
#include "formatted_io/console_output.h"

namespace tradecalc::bench {

inline constexpr std::uint64_t kEndless = std::numeric_limits<std::uint64_t>::max();

// An input of `head`, then `body` repeated until body_bytes bytes of it have
// been given (cut off mid-body if that is where the count ends), then `tail`,
// then its end. With body_bytes == kEndless it never ends.
struct PatternText {
  std::string_view head;
  std::string_view body;
  std::uint64_t body_bytes = 0;
  std::string_view tail;
  std::uint64_t given = 0;  // bytes handed out so far
};

// The PatternText of head, body_bytes bytes of body, and tail, none given yet.
inline PatternText make_pattern_text(std::string_view head, std::string_view body, std::uint64_t body_bytes,
                                     std::string_view tail) {
  return {head, body, body_bytes, tail, 0};
}

// A ByteSource over a PatternText (its context), copying into the buffer as a
// read of a pipe would.
ByteSource pattern_source(PatternText& text);

// A ByteSink that drops every byte and counts them (context: a uint64_t).
ByteSink counting_sink(std::uint64_t& bytes);

}  // namespace tradecalc::bench
