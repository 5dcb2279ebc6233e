// Decimal digits of unsigned integers, written with integer arithmetic only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tradecalc {

// "00" to "99": writing two digits per division halves the divisions.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[static_cast<std::size_t>(2 * n)] = static_cast<char>('0' + n / 10);
    pairs[static_cast<std::size_t>(2 * n + 1)] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// Writes the low `width` decimal digits of `value` into text[0, width),
// leading zeros included.
inline void write_fixed_digits(std::uint32_t value, std::size_t width, char* text) {
  char* end = text + width;
  while (end - text >= 2) {
    const std::uint32_t pair = value % 100;
    value /= 100;
    end -= 2;
    std::memcpy(end, &kDigitPairs[2 * pair], 2);
  }
  if (end != text) *text = static_cast<char>('0' + value % 10);
}

// How many decimal digits `value` has; 1 for 0.
inline std::size_t count_digits(std::uint32_t value) {
  // Comparisons instead of divisions: amounts mostly have few digits.
  std::size_t digits = 1;
  for (std::uint32_t power = 10; value >= power; power *= 10) {
    ++digits;
    if (power == 1000000000) break;  // 10^10 does not fit in 32 bits
  }
  return digits;
}

// Writes `value` in decimal without leading zeros ("0" for 0) and returns how
// many chars it wrote (at most 20).
inline std::size_t write_decimal(std::uint64_t value, char* text) {
  constexpr std::uint32_t kBillion = 1000000000;
  if (value <= UINT32_MAX) {
    const auto small = static_cast<std::uint32_t>(value);
    const std::size_t digits = count_digits(small);
    write_fixed_digits(small, digits, text);
    return digits;
  }
  // Nine digits at a time keeps the rest in 32-bit arithmetic; 2^64 has 20
  // digits, so at most two 64-bit divisions.
  const auto low = static_cast<std::uint32_t>(value % kBillion);
  const std::size_t head = write_decimal(value / kBillion, text);
  write_fixed_digits(low, 9, text + head);
  return head + 9;
}

}  // namespace tradecalc
