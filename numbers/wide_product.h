// The full product of two 64-bit numbers, and the bits of such a product,
// for the number conversions.
#pragma once

#include <cstdint>

namespace tradecalc {

// An unsigned integer below 2^128 as two 64-bit halves: 32-bit targets have
// no 128-bit integer type.
struct Product128 {
  std::uint64_t high;
  std::uint64_t low;
};

// a × b, exactly, from four 32-bit partial products.
constexpr Product128 multiply_64(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_low = a & 0xFFFFFFFFu, a_high = a >> 32;
  const std::uint64_t b_low = b & 0xFFFFFFFFu, b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t high_high = a_high * b_high;
  // Sums of three 32-bit quantities fit easily in 64 bits.
  const std::uint64_t middle = (low_low >> 32) + (low_high & 0xFFFFFFFFu) + (high_low & 0xFFFFFFFFu);
  return {high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
          (middle << 32) | (low_low & 0xFFFFFFFFu)};
}

// Bit `position` (< 128) of `value`.
constexpr bool bit_at(Product128 value, unsigned position) {
  return position < 64 ? ((value.low >> position) & 1) != 0 : ((value.high >> (position - 64)) & 1) != 0;
}

// Whether any of the `count` (< 128) lowest bits of `value` is set.
constexpr bool any_bit_below(Product128 value, unsigned count) {
  if (count == 0) return false;
  if (count < 64) return (value.low & ((std::uint64_t{1} << count) - 1)) != 0;
  if (value.low != 0) return true;
  return count > 64 && (value.high & ((std::uint64_t{1} << (count - 64)) - 1)) != 0;
}

// value / 2^count for 0 < count < 128, when the quotient fits in 64 bits.
constexpr std::uint64_t shift_down(Product128 value, unsigned count) {
  if (count < 64) return (value.low >> count) | (value.high << (64 - count));
  return value.high >> (count - 64);
}

}  // namespace tradecalc
