// The formatted read: a format of whitespace, ordinary bytes, "%d" and "%f"
// directives, applied to a ConsoleInput as the C library's scanf applies it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "formatted_io/console_input.h"

namespace tradecalc {

// scan_fields()'s answer when the input ended before the first field began.
inline constexpr int kEndOfInput = -1;

// Where one converted field goes: an int for "%d", a float for "%f".
struct FieldRef {
  FieldRef(std::int32_t* field) : int_field(field) {}  // NOLINT: implicit by design
  FieldRef(float* field) : float_field(field) {}       // NOLINT: implicit by design
  std::int32_t* int_field = nullptr;
  float* float_field = nullptr;
};

// Reads as `format` directs and stores each converted field into the next of
// `fields`, in order; the first directive that fails ends the read, and the
// fields after it keep their values. Whitespace in the format takes any
// whitespace; another ordinary byte must come next exactly; "%d" and "%f"
// convert as scan_int() and scan_float() do and need a field of their type.
// Returns how many fields were stored, or kEndOfInput when the input ended
// before any byte of the first field (whitespace aside). Once a field has
// begun (a sign, a "."), the end of the input there fails it like any other
// byte that cannot go on: that is a matching failure, and the count stands.
int scan_fields(ConsoleInput& input, std::string_view format, std::initializer_list<FieldRef> fields);

}  // namespace tradecalc
