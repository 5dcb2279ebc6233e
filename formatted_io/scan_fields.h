// The formatted read: a format of whitespace, ordinary bytes, "%d" and "%f"
// directives, applied to a ConsoleInput as the C library's scanf applies it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "formatted_io/console_input.h"
#include "formatted_io/number_scan.h"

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

// One directive of a format: a whitespace byte (which takes any run of
// whitespace in the input), an ordinary byte, or a conversion ("%" and the
// byte after it, which is `byte`).
struct ScanDirective {
  enum class Kind : unsigned char { whitespace, byte, conversion };
  Kind kind;
  char byte;
};

// The directive at the start of `format` (not empty), and how many of its
// bytes it takes: "%" followed by a byte is a conversion, a "%" at the end
// an ordinary byte.
constexpr ScanDirective first_directive(std::string_view format, std::size_t& length) {
  const char c = format[0];
  length = 1;
  if (c == '%' && format.size() > 1) {
    length = 2;
    return {ScanDirective::Kind::conversion, format[1]};
  }
  if (is_space(static_cast<unsigned char>(c))) return {ScanDirective::Kind::whitespace, c};
  return {ScanDirective::Kind::byte, c};
}

// A format cut into its directives ahead of time: scan_format<N>() builds it
// at compile time from a format of N directives (`whole` is false when the
// format has another number).
template <std::size_t N>
struct ScanFormat {
  std::array<ScanDirective, N> directives;
  bool whole;
};

template <std::size_t N>
consteval ScanFormat<N> scan_format(std::string_view format) {
  ScanFormat<N> cut{{}, true};
  for (std::size_t i = 0; i < N; ++i) {
    if (format.empty()) return {{}, false};
    std::size_t length = 0;
    cut.directives[i] = first_directive(format, length);
    format.remove_prefix(length);
  }
  cut.whole = format.empty();
  return cut;
}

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

// One read in progress: the fields still to fill and how many were stored.
struct FieldCursor {
  const FieldRef* next;
  const FieldRef* end;
  int stored;
};

// An ordinary byte of the format: it must come next.
inline ScanStatus match_byte(ConsoleInput& input, char expected) {
  const int c = peek_byte(input);
  if (c == kNoByte) return ScanStatus::ended;
  if (c != static_cast<unsigned char>(expected)) return ScanStatus::failed;
  take_byte(input);
  return ScanStatus::stored;
}

// A conversion directive; `after_whitespace` when whitespace has just been
// skipped (by the directive before, or the caller), which the conversion
// then need not look for again.
[[gnu::always_inline]] inline ScanStatus convert(ConsoleInput& input, char conversion, const FieldRef& field,
                                                 bool after_whitespace) {
  if (conversion == 'd' && field.int_field) {
    return after_whitespace ? scan_int_after_whitespace(input, *field.int_field) : scan_int(input, *field.int_field);
  }
  if (conversion == 'f' && field.float_field) {
    return after_whitespace ? scan_float_after_whitespace(input, *field.float_field)
                            : scan_float(input, *field.float_field);
  }
  // A format that does not fit its fields is a defect of the caller; the
  // read stops there rather than store into the wrong type.
  return ScanStatus::failed;
}

// Applies one directive of scan_fields(). Returns true to go on with the
// next, or false with `result` set to scan_fields()'s answer. Always
// inline, so that a directive known where it is applied leaves only its own
// case (compilers that do not know the attribute ignore it).
[[gnu::always_inline]] inline bool apply_directive(ConsoleInput& input, ScanDirective directive, FieldCursor& fields,
                                                   int& result, bool after_whitespace) {
  ScanStatus status = ScanStatus::stored;
  switch (directive.kind) {
    case ScanDirective::Kind::conversion:
      if (fields.next == fields.end) {
        result = fields.stored;
        return false;
      }
      status = convert(input, directive.byte, *fields.next++, after_whitespace);
      if (status == ScanStatus::stored) ++fields.stored;
      break;
    case ScanDirective::Kind::whitespace:
      skip_whitespace(input);
      return true;
    case ScanDirective::Kind::byte:
      status = match_byte(input, directive.byte);
      break;
  }
  if (status == ScanStatus::stored) return true;
  result = status == ScanStatus::ended && fields.stored == 0 ? kEndOfInput : fields.stored;
  return false;
}

// Whether whitespace has just been skipped when directive I of `format`
// is applied: by the directive before it, or, for the first, as the caller
// says. Always inline, like the directives it serves.
template <std::size_t I, std::size_t N>
[[gnu::always_inline]] constexpr bool follows_whitespace(const ScanFormat<N>& format, bool at_start) {
  if constexpr (I == 0) return at_start;
  else return format.directives[I - 1].kind == ScanDirective::Kind::whitespace;
}

// The directives of `format`, applied one after another in straight-line
// code, so that each is known where it is applied, and so whether a
// whitespace directive comes just before it. True when all went on.
template <std::size_t N, std::size_t... I>
[[gnu::always_inline]] inline bool apply_directives(ConsoleInput& input, const ScanFormat<N>& format,
                                                    FieldCursor& fields, int& result, bool after_whitespace,
                                                    std::index_sequence<I...>) {
  return (apply_directive(input, format.directives[I], fields, result,
                          follows_whitespace<I>(format, after_whitespace)) &&
          ...);
}

// The same read for a format cut ahead by scan_format(), without looking at
// the format's bytes again; `after_whitespace` when the caller has just
// skipped whitespace (skip_whitespace()), which a conversion at the start
// then need not look for again. Always inline, like the directives, so
// that the reads stay in the caller's straight-line code.
template <std::size_t N>
[[gnu::always_inline]] inline int scan_fields(ConsoleInput& input, const ScanFormat<N>& format,
                                              std::initializer_list<FieldRef> fields, bool after_whitespace = false) {
  FieldCursor cursor{fields.begin(), fields.end(), 0};
  int result = 0;
  const bool finished = apply_directives(input, format, cursor, result, after_whitespace, std::make_index_sequence<N>());
  return finished ? cursor.stored : result;
}

}  // namespace tradecalc
