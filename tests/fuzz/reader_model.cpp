#include "tests/fuzz/reader_model.h"

#include <cstdlib>
#include <string>

namespace tradecalc::fuzz {
namespace {

constexpr int kEnded = -1;  // what a read answers when the input ended before its first field

bool at_end(const ModelInput& in) { return in.position == in.bytes.size(); }
int next(const ModelInput& in) { return at_end(in) ? -1 : static_cast<unsigned char>(in.bytes[in.position]); }
bool digit(int c) { return c >= '0' && c <= '9'; }
bool space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void skip_spaces(ModelInput& in) {
  while (space(next(in))) ++in.position;
}

void take(ModelInput& in) {
  ++in.position;
  ++in.taken;
}

void take_optional_sign(ModelInput& in) {
  if (next(in) == '+' || next(in) == '-') take(in);
}

std::size_t take_all_digits(ModelInput& in) {
  std::size_t count = 0;
  for (; digit(next(in)); ++count) take(in);
  return count;
}

// The answer of a read whose directive could not go on: the end of the input
// there counts as the end only while nothing has been stored and nothing of
// the directive's item (which begins at `item_start`) has been taken.
int stop(const ModelInput& in, int stored, std::size_t item_start) {
  return stored == 0 && at_end(in) && in.position == item_start ? kEnded : stored;
}

// One "%f"; true when it stored.
bool read_float(ModelInput& in, float& field) {
  skip_spaces(in);
  const std::size_t start = in.position;
  take_optional_sign(in);
  std::size_t digits = take_all_digits(in);
  if (next(in) == '.') {
    take(in);
    digits += take_all_digits(in);
  }
  if (digits == 0) return false;
  if (next(in) == 'e' || next(in) == 'E') {
    take(in);
    take_optional_sign(in);
    if (take_all_digits(in) == 0) return false;
  }
  field = library_float(in.bytes.substr(start, in.position - start));
  return true;
}

}  // namespace

float library_float(std::string_view text) {
  const std::string terminated(text);
  return std::strtof(terminated.c_str(), nullptr);
}

int model_read_market(ModelInput& in, std::int32_t& market) {
  skip_spaces(in);
  const std::size_t item_start = in.position;
  const bool negative = next(in) == '-';
  take_optional_sign(in);
  const std::size_t first = in.position;
  const std::size_t count = take_all_digits(in);
  if (count == 0) return stop(in, 0, item_start);
  std::string_view magnitude = in.bytes.substr(first, count);
  while (magnitude.size() > 1 && magnitude.front() == '0') magnitude.remove_prefix(1);
  // Ten digits fit in 64 bits with room to spare; more are beyond 32 bits.
  std::int64_t value = INT64_MAX;
  if (magnitude.size() <= 10) {
    value = 0;
    for (char c : magnitude) value = value * 10 + (c - '0');
  }
  if (negative) value = value > std::int64_t{1} << 31 ? -(std::int64_t{1} << 31) : -value;
  else if (value > INT32_MAX) value = INT32_MAX;
  market = static_cast<std::int32_t>(value);
  return 1;
}

int model_read_trade(ModelInput& in, float (&fields)[3]) {
  for (int stored = 0; stored < 3; ++stored) {
    if (stored > 0) {
      if (next(in) != ',') return stop(in, stored, in.position);
      take(in);
    }
    skip_spaces(in);
    const std::size_t item_start = in.position;
    if (!read_float(in, fields[stored])) return stop(in, stored, item_start);
  }
  return 3;
}

}  // namespace tradecalc::fuzz
