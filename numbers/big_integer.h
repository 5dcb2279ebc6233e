// A fixed-size unsigned big integer for the exact number conversions: enough
// operations to build a decimal's digits, scale by powers of two and five,
// divide to a short quotient, and split into decimal chunks. Everything is
// constexpr so that the table of powers of ten can be built by the compiler
// with the same code. No allocation; every operation stays within the limbs
// of its type, which the callers' bounds guarantee.
#pragma once

#include <cstdint>

namespace tradecalc {

// Little-endian 32-bit limbs; limbs at and above `size` are zero, and
// limbs[size - 1] is non-zero unless the value is zero (size 0).
template <int Limbs>
struct BigIntegerOf {
  std::uint32_t limbs[Limbs] = {};
  int size = 0;
};

// The largest number the decimal-to-float conversion holds has 427 bits (the
// bound is derived where the conversion uses it); 14 limbs of 32 bits hold 448.
inline constexpr int kBigIntegerLimbs = 14;
using BigInteger = BigIntegerOf<kBigIntegerLimbs>;

template <int Limbs>
constexpr bool is_zero(const BigIntegerOf<Limbs>& a) { return a.size == 0; }

template <int Limbs = kBigIntegerLimbs>
constexpr BigIntegerOf<Limbs> big_integer_from(std::uint64_t value) {
  BigIntegerOf<Limbs> a;
  a.limbs[0] = static_cast<std::uint32_t>(value);
  a.limbs[1] = static_cast<std::uint32_t>(value >> 32);
  a.size = a.limbs[1] != 0 ? 2 : a.limbs[0] != 0 ? 1 : 0;
  return a;
}

// The number of bits of `a`: 0 for zero, else 1 + the position of its top bit.
template <int Limbs>
constexpr int bit_length(const BigIntegerOf<Limbs>& a) {
  if (a.size == 0) return 0;
  int bits = 32 * (a.size - 1);
  for (std::uint32_t top = a.limbs[a.size - 1]; top != 0; top >>= 1) ++bits;
  return bits;
}

// a = a * factor + addend (factor > 0).
template <int Limbs>
constexpr void multiply_add(BigIntegerOf<Limbs>& a, std::uint32_t factor, std::uint32_t addend) {
  std::uint64_t carry = addend;
  for (int i = 0; i < a.size; ++i) {
    const std::uint64_t product = std::uint64_t{a.limbs[i]} * factor + carry;
    a.limbs[i] = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) a.limbs[a.size++] = static_cast<std::uint32_t>(carry);
}

// a = floor(a / divisor) (divisor > 0); returns the remainder.
template <int Limbs>
constexpr std::uint32_t divide_small(BigIntegerOf<Limbs>& a, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (int i = a.size - 1; i >= 0; --i) {
    const std::uint64_t part = (remainder << 32) | a.limbs[i];
    a.limbs[i] = static_cast<std::uint32_t>(part / divisor);
    remainder = part % divisor;
  }
  while (a.size > 0 && a.limbs[a.size - 1] == 0) --a.size;
  return static_cast<std::uint32_t>(remainder);
}

// a = a * 2^bits (bits >= 0).
template <int Limbs>
constexpr void shift_left(BigIntegerOf<Limbs>& a, int bits) {
  if (a.size == 0 || bits == 0) return;
  const int limb_shift = bits / 32;
  const int bit_shift = bits % 32;
  int size = a.size + limb_shift + 1;
  if (size > Limbs) size = Limbs;  // only zero limbs can be cut
  for (int i = size - 1; i >= 0; --i) {
    const int from = i - limb_shift;
    const std::uint32_t high = from >= 0 && from < a.size ? a.limbs[from] : 0;
    const std::uint32_t low = from >= 1 && from - 1 < a.size ? a.limbs[from - 1] : 0;
    a.limbs[i] = bit_shift == 0 ? high
                                : (high << bit_shift) | (low >> (32 - bit_shift));
  }
  a.size = size;
  while (a.size > 0 && a.limbs[a.size - 1] == 0) --a.size;
}

// a = floor(a / 2).
template <int Limbs>
constexpr void halve(BigIntegerOf<Limbs>& a) {
  for (int i = 0; i < a.size; ++i) {
    const std::uint32_t next = i + 1 < a.size ? a.limbs[i + 1] : 0;
    a.limbs[i] = (a.limbs[i] >> 1) | (next << 31);
  }
  if (a.size > 0 && a.limbs[a.size - 1] == 0) --a.size;
}

// -1, 0 or 1 as a is below, equal to or above b.
template <int Limbs>
constexpr int compare(const BigIntegerOf<Limbs>& a, const BigIntegerOf<Limbs>& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (int i = a.size - 1; i >= 0; --i) {
    if (a.limbs[i] != b.limbs[i]) return a.limbs[i] < b.limbs[i] ? -1 : 1;
  }
  return 0;
}

// a = a - b; needs a >= b.
template <int Limbs>
constexpr void subtract(BigIntegerOf<Limbs>& a, const BigIntegerOf<Limbs>& b) {
  std::uint32_t borrow = 0;
  for (int i = 0; i < a.size; ++i) {
    const std::uint32_t subtrahend = i < b.size ? b.limbs[i] : 0;
    const std::uint32_t difference = a.limbs[i] - subtrahend - borrow;
    borrow = (a.limbs[i] < subtrahend || (a.limbs[i] == subtrahend && borrow != 0)) ? 1 : 0;
    a.limbs[i] = difference;
  }
  while (a.size > 0 && a.limbs[a.size - 1] == 0) --a.size;
}

// The 64 bits of `a` from bit `low` upwards: floor(a / 2^low) mod 2^64.
template <int Limbs>
constexpr std::uint64_t bits_from(const BigIntegerOf<Limbs>& a, int low) {
  std::uint64_t result = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const int position = low + bit;
    const int limb = position / 32;
    const std::uint64_t value = limb < a.size ? (a.limbs[limb] >> (position % 32)) & 1u : 0;
    result = (result << 1) | value;
  }
  return result;
}

// Whether any of the bits of `a` below bit `count` is set: a mod 2^count != 0.
template <int Limbs>
constexpr bool any_bit_below(const BigIntegerOf<Limbs>& a, int count) {
  for (int i = 0; i < a.size && 32 * i < count; ++i) {
    const int bits = count - 32 * i;
    const std::uint32_t mask = bits >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << bits) - 1;
    if ((a.limbs[i] & mask) != 0) return true;
  }
  return false;
}

// Divides `remainder` by `divisor` when the quotient is known to be below
// 2^quotient_bits (quotient_bits <= 32): returns the quotient and leaves the
// remainder. Restoring binary division, one quotient bit per step: the
// quotient is short, so this costs quotient_bits compare-and-subtracts.
template <int Limbs>
constexpr std::uint32_t divide_short(BigIntegerOf<Limbs>& remainder, BigIntegerOf<Limbs> divisor,
                                     int quotient_bits) {
  shift_left(divisor, quotient_bits - 1);
  std::uint32_t quotient = 0;
  for (int bit = quotient_bits - 1; bit >= 0; --bit) {
    if (compare(remainder, divisor) >= 0) {
      subtract(remainder, divisor);
      quotient |= std::uint32_t{1} << bit;
    }
    halve(divisor);
  }
  return quotient;
}

// 5^13, the largest power of five in 32 bits.
inline constexpr std::uint32_t kPowerOfFive13 = 1220703125u;
inline constexpr int kPowerOfFive13Exponent = 13;

// The smaller powers of five, 5^0 to 5^12.
inline constexpr std::uint32_t kSmallPowersOfFive[kPowerOfFive13Exponent] = {
    1u, 5u, 25u, 125u, 625u, 3125u, 15625u, 78125u,
    390625u, 1953125u, 9765625u, 48828125u, 244140625u};

// a = a * 5^exponent (exponent >= 0).
template <int Limbs>
constexpr void multiply_by_power_of_five(BigIntegerOf<Limbs>& a, int exponent) {
  for (; exponent >= kPowerOfFive13Exponent; exponent -= kPowerOfFive13Exponent) {
    multiply_add(a, kPowerOfFive13, 0);
  }
  if (exponent > 0) multiply_add(a, kSmallPowersOfFive[exponent], 0);
}

// a = floor(a / 5^exponent) (exponent >= 0): floor(floor(a / b) / c) is
// floor(a / (b c)), so dividing by the 32-bit factors one after the other
// truncates only once.
template <int Limbs>
constexpr void divide_by_power_of_five(BigIntegerOf<Limbs>& a, int exponent) {
  for (; exponent >= kPowerOfFive13Exponent; exponent -= kPowerOfFive13Exponent) {
    divide_small(a, kPowerOfFive13);
  }
  if (exponent > 0) divide_small(a, kSmallPowersOfFive[exponent]);
}

}  // namespace tradecalc
