// Decimal digits of doubles too large for 64-bit integers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tradecalc {

// Writes the decimal digits of significand * 2^exponent (no leading zeros)
// and returns how many chars it wrote. Needs significand < 2^53 and
// exponent <= 971, so that the value lies below 2^1024 (at most 309 digits):
// every finite double's integer value fits. No allocation.
std::size_t write_big_integer(std::uint64_t significand, unsigned exponent, char* text);

}  // namespace tradecalc
