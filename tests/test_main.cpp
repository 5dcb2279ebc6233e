// The tests run under the same floating-point environment as the program.
#include <gtest/gtest.h>

#include "trade/float_env.h"

int main(int argc, char** argv) {
  tradecalc::use_double_rounding();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
