#include "numbers/format_amount.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "numbers/amount_text.h"
#include "numbers/big_integer_digits.h"
#include "numbers/decimal_digits.h"
#include "numbers/wide_product.h"

namespace tradecalc {

namespace {

std::size_t write_literal(const char* literal, std::size_t length, char* text) {
  std::memcpy(text, literal, length);
  return length;
}

}  // namespace

std::size_t format_any_amount(std::uint64_t bits, unsigned biased, char* text) {
  using namespace amount_text;
  const bool negative = (bits >> 63) != 0;
  const std::uint64_t stored = bits & (kImplicitBit - 1);

  if (biased == kBiasedExponentMax) {
    if (stored != 0) return write_literal("nan", 3, text);
    return negative ? write_literal("-inf", 4, text) : write_literal("inf", 3, text);
  }
  const std::uint64_t significand = biased == 0 ? stored : stored | kImplicitBit;
  const int exponent = biased == 0 ? kSubnormalExponent : static_cast<int>(biased) - kExponentOffset;

  std::size_t length = 0;
  if (negative) text[length++] = '-';

  if (exponent > kMaxSmallExponent) {
    // An integer of 20 to 309 digits: no decimals to round.
    length += write_big_integer(significand, static_cast<unsigned>(exponent), text + length);
    return length + write_literal(".000000", 1 + kDecimals, text + length);
  }

  std::uint64_t integer = 0;
  std::uint32_t micros = 0;
  if (exponent >= 0) {
    integer = significand << exponent;
  } else {
    const auto fraction_bits = static_cast<unsigned>(-exponent);
    // A significand below 2^53 has no integer part from 53 fraction bits on.
    if (fraction_bits <= kStoredBits) {
      integer = significand >> fraction_bits;
      micros = round_micros(significand & ((std::uint64_t{1} << fraction_bits) - 1), fraction_bits);
    } else {
      micros = round_micros(significand, fraction_bits);
    }
    if (micros == kDecimalScale) {
      // Rounding carried into the units: x.9999995... -> x+1.000000. The
      // integer part is below 2^52 here, so it cannot overflow.
      micros = 0;
      ++integer;
    }
  }

  if (integer < kShortIntegerLimit) {
    // Room: a sign and 16 chars are far within kMaxAmountChars.
    return length + write_short_amount(static_cast<std::uint32_t>(integer), micros, text + length);
  }
  length += write_decimal(integer, text + length);
  text[length++] = '.';
  write_fixed_digits(micros, kDecimals, text + length);
  return length + kDecimals;
}

}  // namespace tradecalc
