// The two conversions of the reads, "%d" and "%f", over a ConsoleInput.
#pragma once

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

// "%d": skips whitespace, takes an optional sign and the decimal digits after
// it, and stores the value; beyond the 32-bit range it stores the nearest
// limit. Without a digit nothing is stored (a sign stays taken).
ScanStatus scan_int(ConsoleInput& input, std::int32_t& value);

// "%f": skips whitespace, takes an optional sign, digits with an optional "."
// and fraction, then, after at least one digit, an exponent ("e" or "E", an
// optional sign, digits), and stores the nearest float. Without a digit
// before the exponent nothing is stored (a sign or "." stays taken); an
// exponent letter without a digit after it fails as well, with what it took
// staying taken. Hexadecimal, "inf" and "nan" are not numbers here.
// Any number of digits is read in bounded memory.
ScanStatus scan_float(ConsoleInput& input, float& value);

}  // namespace tradecalc
