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

}  // namespace

int scan_fields(ConsoleInput& input, std::string_view format, std::initializer_list<FieldRef> fields) {
  int stored = 0;
  const FieldRef* field = fields.begin();
  const char* directive = format.data();
  const char* const format_end = directive + format.size();
  while (directive != format_end) {
    const char c = *directive++;
    ScanStatus status = ScanStatus::stored;
    if (c == '%' && directive != format_end) {
      if (field == fields.end()) return stored;
      status = convert(input, *directive++, *field++);
      if (status == ScanStatus::stored) ++stored;
    } else if (is_space(static_cast<unsigned char>(c))) {
      skip_whitespace(input);
    } else {
      status = match_byte(input, c);
    }
    if (status == ScanStatus::failed) return stored;
    if (status == ScanStatus::ended) return stored == 0 ? kEndOfInput : stored;
  }
  return stored;
}

}  // namespace tradecalc
