/*
 * Applies a format directive by directive, cutting each one off as the read reaches it.
 */
#include "formatted_io/scan_fields.h"

namespace tradecalc {

int scan_fields(ConsoleInput& input, std::string_view format, std::initializer_list<FieldRef> fields) {
  FieldCursor cursor{fields.begin(), fields.end(), 0};
  int result = 0;
  while (!format.empty()) {
    std::size_t length = 0;
    // Passing false makes each conversion skip whitespace itself, even right after a whitespace
    // directive.
    if (!apply_directive(input, first_directive(format, length), cursor, result, false)) return result;
    format.remove_prefix(length);
  }
  return cursor.stored;
}

}  // namespace tradecalc
