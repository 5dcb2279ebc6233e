// The two conversions of the reads, "%d" and "%f", over a ConsoleInput.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formatted_io/console_input.h"

namespace tradecalc {

// How a conversion (or any directive) ended.
enum class ScanStatus {
  stored,  // a value was stored
  failed,  // stopped at a byte it cannot use, which stays unread, or at the end
           // of the input after taking part of the item; nothing stored
  ended,   // the input ended before any byte of the item; nothing stored
};

// The conversions once the whitespace is skipped, for whatever the quick
// reads do not take: any number of digits, exponents, numbers across
// blocks.
ScanStatus scan_general_int(ConsoleInput& input, std::int32_t& value);
ScanStatus scan_general_float(ConsoleInput& input, float& value);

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

// "%d" read straight from the buffer, as the "%f" read's quick path reads a
// number: an optional sign and one to nine digits (below 10^9, within any
// limit), followed by a buffered byte that is not a digit. Otherwise false,
// having taken nothing, for scan_general_int().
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

// scan_int() where skip_whitespace() has just been done: the next byte is
// buffered and not whitespace, or the input has ended. Inline, with the
// quick read, so that the common number costs no call.
inline ScanStatus scan_int_after_whitespace(ConsoleInput& input, std::int32_t& value) {
  if (scan_quick_int(input, value)) return ScanStatus::stored;
  return scan_general_int(input, value);
}

// "%d": skips whitespace, takes an optional sign and the decimal digits after
// it, and stores the value; beyond the 32-bit range it stores the nearest
// limit. Without a digit nothing is stored (a sign stays taken).
inline ScanStatus scan_int(ConsoleInput& input, std::int32_t& value) {
  skip_whitespace(input);
  return scan_int_after_whitespace(input, value);
}

// scan_float() where skip_whitespace() has just been done, as for
// scan_int_after_whitespace(). Out of line: the dialogue reads three numbers
// a line, and one copy of the read serves them better than three inlined
// into one function (fewer registers to keep across them).
ScanStatus scan_float_after_whitespace(ConsoleInput& input, float& value);

// "%f": skips whitespace, takes an optional sign, digits with an optional "."
// and fraction, then, after at least one digit, an exponent ("e" or "E", an
// optional sign, digits), and stores the nearest float. Without a digit
// before the exponent nothing is stored (a sign or "." stays taken); an
// exponent letter without a digit after it fails as well, with what it took
// staying taken. Hexadecimal, "inf" and "nan" are not numbers here.
// Any number of digits is read in bounded memory.
inline ScanStatus scan_float(ConsoleInput& input, float& value) {
  skip_whitespace(input);
  return scan_float_after_whitespace(input, value);
}

}  // namespace tradecalc
