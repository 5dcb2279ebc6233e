// Cases from three C libraries' own scanf tests (tests/data/scanf-cases.json,
// described in its README), run through scan_fields with their format: the
// returned count, the stored values and the characters consumed must be what
// those tests expect, wherever they check them.
//
// Run: every case marked in scope (only "%d", "%f", whitespace and ordinary
// characters). Also run, because the rule they test is ours:
//  - "%e" and "%E" cases with the directive read as "%f": the C standard
//    gives "%e", "%f" and "%g" the same input syntax and the same float
//    destination, and none of these cases uses inf, nan or hex input;
//  - "%d" beyond the int range as a 32-bit glibc reads it: saturated to the
//    nearest limit, which is our rule (64-bit glibc wraps instead).
// Everything else stays skipped with the reason the data gives (directives
// we do not have: %lf, %s, %c, %n, field widths...; inf, nan and hex input,
// which are not numbers here; overflow entries of the wrapping variant).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formatted_io/scan_fields.h"
#include "tests/float_check.h"
#include "tests/formatted_io/memory_input.h"

namespace tradecalc {
namespace {

using test::consumed;
using test::MemoryInput;
using test::same_float;

// ---- A JSON reader just big enough for the case file ------------------------

struct Json {
  enum Kind { null, boolean, number, string, array, object } kind = null;
  std::string text;  // a string's value, or a number or boolean as written
  std::vector<Json> items;
  std::map<std::string, Json> members;

  const Json& operator[](const std::string& key) const {
    static const Json kMissing;
    const auto found = members.find(key);
    return found == members.end() ? kMissing : found->second;
  }
};

void append_utf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

struct JsonParser {
  const std::string& text;
  std::size_t at = 0;

  void skip() {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) ++at;
  }
  char next() {
    skip();
    if (at >= text.size()) throw std::runtime_error("JSON: unexpected end");
    return text[at];
  }
  void expect(char c) {
    if (next() != c) throw std::runtime_error(std::string("JSON: expected ") + c + " at " + std::to_string(at));
    ++at;
  }
  std::string string_value() {
    expect('"');
    std::string out;
    while (text.at(at) != '"') {
      char c = text[at++];
      if (c != '\\') {
        out += c;
        continue;
      }
      c = text.at(at++);
      switch (c) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': append_utf8(out, static_cast<unsigned>(std::stoul(text.substr(at, 4), nullptr, 16))); at += 4; break;
        default: out += c; break;  // \" \\ \/
      }
    }
    ++at;
    return out;
  }
  Json value() {
    Json json;
    const char c = next();
    if (c == '{') {
      json.kind = Json::object;
      ++at;
      if (next() == '}') return ++at, json;
      for (;;) {
        std::string key = string_value();
        expect(':');
        json.members[key] = value();
        if (next() == '}') return ++at, json;
        expect(',');
      }
    }
    if (c == '[') {
      json.kind = Json::array;
      ++at;
      if (next() == ']') return ++at, json;
      for (;;) {
        json.items.push_back(value());
        if (next() == ']') return ++at, json;
        expect(',');
      }
    }
    if (c == '"') {
      json.kind = Json::string;
      json.text = string_value();
      return json;
    }
    const std::size_t start = at;
    while (at < text.size() && std::string_view(",]} \n\r\t").find(text[at]) == std::string_view::npos) ++at;
    json.text = text.substr(start, at - start);
    json.kind = json.text == "null" ? Json::null
              : (json.text == "true" || json.text == "false") ? Json::boolean
                                                                : Json::number;
    return json;
  }
};

Json load_cases() {
  std::ifstream file(TRADECALC_TEST_DATA "/scanf-cases.json", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string all = text.str();
  JsonParser parser{all};
  return parser.value();
}

// ---- Running one case -------------------------------------------------------

// The conversion letters of a format, in order; nothing when the format has
// a directive we do not read.
std::optional<std::string> conversions_of(const std::string& format) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 >= format.size() || (format[i + 1] != 'd' && format[i + 1] != 'f')) return std::nullopt;
    out += format[++i];
  }
  return out;
}

// The format a case runs with, or nothing when it stays skipped.
std::optional<std::string> runnable_format(const Json& c) {
  std::string format = c["format"].text;
  if (c["out_of_scope"].text == "true") {
    const std::string& reason = c["reason"].text;
    const std::string& source = c["source"].text;
    if (reason == "directive %e" || reason == "directive %E") {
      for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] == '%' && (format[i + 1] == 'e' || format[i + 1] == 'E')) format[i + 1] = 'f';
      }
    } else if (reason == "int overflow (undefined behaviour)" &&
               source.find("wordsize-32") != std::string::npos) {
      // as is: the 32-bit entries saturate
    } else {
      return std::nullopt;
    }
  }
  if (!conversions_of(format)) return std::nullopt;
  return format;
}

struct Outcome {
  int result;
  std::vector<std::int32_t> ints;
  std::vector<float> floats;
  std::size_t consumed;
};

constexpr std::int32_t kIntSentinel = -424242;
constexpr float kFloatSentinel = -4242.5f;

Outcome run(const std::string& format, const std::string& input, std::size_t block) {
  const std::string conversions = conversions_of(format).value();
  Outcome out{0, std::vector<std::int32_t>(4, kIntSentinel), std::vector<float>(4, kFloatSentinel), 0};
  std::vector<FieldRef> refs;
  for (std::size_t i = 0; i < conversions.size(); ++i) {
    if (conversions[i] == 'd') refs.emplace_back(&out.ints[i]);
    else refs.emplace_back(&out.floats[i]);
  }
  while (refs.size() < 4) refs.emplace_back(&out.ints[3]);  // unused by the format
  MemoryInput memory(input, block);
  out.result = scan_fields(memory.input, format, {refs[0], refs[1], refs[2], refs[3]});
  out.consumed = consumed(memory);
  return out;
}

void check_case(const Json& c, const std::string& format, std::size_t block) {
  const Outcome out = run(format, c["input"].text, block);
  const std::string conversions = conversions_of(format).value();
  if (c["ret"].kind != Json::null) {
    EXPECT_EQ(std::stoi(c["ret"].text), out.result);
  }
  if (c["consumed"].kind != Json::null) {
    EXPECT_EQ(std::stoul(c["consumed"].text), out.consumed);
  }
  if (c["values"].kind == Json::null) return;
  const std::vector<Json>& values = c["values"].items;
  const std::vector<Json>& bits = c["f32_bits"].items;
  std::size_t float_index = 0;
  for (std::size_t i = 0; i < conversions.size(); ++i) {
    SCOPED_TRACE("field " + std::to_string(i));
    if (conversions[i] == 'd') {
      const std::int32_t expected =
          i < values.size() ? static_cast<std::int32_t>(std::stoll(values[i].text)) : kIntSentinel;
      EXPECT_EQ(expected, out.ints[i]);
      continue;
    }
    float expected = kFloatSentinel;
    if (i < values.size()) {
      if (float_index < bits.size()) {
        const auto word = static_cast<std::uint32_t>(std::stoul(bits[float_index].text, nullptr, 16));
        expected = std::bit_cast<float>(word);
      } else {
        // Only hexadecimal forms are written without their bits; they are exact.
        expected = static_cast<float>(std::strtod(values[i].text.c_str(), nullptr));
      }
      ++float_index;
    }
    EXPECT_TRUE(same_float(expected, out.floats[i]));
  }
}

TEST(ScanfCases, EveryInScopeCaseAndTheOnesWhoseRuleIsOurs) {
  const Json cases = load_cases();
  ASSERT_EQ(Json::array, cases.kind);
  ASSERT_EQ(300u, cases.items.size());
  int in_scope = 0;
  int run_count = 0;
  std::map<std::string, int> skipped;
  for (const Json& c : cases.items) {
    if (c["out_of_scope"].text == "false") ++in_scope;
    const std::optional<std::string> runnable = runnable_format(c);
    if (!runnable) {
      ++skipped[c["reason"].text.empty() ? "(in scope, unsupported format " + c["format"].text + ")"
                                         : c["reason"].text];
      continue;
    }
    const std::string& format = *runnable;
    ++run_count;
    for (const std::size_t block : {test::kWholeBlock, std::size_t{1}}) {
      SCOPED_TRACE(c["source"].text + ": format \"" + format + "\", block " + std::to_string(block));
      check_case(c, format, block);
    }
  }
  // The README counts 69 cases in scope; each of them must run.
  EXPECT_EQ(69, in_scope);
  EXPECT_EQ(0u, skipped.count("")) << "an in-scope case was skipped";
  for (const auto& [reason, count] : skipped) {
    EXPECT_EQ(std::string::npos, reason.find("(in scope")) << reason;
  }
  // 69 in scope, 111 "%e" and one "%E" read as "%f", 6 saturating overflow
  // entries.
  EXPECT_EQ(69 + 112 + 6, run_count);
  std::string summary;
  for (const auto& [reason, count] : skipped) summary += "  " + std::to_string(count) + " × " + reason + "\n";
  RecordProperty("skipped", summary);
}

}  // namespace
}  // namespace tradecalc
