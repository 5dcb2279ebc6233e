#include "dialogue/number_scan.h"

#include "dialogue/decimal_to_float.h"

namespace tradecalc {
namespace {

// An explicit exponent is read to the end but held at this bound: with every
// kept digit it still leaves room in 64 bits, and anything this large already
// gives 0 or an infinity.
constexpr std::int64_t kExponentCap = std::int64_t{1} << 60;

ScanStatus stopped_at(int c) { return c == kNoByte ? ScanStatus::ended : ScanStatus::failed; }

// Takes a "+" or "-" if one comes next; true for "-".
bool take_sign(ConsoleInput& input) {
  const int c = peek_byte(input);
  if (c != '+' && c != '-') return false;
  take_byte(input);
  return c == '-';
}

// Adds one mantissa digit. Leading zeros take no space; past the budget only
// whether a dropped digit was non-zero is kept.
inline void add_digit(DecimalDigits& decimal, int digit, bool after_point) {
  if (decimal.count == 0 && digit == 0) {
    if (after_point) --decimal.exponent;
    return;
  }
  if (decimal.count < kMaxSignificantDigits) {
    decimal.digits[decimal.count++] = static_cast<unsigned char>(digit);
    if (after_point) --decimal.exponent;
  } else {
    decimal.dropped_nonzero |= digit != 0;
    if (!after_point) ++decimal.exponent;
  }
}

// Takes digits as long as they come; false if there was none.
bool take_digits(ConsoleInput& input, DecimalDigits& decimal, bool after_point) {
  bool any = false;
  for (int c = peek_byte(input); is_digit(c); c = peek_byte(input)) {
    take_byte(input);
    add_digit(decimal, c - '0', after_point);
    any = true;
  }
  return any;
}

}  // namespace

ScanStatus scan_int(ConsoleInput& input, std::int32_t& value) {
  skip_whitespace(input);
  const bool negative = take_sign(input);
  int c = peek_byte(input);
  if (!is_digit(c)) return stopped_at(c);
  // The magnitude saturates at the limit of its sign: 2^31 for "-", else 2^31 - 1.
  const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint32_t magnitude = 0;
  for (; is_digit(c); c = peek_byte(input)) {
    take_byte(input);
    const auto digit = static_cast<std::uint32_t>(c - '0');
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  value = negative ? static_cast<std::int32_t>(0u - magnitude) : static_cast<std::int32_t>(magnitude);
  return ScanStatus::stored;
}

ScanStatus scan_float(ConsoleInput& input, float& value) {
  skip_whitespace(input);
  DecimalDigits decimal;
  decimal.negative = take_sign(input);
  bool any_digit = take_digits(input, decimal, false);
  if (peek_byte(input) == '.') {
    take_byte(input);
    any_digit |= take_digits(input, decimal, true);
  }
  int c = peek_byte(input);
  if (!any_digit) return stopped_at(c);
  if (c == 'e' || c == 'E') {
    take_byte(input);
    const bool negative_exponent = take_sign(input);
    c = peek_byte(input);
    if (!is_digit(c)) return stopped_at(c);
    std::int64_t exponent = 0;
    for (; is_digit(c); c = peek_byte(input)) {
      take_byte(input);
      exponent = exponent >= kExponentCap / 10 ? kExponentCap : exponent * 10 + (c - '0');
    }
    decimal.exponent += negative_exponent ? -exponent : exponent;
  }
  value = decimal_to_float(decimal);
  return ScanStatus::stored;
}

}  // namespace tradecalc
