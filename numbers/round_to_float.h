// Rounding a binary number with a sticky bit to the bits of a float.
#pragma once

#include <bit>
#include <cstdint>

namespace tradecalc {

inline constexpr std::uint32_t kFloatInfinityBits = 0x7F800000u;

// q × 2^exponent (q > 0, below 2^128) cut at the last bit a float of its
// size keeps: q = kept × 2^shift + dropped. The fields are what rounding
// needs; building them is shared by the general rounding and its quick test.
struct FloatCut {
  int unit;               // the float's last bit weighs 2^unit
  int shift;              // unit - exponent: how many bits of q lie below it
  std::uint64_t kept;     // floor(q / 2^shift), or q × 2^-shift when shift <= 0
  std::uint64_t dropped;  // q mod 2^shift when 1 <= shift <= 64, else 0
  std::uint64_t half;     // 2^(shift - 1) when 1 <= shift <= 64, else 0
};

// The value of q × 2^exponent (q > 0) lies in [2^top, 2^(top + 1)) for this top.
constexpr int float_top(std::uint64_t q, int exponent) { return 63 - std::countl_zero(q) + exponent; }

// The cut of q × 2^exponent whose value lies in [2^top, 2^(top + 1)), top <= 127.
constexpr FloatCut cut_for_float(std::uint64_t q, int exponent, int top) {
  // A normal float keeps 24 bits; below the normal range its last bit weighs
  // 2^-149.
  const int shift = top >= -126 ? top - exponent - 23 : -149 - exponent;
  const int unit = exponent + shift;
  if (shift <= 0) return {unit, shift, q << -shift, 0, 0};  // exact: q has at most 24 bits here
  // Beyond 64 dropped bits the value is below half the smallest subnormal.
  if (shift > 64) return {unit, shift, 0, 0, 0};
  return {unit, shift, shift == 64 ? 0 : q >> shift,
          shift == 64 ? q : q & ((std::uint64_t{1} << shift) - 1), std::uint64_t{1} << (shift - 1)};
}

// The float bits of kept × 2^unit (kept <= 2^24, and below 2^23 only at unit
// -149). A carry out of the significand moves into the exponent field: the
// largest float rounding up gives exactly the infinity bits.
constexpr std::uint32_t float_bits(int unit, std::uint64_t kept) {
  return (static_cast<std::uint32_t>(unit + 149) << 23) + static_cast<std::uint32_t>(kept);
}

// The float bits (sign clear) nearest to (q + f) × 2^exponent, where q > 0
// and f is 0 when `sticky` is false and strictly between 0 and 1 when it is
// true; ties to even, subnormals included, infinity from 2^128 - 2^103 up.
// Rounding is monotone in the value, which the fast path relies on.
constexpr std::uint32_t round_to_float_bits(std::uint64_t q, int exponent, bool sticky) {
  const int top = float_top(q, exponent);
  if (top > 127) return kFloatInfinityBits;
  FloatCut cut = cut_for_float(q, exponent, top);
  if (cut.half != 0 &&
      (cut.dropped > cut.half || (cut.dropped == cut.half && (sticky || (cut.kept & 1) != 0)))) {
    ++cut.kept;
  }
  return float_bits(cut.unit, cut.kept);
}

// Sets `bits` to round_to_float_bits(q, exponent, false) and returns true
// when every value in [q, q + 2) × 2^exponent rounds to those bits too: the
// dropped bits are neither half - 1 nor half, so the interval stays on one
// side of the halfway point (a carry out of the kept bits leaves a remainder
// below 2, under the new half). One rounding and no tie rule, for the fast
// path's common case. Returns false without setting `bits` when the interval
// may reach the halfway point, when fewer than 2 bits are dropped, and
// outside the normal range, which the general rounding handles.
constexpr bool round_to_float_bits_two_units_clear(std::uint64_t q, int exponent, std::uint32_t& bits) {
  const int top = float_top(q, exponent);
  if (top < -126 || top > 127) return false;
  const FloatCut cut = cut_for_float(q, exponent, top);
  // With fewer than 2 dropped bits, dropped and half are 0 or 1: false too.
  if (cut.dropped - (cut.half - 1) <= 1) return false;
  bits = float_bits(cut.unit, cut.kept + (cut.dropped > cut.half ? 1 : 0));
  return true;
}

}  // namespace tradecalc
