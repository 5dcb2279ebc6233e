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

// The number most reads meet: an optional sign, up to kQuickDigits digits
// with an optional "." among them and at most kMaxQuickFractionDigits after
// it, and no exponent, all within the buffered bytes and followed there by
// a byte that cannot continue it. Such a number is read straight from the
// buffer in one pass, its digits gathered into an integer as they come, and
// converted by quick_decimal_to_float(), which rounds it exactly as the
// general path does. Anything else (more digits, an exponent letter, a
// number running to the end of the buffered bytes, which the next block may
// go on) returns false having taken nothing, for the general path to read:
// at most kQuickDigits + 3 bytes are looked at here, whatever follows.
constexpr std::ptrdiff_t kQuickDigits = 19;  // 10^19 - 1 < 2^64

// Gathers the digits from `c` up to `limit` into `significand`; returns
// where they stop.
const unsigned char* gather_digits(const unsigned char* c, const unsigned char* limit, std::uint64_t& significand) {
  for (; c != limit; ++c) {
    const auto digit = static_cast<unsigned char>(*c - '0');
    if (digit > 9) break;
    significand = significand * 10 + digit;
  }
  return c;
}

// `c` moved on by at most `count` bytes, not past `end`.
const unsigned char* at_most(const unsigned char* c, std::ptrdiff_t count, const unsigned char* end) {
  return end - c > count ? c + count : end;
}

bool scan_quick_float(ConsoleInput& input, float& value) {
  const unsigned char* c = input.next;
  const unsigned char* const end = input.end;
  if (c == end) return false;
  const bool negative = *c == '-';
  if (*c == '+' || *c == '-') ++c;
  std::uint64_t significand = 0;
  const unsigned char* const integer_start = c;
  c = gather_digits(c, at_most(c, kQuickDigits, end), significand);
  const std::ptrdiff_t integer_digits = c - integer_start;
  std::ptrdiff_t fraction_digits = 0;
  if (c != end && *c == '.') {
    const unsigned char* const fraction_start = ++c;
    c = gather_digits(c, at_most(c, kQuickDigits - integer_digits, end), significand);
    fraction_digits = c - fraction_start;
  }
  // The byte after the number must be buffered, and end it.
  if (c == end || is_digit(*c) || *c == 'e' || *c == 'E') return false;
  if (integer_digits + fraction_digits == 0 || fraction_digits > kMaxQuickFractionDigits) return false;
  input.next = c;
  value = quick_decimal_to_float(negative, significand, static_cast<int>(fraction_digits));
  return true;
}

// "%d" read straight from the buffer, as scan_quick_float() reads "%f": an
// optional sign and one to nine digits (below 10^9, within any limit),
// followed by a buffered byte that is not a digit. Otherwise false, having
// taken nothing.
constexpr std::ptrdiff_t kQuickIntDigits = 9;

bool scan_quick_int(ConsoleInput& input, std::int32_t& value) {
  const unsigned char* c = input.next;
  const unsigned char* const end = input.end;
  if (c == end) return false;
  const bool negative = *c == '-';
  if (*c == '+' || *c == '-') ++c;
  std::uint64_t magnitude = 0;
  const unsigned char* const digits_start = c;
  c = gather_digits(c, at_most(c, kQuickIntDigits, end), magnitude);
  if (c == digits_start || c == end || is_digit(*c)) return false;
  input.next = c;
  const auto small = static_cast<std::int32_t>(magnitude);
  value = negative ? -small : small;
  return true;
}

// The general "%f": any number of digits, exponents, numbers across blocks;
// out of line for the same reason as scan_general_int().
[[gnu::noinline]] ScanStatus scan_general_float(ConsoleInput& input, float& value) {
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

// The general "%d": any number of digits, numbers across blocks. Kept out of
// scan_int() so that the quick read does not pay for its registers.
[[gnu::noinline]] ScanStatus scan_general_int(ConsoleInput& input, std::int32_t& value) {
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

}  // namespace

ScanStatus scan_int(ConsoleInput& input, std::int32_t& value) {
  skip_whitespace(input);
  if (scan_quick_int(input, value)) return ScanStatus::stored;
  return scan_general_int(input, value);
}

ScanStatus scan_float(ConsoleInput& input, float& value) {
  skip_whitespace(input);
  if (scan_quick_float(input, value)) return ScanStatus::stored;
  return scan_general_float(input, value);
}

}  // namespace tradecalc
