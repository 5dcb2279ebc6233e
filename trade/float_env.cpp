#include "trade/float_env.h"

#if defined(_MSC_VER)
#include <float.h>
#endif

namespace tradecalc {

void use_double_rounding() {
#if defined(__i386__) && defined(__GNUC__)
  // x87 control word: all six exceptions masked (0x3F), precision control
  // 10b = 53-bit significand (0x200), rounding control 00b = to nearest.
  // The exponent range stays wider than double's, which cannot matter here:
  // products and sums of floats and the two rates stay far inside it.
  unsigned short control = 0x027F;
  __asm__ volatile("fldcw %0" : : "m"(control));
#elif defined(_M_IX86)
  unsigned int control = 0;
  _controlfp_s(&control, _PC_53 | _RC_NEAR | _MCW_EM, _MCW_PC | _MCW_RC | _MCW_EM);
#endif
}

float round_to_single(double x) {
  volatile float stored = static_cast<float>(x);
  return stored;
}

}  // namespace tradecalc
