#include "numbers/big_integer_digits.h"

#include "numbers/big_integer.h"
#include "numbers/decimal_digits.h"
#include "numbers/digit_word.h"

namespace tradecalc {

namespace {

// 2^1024 bounds every finite double: 32 limbs of 32 bits; one spare limb for
// the shift, which may reach one limb past the top before it is trimmed.
constexpr int kLimbs = 1024 / 32 + 1;
// The largest power of ten below 2^32: each division step's remainder is
// one nine-digit chunk.
constexpr std::uint32_t kChunk = 1000000000;
constexpr std::size_t kChunkDigits = 9;
// 2^1024 < 10^309: at most ceil(309 / 9) nine-digit chunks.
constexpr std::size_t kMaxChunks = (309 + kChunkDigits - 1) / kChunkDigits;

}  // namespace

std::size_t write_big_integer(std::uint64_t significand, unsigned exponent, char* text) {
  auto value = big_integer_from<kLimbs>(significand);
  shift_left(value, static_cast<int>(exponent));

  // Dividing by 10^9 again and again yields the chunks from the least
  // significant end.
  std::uint32_t chunks[kMaxChunks];
  std::size_t chunk_count = 0;
  do {
    chunks[chunk_count++] = divide_small(value, kChunk);
  } while (!is_zero(value));

  std::size_t length = write_decimal(chunks[chunk_count - 1], text);
  // Each later chunk: its first digit, then the other eight from the lanes
  // of one word.
  constexpr std::uint32_t kEightDigits = 100000000;
  for (std::size_t i = chunk_count - 1; i-- > 0;) {
    const std::uint32_t first = chunks[i] / kEightDigits;
    text[length] = static_cast<char>('0' + first);
    digit_word::store_low_byte_first(
        digit_word::spread_eight_digits(chunks[i] - first * kEightDigits) + digit_word::kZeroBytes, text + length + 1);
    length += kChunkDigits;
  }
  return length;
}

}  // namespace tradecalc
