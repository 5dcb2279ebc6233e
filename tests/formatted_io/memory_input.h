// A ConsoleInput over a fixed string, for tests of the reads.
//
// The string is handed to the reader `block` bytes per refill, so a block
// of 1 puts a refill between every two bytes: in the middle of a number, of
// an exponent, of a run of whitespace. The end of the string is the end of
// the input (or a failed read, when `fail_at_end` is set).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "formatted_io/console_input.h"

namespace tradecalc::test {

// Large enough that ordinary test inputs arrive in one refill.
inline constexpr std::size_t kWholeBlock = 4096;

struct MemoryInput {
  std::string text;
  std::size_t block;
  bool fail_at_end;
  std::size_t handed_out = 0;  // bytes of `text` given to the reader so far
  int refills = 0;             // calls of the source, the final one included
  std::vector<unsigned char> buffer;
  ConsoleInput input;

  explicit MemoryInput(std::string_view source_text, std::size_t block_size = kWholeBlock,
                       bool fail = false)
      : text(source_text), block(block_size), fail_at_end(fail), buffer(block_size) {
    input = make_console_input({&read_block, this}, buffer.data(), buffer.size());
  }
  // The input keeps pointers to this object and to its buffer.
  MemoryInput(const MemoryInput&) = delete;
  MemoryInput& operator=(const MemoryInput&) = delete;

  static std::ptrdiff_t read_block(void* context, unsigned char* out, std::size_t capacity) {
    auto& self = *static_cast<MemoryInput*>(context);
    ++self.refills;
    const std::size_t count = std::min({capacity, self.block, self.text.size() - self.handed_out});
    if (count == 0) return self.fail_at_end ? -1 : 0;
    std::memcpy(out, self.text.data() + self.handed_out, count);
    self.handed_out += count;
    return static_cast<std::ptrdiff_t>(count);
  }
};

// Bytes the reads have taken so far, whitespace included: what "%n" counts.
inline std::size_t consumed(const MemoryInput& memory) {
  return memory.handed_out - static_cast<std::size_t>(memory.input.end - memory.input.next);
}

// Everything not yet taken, without asking the source for more.
inline std::string unread(const MemoryInput& memory) {
  return std::string(memory.input.next, memory.input.end) + memory.text.substr(memory.handed_out);
}

// `text` with every byte outside printable ASCII written as \xHH, for
// failure messages about input bytes.
inline std::string shown(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

}  // namespace tradecalc::test
