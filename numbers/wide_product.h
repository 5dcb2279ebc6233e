// The full product of two 64-bit numbers, for the number conversions.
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

}  // namespace tradecalc
