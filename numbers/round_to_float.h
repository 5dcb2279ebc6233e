// Rounding a binary number with a sticky bit to the bits of a float.
#pragma once

#include <bit>
#include <cstdint>

namespace tradecalc {

inline constexpr std::uint32_t kFloatInfinityBits = 0x7F800000u;

// The float bits (sign clear) nearest to (q + f) × 2^exponent, where q > 0
// and f is 0 when `sticky` is false and strictly between 0 and 1 when it is
// true; ties to even, subnormals included, infinity from 2^128 - 2^103 up.
// Rounding is monotone in the value, which the fast path relies on.
constexpr std::uint32_t round_to_float_bits(std::uint64_t q, int exponent, bool sticky) {
  // The value lies in [2^top, 2^(top + 1)).
  const int top = 63 - std::countl_zero(q) + exponent;
  if (top > 127) return kFloatInfinityBits;
  // A float's last bit weighs 2^(top - 23), or 2^-149 below the normal range.
  const int unit = top - 23 > -149 ? top - 23 : -149;
  const int shift = unit - exponent;  // bits of q below the last kept bit
  std::uint64_t kept = 0;
  if (shift <= 0) {
    kept = q << -shift;  // exact: q has at most 24 bits here
  } else if (shift <= 64) {
    kept = shift == 64 ? 0 : q >> shift;
    const std::uint64_t dropped = shift == 64 ? q : q & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (dropped > half || (dropped == half && (sticky || (kept & 1) != 0))) ++kept;
  }
  // Beyond 64 dropped bits the value is below half the smallest subnormal.
  //
  // kept <= 2^24, and a carry out of the significand moves into the exponent
  // field: the largest float rounding up gives exactly the infinity bits.
  return (static_cast<std::uint32_t>(unit + 149) << 23) + static_cast<std::uint32_t>(kept);
}

}  // namespace tradecalc
