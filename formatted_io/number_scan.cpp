#include "formatted_io/number_scan.h"

#include "numbers/decimal_to_float.h"

namespace tradecalc {
namespace {

// An explicit exponent is read to the end but held at this bound: with every
// kept digit it still leaves room in 64 bits, and anything this large already
// gives 0 or an infinity.
constexpr std::int64_t kExponentCap = std::int64_t{1} << 60;

// How a conversion that stores nothing ends, having stopped at `c`. Only
// the end of the input before any byte of the item (past the whitespace)
// ends the input. Once a sign, a "." or an exponent letter has been taken
// and no number can be made of them, that is a matching failure, at the end
// of the input as anywhere else, as the C library's scanf has it.
ScanStatus not_stored(const ConsoleInput& input, int c, std::uint64_t item_start) {
  return c == kNoByte && stream_offset(input) == item_start ? ScanStatus::ended : ScanStatus::failed;
}

// Takes a "+" or "-" if one comes next; true for "-".
bool take_sign(ConsoleInput& input) {
  const int c = peek_byte(input);
  if (c != '+' && c != '-') return false;
  take_byte(input);
  return c == '-';
}

// Takes digits as long as they come and adds them to `decimal`; false if
// there was none. Leading zeros take no space; past the budget only whether a
// dropped digit was non-zero is kept. Each digit moves the exponent by one
// unless its place is already counted: a kept or skipped digit after the
// point lowers it, a dropped digit before the point raises it.
//
// Works on the buffered bytes a block at a time, with the fields in locals:
// a store into the digit array may alias anything, and going byte by byte
// through peek_byte() and take_byte() would reload them all for every digit.
bool take_digits(ConsoleInput& input, DecimalDigits& decimal, bool after_point) {
  int count = decimal.count;
  bool dropped_nonzero = decimal.dropped_nonzero;
  std::int64_t moved = 0;  // how far the exponent moves
  bool any = false;
  for (;;) {
    if (input.next == input.end && !refill(input)) break;
    const unsigned char* const first = input.next;
    const unsigned char* const end = input.end;
    const unsigned char* c = first;
    for (; c != end; ++c) {
      const auto digit = static_cast<unsigned char>(*c - '0');
      if (digit > 9) break;
      if (count < kMaxSignificantDigits) {
        if (count != 0 || digit != 0) decimal.digits[count++] = digit;
        moved -= after_point;
      } else {
        dropped_nonzero |= digit != 0;
        moved += !after_point;
      }
    }
    input.next = c;
    any |= c != first;
    if (c != end) break;
  }
  decimal.count = count;
  decimal.dropped_nonzero = dropped_nonzero;
  decimal.exponent += moved;
  return any;
}

}  // namespace

ScanStatus scan_general_float(ConsoleInput& input, float& value) {
  const std::uint64_t item_start = stream_offset(input);
  DecimalDigits decimal;
  decimal.negative = take_sign(input);
  bool any_digit = take_digits(input, decimal, false);
  if (peek_byte(input) == '.') {
    take_byte(input);
    any_digit |= take_digits(input, decimal, true);
  }
  int c = peek_byte(input);
  if (!any_digit) return not_stored(input, c, item_start);
  if (c == 'e' || c == 'E') {
    take_byte(input);
    const bool negative_exponent = take_sign(input);
    c = peek_byte(input);
    if (!is_digit(c)) return not_stored(input, c, item_start);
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

ScanStatus scan_general_int(ConsoleInput& input, std::int32_t& value) {
  const std::uint64_t item_start = stream_offset(input);
  const bool negative = take_sign(input);
  int c = peek_byte(input);
  if (!is_digit(c)) return not_stored(input, c, item_start);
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

}  // namespace tradecalc
