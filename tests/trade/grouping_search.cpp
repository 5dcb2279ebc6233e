// Searches trade inputs that tell the trade arithmetic, as written in
// trade/charges.cpp, from each of its altered forms: another grouping of the
// same sums, an operand from a mathematically equal expression, a rounding to
// single precision removed or added, a float constant taken as a double or a
// double rate as a float. For each form it prints the trade line that shows a
// different "%.6f" amount, or "equal for all inputs tried"; then the trade
// lines found, with the amounts the program prints for them, ready for the
// printed-figure table of tests/trade/trade_test.cpp.
//
// Build and run (not part of the default build):
//   cmake --build --preset dev --target grouping_search && build-dev/tests/grouping_search
// It runs in about 30 seconds on one core (1.7 million inputs for each form
// that no input tells apart).
//
// Each computation is a sum of terms, written in postfix: a digit is a term,
// '+' adds the two values on top of the stack (a term may carry a minus sign,
// and a + (-b) is exactly a - b), 's' rounds the top value to single
// precision. The search checks, for every input it tries, that the reference
// postfix gives the program's own bits, so the forms are altered forms of the
// program's arithmetic and not of a copy of it.
//
// Terms: p the price, n the count (both floats, exact as doubles);
// v = p × n (exact: 24 + 24 significant bits fit in 53); r15 = v × 0.0015 and
// r30 = v × 0.003 with the doubles nearest those rates; k = 0.001f, the float
// nearest 0.001; s(x) = x rounded to single precision.
//
// Not listed, because they cannot change a bit:
// - swapped operands of one addition or product (IEEE operations commute);
// - the flat charge 1.0f taken as the double 1.0 (1 is exact in both);
// - r30 as 2 × r15 or r15 as r30 / 2: the double nearest 0.003 is twice the
//   double nearest 0.0015 (scaling by 2 keeps the nearest), so v × 0.003 and
//   2 × (v × 0.0015) are the same rounding of the same exact product;
// - s(s(x)) for s(x), and s(1) for 1;
// - > against >= at the threshold, not an arithmetic form: the Threshold test
//   and the exact rows at 1000 shares in trade_test.cpp pin it (1000 shares
//   pay the flat charge).
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "trade/float_env.h"
#include "trade/trade.h"

// The search must see the IEEE double of every step, as SSE2 or aarch64 gives
// it; the build's -ffp-contract=off keeps products apart from sums.
#if FLT_EVAL_METHOD != 0
#error "build the search where doubles are evaluated in double precision (x86-64, aarch64)"
#endif

namespace {

using tradecalc::Market;

double s(double x) { return double{tradecalc::round_to_single(x)}; }

struct Trade {
  Market market;
  float buy_price;
  float sell_price;
  float shares;
  // As typed, for the table: the decimal each float was read from.
  std::string buy_text, sell_text, shares_text;
};

// What a term sees: the price of its side and the count, both exact as
// doubles, and the whole trade for the profit's terms.
struct Operands {
  double p;
  double n;
  const Trade* trade;
};
using Formula = double (*)(const Operands&);

struct Alternative {
  const char* name;
  Formula value;
};

struct Term {
  const char* name;
  Formula value;
  bool negative = false;          // enters the sum as -value
  bool rounded = false;           // written as s(value) in the program
  bool single_already = false;    // rounding it again cannot change it
  std::vector<Alternative> alternatives = {};
};

constexpr double k = double{tradecalc::kShareCharge};
double v(const Operands& o) { return o.p * o.n; }
double r15(const Operands& o) { return v(o) * tradecalc::kChargeRate15; }
double r30(const Operands& o) { return v(o) * tradecalc::kChargeRate30; }

// The mathematically equal ways to get each rate part, each rounded
// differently from v × rate.
const std::vector<Alternative> kRate15Forms = {
    {"p × (n × 0.0015)", [](const Operands& o) { return o.p * (o.n * 0.0015); }},
    {"n × (p × 0.0015)", [](const Operands& o) { return o.n * (o.p * 0.0015); }},
    {"v × 0.0015f", [](const Operands& o) { return v(o) * double{0.0015f}; }},
    {"v × 15 / 10000", [](const Operands& o) { return v(o) * 15.0 / 10000.0; }},
    {"v × 1.5 / 1000", [](const Operands& o) { return v(o) * 1.5 / 1000.0; }},
};
const std::vector<Alternative> kRate30Forms = {
    {"p × (n × 0.003)", [](const Operands& o) { return o.p * (o.n * 0.003); }},
    {"n × (p × 0.003)", [](const Operands& o) { return o.n * (o.p * 0.003); }},
    {"v × 0.003f", [](const Operands& o) { return v(o) * double{0.003f}; }},
    {"v × 3 / 1000", [](const Operands& o) { return v(o) * 3.0 / 1000.0; }},
};

Term value_term(bool negative = false) { return {"v", v, negative}; }
Term rate15_term(bool negative = false) { return {"r15", r15, negative, false, false, kRate15Forms}; }
Term rate30_term(bool negative = false, bool rounded = false) {
  return {"r30", r30, negative, rounded, false, kRate30Forms};
}
Term flat_term(bool negative = false) {
  return {"1", [](const Operands&) { return double{tradecalc::kFlatCharge}; }, negative, false, true};
}
Term share_charge_term(bool negative = false) {
  return {"n × k", [](const Operands& o) { return o.n * k; }, negative, false, false,
          {{"n × 0.001", [](const Operands& o) { return o.n * 0.001; }}}};
}

enum class Side { buy, sell, trade };
enum class Branch { flat, per_share, any };

struct Computation {
  const char* name;
  Market market;  // 0: both markets
  Side side;
  Branch branch;
  double (*program)(const Trade&);
  std::vector<Term> terms;
  const char* reference;                        // postfix, as charges.cpp groups it
  std::vector<std::string> other_term_sets = {};  // more sets whose every grouping is tried
  std::vector<std::pair<const char*, const char*>> other_forms = {};  // name, postfix
};

bool in_branch(Branch branch, float shares) {
  switch (branch) {
    case Branch::flat: return !(shares > tradecalc::kShareThreshold);
    case Branch::per_share: return shares > tradecalc::kShareThreshold;
    case Branch::any: return true;
  }
  return false;
}

double sell_proceeds(const Trade& t) {
  return t.market == tradecalc::kShanghai ? tradecalc::shanghai_sell_proceeds(t.sell_price, t.shares)
                                          : tradecalc::shenzhen_sell_proceeds(t.sell_price, t.shares);
}
double buy_cost(const Trade& t) {
  return t.market == tradecalc::kShanghai ? tradecalc::shanghai_buy_cost(t.buy_price, t.shares)
                                          : tradecalc::shenzhen_buy_cost(t.buy_price, t.shares);
}

std::vector<Computation> computations() {
  using namespace tradecalc;
  return {
      {"shenzhen buy: (r15 + r30) + v", kShenzhen, Side::buy, Branch::any,
       [](const Trade& t) { return shenzhen_buy_cost(t.buy_price, t.shares); },
       {rate15_term(), rate30_term(), value_term(),
        {"v × 0.0045", [](const Operands& o) { return v(o) * 0.0045; }},
        {"v × 1.0045", [](const Operands& o) { return v(o) * 1.0045; }}},
       "01+2+", {}, {{"v × 0.0045 + v", "32+"}, {"v × 1.0045", "4"}}},
      {"shenzhen sell: v - (r15 + r30)", kShenzhen, Side::sell, Branch::any,
       [](const Trade& t) { return shenzhen_sell_proceeds(t.sell_price, t.shares); },
       {value_term(), rate15_term(true), rate30_term(true),
        {"v × 0.0045", [](const Operands& o) { return v(o) * 0.0045; }, true},
        {"v × 0.9955", [](const Operands& o) { return v(o) * 0.9955; }}},
       "012++", {}, {{"v - v × 0.0045", "03+"}, {"v × 0.9955", "4"}}},
      {"shanghai buy, n <= 1000: ((r15 + s(r30)) + v) + 1", kShanghai, Side::buy, Branch::flat,
       [](const Trade& t) { return shanghai_buy_cost(t.buy_price, t.shares); },
       {rate15_term(), rate30_term(false, true), value_term(), flat_term()},
       "01s+2+3+"},
      {"shanghai buy, n > 1000: (p + k) × n + (r15 + s(r30))", kShanghai, Side::buy, Branch::per_share,
       [](const Trade& t) { return shanghai_buy_cost(t.buy_price, t.shares); },
       {{"(p + k) × n", [](const Operands& o) { return (o.p + k) * o.n; }, false, false, false,
         {{"(p + 0.001) × n", [](const Operands& o) { return (o.p + 0.001) * o.n; }},
          {"s(p + k) × n", [](const Operands& o) { return s(o.p + k) * o.n; }}}},
        rate15_term(), rate30_term(false, true), value_term(), share_charge_term()},
       "012s++", {"3412"}},
      {"shanghai sell, n <= 1000: (v - (r15 + s(r30))) - 1", kShanghai, Side::sell, Branch::flat,
       [](const Trade& t) { return shanghai_sell_proceeds(t.sell_price, t.shares); },
       {value_term(), rate15_term(true), rate30_term(true, true), flat_term(true)},
       "012s++3+"},
      {"shanghai sell, n > 1000: (v - (r15 + s(r30))) - n × k", kShanghai, Side::sell, Branch::per_share,
       [](const Trade& t) { return shanghai_sell_proceeds(t.sell_price, t.shares); },
       {value_term(), rate15_term(true), rate30_term(true, true), share_charge_term(true),
        {"(p - k) × n", [](const Operands& o) { return (o.p - k) * o.n; }}},
       "012s++3+", {"412"}},
      {"profit: s(sell) - buy", 0, Side::trade, Branch::any,
       [](const Trade& t) {
         return compute_trade(t.market, {t.buy_price, t.sell_price, t.shares}).profit;
       },
       {{"sell", [](const Operands& o) { return sell_proceeds(*o.trade); }, false, true},
        {"buy", [](const Operands& o) { return buy_cost(*o.trade); }, true}},
       "0s1+", {}, {{"s(sell - buy)", "01+s"}}},
  };
}

// ---- Postfix sums ------------------------------------------------------------

// The value of a postfix sum over the given term values.
double evaluate(const std::string& postfix, const std::vector<double>& values) {
  double stack[16];
  int top = 0;
  for (const char c : postfix) {
    if (c == '+') {
      --top;
      stack[top - 1] = stack[top - 1] + stack[top];
    } else if (c == 's') {
      stack[top - 1] = s(stack[top - 1]);
    } else {
      stack[top++] = values[static_cast<std::size_t>(c - '0')];
    }
  }
  return stack[0];
}

// A postfix sum as a reader writes it, with a - b for a + (-b).
std::string render(const std::string& postfix, const std::vector<Term>& terms, const char* replaced_name = nullptr,
                   std::size_t replaced = 99) {
  struct Text {
    std::string text;
    bool compound;
    bool negative;
  };
  const auto operand = [](const Text& t) { return t.compound ? "(" + t.text + ")" : t.text; };
  std::vector<Text> stack;
  for (const char c : postfix) {
    if (c == '+') {
      const Text b = stack.back();
      stack.pop_back();
      const Text a = stack.back();
      stack.pop_back();
      const Text& first = a.negative && !b.negative ? b : a;
      const Text& second = a.negative && !b.negative ? a : b;
      const char* op = first.negative == second.negative ? " + " : " - ";
      stack.push_back({operand(first) + op + operand(second), true, a.negative && b.negative});
    } else if (c == 's') {
      stack.back() = {"s(" + stack.back().text + ")", false, stack.back().negative};
    } else {
      const auto i = static_cast<std::size_t>(c - '0');
      if (i == replaced) {
        stack.push_back({std::string("[") + replaced_name + "]", false, terms[i].negative});
      } else {
        const std::string name = terms[i].name;
        stack.push_back({name, name.find(' ') != std::string::npos, terms[i].negative});
      }
    }
  }
  return stack[0].negative ? "-(" + stack[0].text + ")" : stack[0].text;
}

// Every grouping of the sum of the terms named in `set`, one rounded addition
// at a time, up to the order of the operands of each addition. The operand
// holding the set's first term is written first, so the reference, written
// the same way, is among them.
std::vector<std::string> all_groupings(const std::string& set, const std::vector<Term>& terms) {
  if (set.size() == 1) {
    return {terms[static_cast<std::size_t>(set[0] - '0')].rounded ? set + "s" : set};
  }
  std::vector<std::string> sums;
  const unsigned full = (1u << set.size()) - 1;
  for (unsigned left = 1; left < full; left += 2) {  // odd: the first term is on the left
    std::string left_set, right_set;
    for (std::size_t i = 0; i < set.size(); ++i) ((left >> i) & 1 ? left_set : right_set) += set[i];
    for (const std::string& a : all_groupings(left_set, terms)) {
      for (const std::string& b : all_groupings(right_set, terms)) sums.push_back(a + b + "+");
    }
  }
  return sums;
}

// ---- Altered forms -----------------------------------------------------------

struct Form {
  std::string name;
  std::string postfix;
  std::size_t replaced = 99;  // the term that takes `alternative`, if any
  Formula alternative = nullptr;
  // Search results.
  int row = -1;
  std::string reference_printed = {}, form_printed = {};
  long tried = 0, bits_differ = 0;
};

std::vector<Form> altered_forms(const Computation& c) {
  std::vector<Form> forms;
  const std::string ref = c.reference;
  std::string ref_set;
  for (const char ch : ref) {
    if (ch >= '0' && ch <= '9') ref_set += ch;
  }
  std::vector<std::string> sets = c.other_term_sets;
  sets.insert(sets.begin(), ref_set);
  for (const std::string& set : sets) {
    for (const std::string& sum : all_groupings(set, c.terms)) {
      if (sum != ref) forms.push_back({"grouping " + render(sum, c.terms), sum});
    }
  }
  for (std::size_t i = 0; i < ref.size(); ++i) {
    if (ref[i] == 's') {
      const std::string sum = ref.substr(0, i) + ref.substr(i + 1);
      forms.push_back({"rounding removed: " + render(sum, c.terms), sum});
    }
  }
  for (std::size_t i = 0; i < ref.size(); ++i) {
    const bool after_term = ref[i] >= '0' && ref[i] <= '9';
    if (ref[i] == 's' || (i + 1 < ref.size() && ref[i + 1] == 's') ||
        (after_term && c.terms[static_cast<std::size_t>(ref[i] - '0')].single_already)) {
      continue;
    }
    const std::string sum = ref.substr(0, i + 1) + "s" + ref.substr(i + 1);
    forms.push_back({"rounding added: " + render(sum, c.terms), sum});
  }
  for (const char ch : ref_set) {
    const auto i = static_cast<std::size_t>(ch - '0');
    for (const Alternative& alt : c.terms[i].alternatives) {
      forms.push_back({"operand: " + render(ref, c.terms, alt.name, i), ref, i, alt.value});
    }
  }
  for (const auto& [name, sum] : c.other_forms) forms.push_back({std::string("other: ") + name, sum});
  return forms;
}

// ---- Inputs ------------------------------------------------------------------

std::mt19937_64 random_bits(20240601);

long uniform(long low, long high) { return std::uniform_int_distribution<long>(low, high)(random_bits); }

// A price of `cents` / 100, as typed with two decimals.
std::string price_text(long cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld.%02ld", cents / 100, cents % 100);
  return text;
}

// Any positive finite float between 2^-20 and 2^60, by its bits.
std::string any_float(bool negative) {
  float x;
  do {
    const auto bits = static_cast<std::uint32_t>(uniform(0, 0x7F7FFFFF));
    std::memcpy(&x, &bits, sizeof x);
  } while (!(x > 0x1p-20f && x < 0x1p60f));
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", negative ? -double{x} : double{x});
  return text;
}

// A count as typed, in the branch: whole counts in the first phases, any
// float in the last.
std::string typed_count(int phase, Branch branch) {
  const auto whole = [](long n) { return std::to_string(n); };
  const auto log_uniform = [](double low_power, double high_power) {
    return static_cast<long>(std::pow(10.0, std::uniform_real_distribution<double>(low_power, high_power)(random_bits)));
  };
  if (phase < 3) {
    const long top = phase == 0 ? 99999 : 10000000;
    return branch == Branch::flat ? whole(uniform(1, 1000)) : whole(uniform(1001, top));
  }
  if (phase == 3) {
    // 10^7 to 10^12 shares, so that values pass 2^53; a count typed
    // negative takes the flat charge.
    return branch == Branch::flat ? whole(-log_uniform(3, 12)) : whole(log_uniform(7, 12));
  }
  std::string text;
  do text = any_float(branch == Branch::flat && uniform(0, 1) == 1);
  while (!in_branch(branch, std::strtof(text.c_str(), nullptr)));
  return text;
}

// A price with two decimals, as typed: up to 99.99, to 10000.00, or to 10^13
// for values past 2^53 with few shares.
std::string typed_price(int phase) {
  if (phase == 2) {
    return price_text(static_cast<long>(std::pow(10.0, std::uniform_real_distribution<double>(6, 15)(random_bits))));
  }
  return price_text(uniform(1, phase == 0 ? 9999 : 1000000));
}

// A price and a count whose product sits as near as it can to a halfway
// point of the final sum: v = a × b × 2^e with 24-bit a and b, and
// a × b ≡ 26, 52, 73 or 99 (mod 125). There, with v's last bit as unit,
// 3v / 2000 (the exact 0.15 % part) is 1/125 of a half unit from a halfway
// point of the sum's last bit (for v of 47 and 48 bits), the closest any v
// comes; a form that only moves the rate parts by an ulp or two would show
// here first.
std::pair<std::string, std::string> near_halfway(Branch branch) {
  static const long residues[] = {26, 52, 73, 99};
  long a;
  do a = uniform(1L << 23, (1L << 24) - 1);
  while (a % 5 == 0);
  long inverse = 1;
  while (a * inverse % 125 != 1) ++inverse;
  const long b_near = uniform(1L << 23, (1L << 24) - 126);
  long b = b_near - b_near % 125 + residues[uniform(0, 3)] * inverse % 125;
  if (b < (1L << 23)) b += 125;
  const int count_exponent = branch == Branch::flat ? static_cast<int>(uniform(-40, -15))
                                                    : static_cast<int>(uniform(-13, 10));
  char price[32], count[32];
  std::snprintf(price, sizeof price, "%.9g", std::ldexp(static_cast<double>(a), static_cast<int>(uniform(-30, 0))));
  std::snprintf(count, sizeof count, "%.9g", std::ldexp(static_cast<double>(b), count_exponent));
  return {price, count};
}

constexpr int kPhases = 6;
constexpr int kNearHalfway = 4;
const long kTriesPerPhase[kPhases] = {100000, 100000, 100000, 100000, 300000, 1000000};

Trade random_trade(const Computation& c, int phase) {
  Trade t;
  t.market = c.market != 0 ? c.market : static_cast<Market>(uniform(1, 2));
  if (phase == kNearHalfway) {
    std::tie(t.buy_text, t.shares_text) = near_halfway(c.branch);
    t.sell_text = t.buy_text;
  } else {
    const bool any = phase == kPhases - 1;
    t.buy_text = any ? any_float(false) : typed_price(phase);
    t.sell_text = any ? any_float(false) : typed_price(phase);
    t.shares_text = typed_count(phase, c.branch);
  }
  t.buy_price = std::strtof(t.buy_text.c_str(), nullptr);
  t.sell_price = std::strtof(t.sell_text.c_str(), nullptr);
  t.shares = std::strtof(t.shares_text.c_str(), nullptr);
  return t;
}

// ---- Search ------------------------------------------------------------------

std::string printed(double x) {
  char text[400];
  std::snprintf(text, sizeof text, "%.6f", x);
  return text;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A typed number as a float literal.
std::string literal(const std::string& typed) {
  return typed + (typed.find_first_of(".e") == std::string::npos ? ".0f" : "f");
}

std::vector<double> term_values(const Computation& c, const Trade& t, std::size_t replaced = 99,
                                Formula alternative = nullptr) {
  const float price = c.side == Side::sell ? t.sell_price : t.buy_price;
  const Operands o{double{price}, double{t.shares}, &t};
  std::vector<double> values;
  for (std::size_t i = 0; i < c.terms.size(); ++i) {
    const double x = i == replaced ? alternative(o) : c.terms[i].value(o);
    values.push_back(c.terms[i].negative ? -x : x);
  }
  return values;
}

// Tries one trade on every form not yet told apart; true if it told one.
bool try_trade(const Computation& c, std::vector<Form>& forms, const Trade& t, int row) {
  if (!in_branch(c.branch, t.shares) || (c.market != 0 && t.market != c.market)) return false;
  const std::vector<double> values = term_values(c, t);
  const double reference = evaluate(c.reference, values);
  const double program = c.program(t);
  if (!same_bits(reference, program) && !(std::isnan(reference) && std::isnan(program))) {
    std::printf("the reference of %s is not the program's at %s,%s,%s\n", c.name, t.buy_text.c_str(),
                t.sell_text.c_str(), t.shares_text.c_str());
    std::exit(1);
  }
  if (!std::isfinite(reference)) return false;
  bool told = false;
  for (Form& f : forms) {
    if (f.row >= 0) continue;
    const double x = f.alternative ? evaluate(f.postfix, term_values(c, t, f.replaced, f.alternative))
                                   : evaluate(f.postfix, values);
    ++f.tried;
    if (same_bits(x, reference)) continue;
    ++f.bits_differ;
    if (printed(x) != printed(reference)) {
      f.row = row;
      f.reference_printed = printed(reference);
      f.form_printed = printed(x);
      told = true;
    }
  }
  return told;
}

}  // namespace

int main() {
  tradecalc::use_double_rounding();
  const auto start = std::chrono::steady_clock::now();
  std::vector<Trade> rows;
  for (const Computation& c : computations()) {
    std::vector<Form> forms = altered_forms(c);
    // Trade lines found for earlier forms first, then new ones, the
    // easiest to type first.
    for (std::size_t r = 0; r < rows.size(); ++r) try_trade(c, forms, rows[r], static_cast<int>(r));
    for (int phase = 0; phase < kPhases; ++phase) {
      for (long i = 0; i < kTriesPerPhase[phase]; ++i) {
        const Trade t = random_trade(c, phase);
        if (try_trade(c, forms, t, static_cast<int>(rows.size()))) rows.push_back(t);
      }
    }
    std::printf("\n%s  (%zu forms)\n", c.name, forms.size());
    for (const Form& f : forms) {
      if (f.row >= 0) {
        const Trade& t = rows[static_cast<std::size_t>(f.row)];
        std::printf("  %-58s row %2d  %s,%s,%s  %s vs %s\n", f.name.c_str(), f.row, t.buy_text.c_str(),
                    t.sell_text.c_str(), t.shares_text.c_str(), f.reference_printed.c_str(), f.form_printed.c_str());
      } else {
        std::printf("  %-58s equal for all %ld inputs tried (bits differ on %ld)\n", f.name.c_str(), f.tried,
                    f.bits_differ);
      }
    }
  }
  std::printf("\nTrade lines found (market, buy, sell, shares: buy cost, sell proceeds, profit):\n");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const Trade& t = rows[r];
    const tradecalc::TradeResult result = tradecalc::compute_trade(t.market, {t.buy_price, t.sell_price, t.shares});
    std::printf("  row %2zu: {%s, {%s, %s, %s}, \"%s\", \"%s\", \"%s\"},\n", r,
                t.market == tradecalc::kShanghai ? "kShanghai" : "kShenzhen", literal(t.buy_text).c_str(),
                literal(t.sell_text).c_str(), literal(t.shares_text).c_str(), printed(result.buy_cost).c_str(),
                printed(result.sell_proceeds).c_str(), printed(result.profit).c_str());
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("\n%.1f s\n", took.count());
}
