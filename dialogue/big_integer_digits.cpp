#include "dialogue/big_integer_digits.h"

#include "dialogue/decimal_digits.h"

namespace tradecalc {

namespace {

// 2^1024 bounds every finite double: 32 limbs of 32 bits; two spare limbs let
// a 53-bit significand shifted by up to 31 bits land on any limb unchecked.
constexpr std::size_t kLimbs = 1024 / 32 + 2;
// The largest power of ten below 2^32: a remainder of one division step then
// fits in 32 bits and (remainder << 32 | limb) in 64.
constexpr std::uint32_t kChunk = 1000000000;
constexpr std::size_t kChunkDigits = 9;
// 2^1024 < 10^309: at most ceil(309 / 9) nine-digit chunks.
constexpr std::size_t kMaxChunks = (309 + kChunkDigits - 1) / kChunkDigits;

}  // namespace

std::size_t write_big_integer(std::uint64_t significand, unsigned exponent, char* text) {
  std::uint32_t limbs[kLimbs] = {};
  const unsigned index = exponent / 32;
  const unsigned shift = exponent % 32;
  // Shift the two 32-bit halves separately: the whole significand shifted
  // would need up to 84 bits.
  const std::uint64_t low = (significand & UINT32_MAX) << shift;
  const std::uint64_t high = ((significand >> 32) << shift) + (low >> 32);
  limbs[index] = static_cast<std::uint32_t>(low);
  limbs[index + 1] = static_cast<std::uint32_t>(high);
  limbs[index + 2] = static_cast<std::uint32_t>(high >> 32);

  // Long division by 10^9, most significant limb first, collects the chunks
  // from the least significant end.
  std::uint32_t chunks[kMaxChunks];
  std::size_t chunk_count = 0;
  std::size_t top = index + 3;  // one past the highest limb that may be non-zero
  while (top > 0 && limbs[top - 1] == 0) --top;
  while (top > 0) {
    std::uint64_t remainder = 0;
    for (std::size_t i = top; i-- > 0;) {
      const std::uint64_t current = (remainder << 32) | limbs[i];
      limbs[i] = static_cast<std::uint32_t>(current / kChunk);
      remainder = current % kChunk;
    }
    chunks[chunk_count++] = static_cast<std::uint32_t>(remainder);
    while (top > 0 && limbs[top - 1] == 0) --top;
  }
  if (chunk_count == 0) chunks[chunk_count++] = 0;

  std::size_t length = write_decimal(chunks[chunk_count - 1], text);
  for (std::size_t i = chunk_count - 1; i-- > 0;) {
    write_fixed_digits(chunks[i], kChunkDigits, text + length);
    length += kChunkDigits;
  }
  return length;
}

}  // namespace tradecalc
