// tradecalc: the buy cost, sell proceeds and profit of one share trade on the
// Shanghai or Shenzhen exchange, asked for and answered on the console.
#include "dialogue/console.h"
#include "trade/float_env.h"

int main() {
  tradecalc::use_double_rounding();
  return tradecalc::run_console_dialogue();
}
