// An independent model of the two reads of the dialogue, "%d" and
// "%f, %f, %f", over a byte string held whole in memory. It is written
// straight from the reading rules, with no buffering, no digit budget and no
// converter of its own: a "%f" field's value comes from the C library's
// strtof on the field's text, which is exact for the plain decimal numbers
// that are the only numbers this reader accepts; a "%d" field's value is
// worked out on the digit string with saturation at the 32-bit limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tradecalc::fuzz {

struct ModelInput {
  std::string_view bytes;
  std::size_t position = 0;  // the next unread byte
  std::uint64_t taken = 0;   // bytes taken other than skipped whitespace
};

// The market read: the answer scan_fields() gives with "%d", storing into
// `market` as it would.
int model_read_market(ModelInput& input, std::int32_t& market);

// The trade read: the answer scan_fields() gives with "%f, %f, %f", storing
// into fields[0..2] as it would.
int model_read_trade(ModelInput& input, float (&fields)[3]);

// The float nearest to the plain decimal `text` (optional sign, digits with an
// optional point, optional exponent with digits), by the C library.
float library_float(std::string_view text);

}  // namespace tradecalc::fuzz
