#include "formatted_io/scan_fields.h"

#include "formatted_io/number_scan.h"

namespace tradecalc {
namespace {

ScanStatus match_byte(ConsoleInput& input, char expected) {
  const int c = peek_byte(input);
  if (c == kNoByte) return ScanStatus::ended;
  if (c != static_cast<unsigned char>(expected)) return ScanStatus::failed;
  take_byte(input);
  return ScanStatus::stored;
}

ScanStatus convert(ConsoleInput& input, char conversion, const FieldRef& field) {
  if (conversion == 'd' && field.int_field) return scan_int(input, *field.int_field);
  if (conversion == 'f' && field.float_field) return scan_float(input, *field.float_field);
  // A format that does not fit its fields is a defect of the caller; the
  // read stops there rather than store into the wrong type.
  return ScanStatus::failed;
}

// One read in progress: the fields still to fill and how many were stored.
struct FieldCursor {
  const FieldRef* next;
  const FieldRef* end;
  int stored;
};

// Applies one directive. Returns true to go on with the next, or false with
// `result` set to scan_fields()'s answer.
bool apply(ConsoleInput& input, ScanDirective directive, FieldCursor& fields, int& result) {
  ScanStatus status = ScanStatus::stored;
  switch (directive.kind) {
    case ScanDirective::Kind::conversion:
      if (fields.next == fields.end) {
        result = fields.stored;
        return false;
      }
      status = convert(input, directive.byte, *fields.next++);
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

}  // namespace

int scan_fields(ConsoleInput& input, std::string_view format, std::initializer_list<FieldRef> fields) {
  FieldCursor cursor{fields.begin(), fields.end(), 0};
  int result = 0;
  while (!format.empty()) {
    std::size_t length = 0;
    if (!apply(input, first_directive(format, length), cursor, result)) return result;
    format.remove_prefix(length);
  }
  return cursor.stored;
}

int scan_fields(ConsoleInput& input, const ScanDirective* directives, std::size_t count,
                std::initializer_list<FieldRef> fields) {
  FieldCursor cursor{fields.begin(), fields.end(), 0};
  int result = 0;
  for (const ScanDirective* end = directives + count; directives != end; ++directives) {
    if (!apply(input, *directives, cursor, result)) return result;
  }
  return cursor.stored;
}

}  // namespace tradecalc
