// The floating-point environment the trade arithmetic relies on.
#pragma once

namespace tradecalc {

// Makes every double operation round its result to double, to nearest, with
// every exception masked. Only the x87 unit (32-bit x86) needs anything done:
// it otherwise rounds to 64-bit significands, and a double rounded twice can
// change the sixth printed decimal. Call once at start, before any arithmetic.
void use_double_rounding();

// x rounded to the nearest float, ties to even; beyond the float range it
// becomes an infinity of its sign. A real store to memory, so that no wider
// register copy survives the rounding whatever the compiler keeps in x87
// registers.
float round_to_single(double x);

}  // namespace tradecalc
