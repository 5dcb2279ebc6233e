#include "formatted_io/number_scan.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "numbers/decimal_to_float.h"
#include "numbers/digit_word.h"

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

// scan_quick_float()'s first try, while eight bytes are buffered from `c`
// (past the sign): a number whose digits and "." take at most seven of them,
// ended by the eighth or an earlier byte, found and read in one word (see
// numbers/digit_word.h). Returns how many bytes it takes; 0 for the byte
// loop to read a number too long for the word; -1, having taken nothing,
// for what the byte loop would hand on as well (an exponent, no digit).
std::ptrdiff_t scan_word_float(const unsigned char* c, bool negative, float& value) {
  using namespace digit_word;
  const std::uint64_t values = load_low_byte_first(c) ^ kZeroBytes;
  const std::uint64_t marks = non_digit_bits(values);
  if (marks == 0) return 0;  // eight digits, and maybe more
  const int integer_digits = std::countr_zero(marks) / 8;
  int length = integer_digits;
  int fraction_digits = 0;
  std::uint64_t digits = values;
  if (byte_at(values, integer_digits) == ('.' ^ '0')) {
    // The marks after the point's (two shifts: a point in the last byte
    // leaves none).
    const std::uint64_t fraction_marks = (marks >> (8 * integer_digits)) >> 8;
    if (fraction_marks == 0) return 0;
    fraction_digits = std::countr_zero(fraction_marks) / 8;
    length = integer_digits + 1 + fraction_digits;
    // The fraction's digits moved down over the point.
    const std::uint64_t integer_bytes = (std::uint64_t{1} << (8 * integer_digits)) - 1;
    digits = (values & integer_bytes) | ((values >> 8) & ~integer_bytes);
  }
  const int count = integer_digits + fraction_digits;
  const unsigned after = byte_at(values, length) ^ '0';
  if (count == 0 || after == 'e' || after == 'E') return -1;
  value = quick_decimal_to_float(negative, digits_value(digits, count), fraction_digits);
  return length;
}

bool scan_quick_float(ConsoleInput& input, float& value) {
  const unsigned char* c = input.next;
  const unsigned char* const end = input.end;
  if (c == end) return false;
  const bool negative = *c == '-';
  if (*c == '+' || *c == '-') ++c;
  if (end - c >= 8) {
    const std::ptrdiff_t length = scan_word_float(c, negative, value);
    if (length < 0) return false;
    if (length > 0) {
      input.next = c + length;
      return true;
    }
  }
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

ScanStatus scan_float_after_whitespace(ConsoleInput& input, float& value) {
  if (scan_quick_float(input, value)) return ScanStatus::stored;
  return scan_general_float(input, value);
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
