// A buffer followed by guard bytes that nothing may write, for tests that pin
// where a writer stops: an overrun shows as a changed guard byte, named by
// the test, instead of as a crash or not at all.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tradecalc::test {

class GuardedBuffer {
 public:
  GuardedBuffer(std::size_t capacity, std::size_t guard_bytes)
      : capacity_(capacity), bytes_(capacity + guard_bytes, kGuard) {}

  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }
  std::size_t capacity() const { return capacity_; }

  // Whether every byte after the capacity still holds its mark.
  bool guard_intact() const {
    return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(capacity_), bytes_.end(),
                       [](unsigned char c) { return c == kGuard; });
  }

 private:
  // A mark that none of the tested writers writes on its own.
  static constexpr unsigned char kGuard = 0xA5;
  std::size_t capacity_;
  std::vector<unsigned char> bytes_;
};

}  // namespace tradecalc::test
