// The two conversions of the reads, "%d" and "%f", over a ConsoleInput.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "formatted_io/console_input.h"
#include "numbers/decimal_to_float.h"
#include "numbers/digit_word.h"

namespace tradecalc {

// How a conversion (or any directive) ended.
enum class ScanStatus {
  stored,  // a value was stored
  failed,  // stopped at a byte it cannot use, which stays unread, or at the end
           // of the input after taking part of the item; nothing stored
  ended,   // the input ended before any byte of the item; nothing stored
};

// The conversions once the whitespace is skipped, for whatever the quick
// reads below do not take: any number of digits, exponents, numbers across
// blocks.
ScanStatus scan_general_int(ConsoleInput& input, std::int32_t& value);
ScanStatus scan_general_float(ConsoleInput& input, float& value);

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
inline constexpr std::ptrdiff_t kQuickDigits = 19;  // 10^19 - 1 < 2^64

// Gathers the digits from `c` up to `limit` into `significand`; returns
// where they stop.
inline const unsigned char* gather_digits(const unsigned char* c, const unsigned char* limit,
                                          std::uint64_t& significand) {
  for (; c != limit; ++c) {
    const auto digit = static_cast<unsigned char>(*c - '0');
    if (digit > 9) break;
    significand = significand * 10 + digit;
  }
  return c;
}

// `c` moved on by at most `count` bytes, not past `end`.
inline const unsigned char* at_most(const unsigned char* c, std::ptrdiff_t count, const unsigned char* end) {
  return end - c > count ? c + count : end;
}

// scan_quick_float()'s first try, while eight bytes are buffered from `c`
// (past the sign): a number whose digits and "." take at most seven of them,
// ended by the eighth or an earlier byte, found and read in one word (see
// numbers/digit_word.h). Returns how many bytes it takes; 0 for the byte
// loop to read a number too long for the word; -1, having taken nothing,
// for what the byte loop would hand on as well (an exponent, no digit).
inline std::ptrdiff_t scan_word_float(const unsigned char* c, bool negative, float& value) {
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

inline bool scan_quick_float(ConsoleInput& input, float& value) {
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

// "%d" read straight from the buffer, as scan_quick_float() reads "%f": an
// optional sign and one to nine digits (below 10^9, within any limit),
// followed by a buffered byte that is not a digit. Otherwise false, having
// taken nothing.
inline constexpr std::ptrdiff_t kQuickIntDigits = 9;

inline bool scan_quick_int(ConsoleInput& input, std::int32_t& value) {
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

// "%d": skips whitespace, takes an optional sign and the decimal digits after
// it, and stores the value; beyond the 32-bit range it stores the nearest
// limit. Without a digit nothing is stored (a sign stays taken).
// Inline, with the quick read, so that the common number costs no call.
inline ScanStatus scan_int(ConsoleInput& input, std::int32_t& value) {
  skip_whitespace(input);
  if (scan_quick_int(input, value)) return ScanStatus::stored;
  return scan_general_int(input, value);
}

// "%f": skips whitespace, takes an optional sign, digits with an optional "."
// and fraction, then, after at least one digit, an exponent ("e" or "E", an
// optional sign, digits), and stores the nearest float. Without a digit
// before the exponent nothing is stored (a sign or "." stays taken); an
// exponent letter without a digit after it fails as well, with what it took
// staying taken. Hexadecimal, "inf" and "nan" are not numbers here.
// Any number of digits is read in bounded memory.
// Inline for the same reason as scan_int().
inline ScanStatus scan_float(ConsoleInput& input, float& value) {
  skip_whitespace(input);
  if (scan_quick_float(input, value)) return ScanStatus::stored;
  return scan_general_float(input, value);
}

}  // namespace tradecalc
