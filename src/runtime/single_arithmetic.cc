#include "runtime/single_arithmetic.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "runtime/run_error.h"

namespace quorlen {

namespace {

// Dividing in double and then rounding to float could round twice; long division of the two
// significands gives the 24 bits, a guard bit and a sticky bit, so the result is rounded once.
float DivideMagnitudes(double x, double y) {
  int ex = 0;
  int ey = 0;
  auto mx = static_cast<std::uint64_t>(std::ldexp(std::frexp(x, &ex), 53));
  const auto my = static_cast<std::uint64_t>(std::ldexp(std::frexp(y, &ey), 53));
  int exponent = ex - ey;
  if (mx < my) {
    mx <<= 1;
    --exponent;
  }
  std::uint32_t quotient = 0;
  for (int bit = 0; bit < 25; ++bit) {
    quotient <<= 1;
    if (mx >= my) {
      quotient |= 1;
      mx -= my;
    }
    mx <<= 1;
  }
  const bool guard = quotient & 1;
  const bool sticky = mx != 0;
  quotient >>= 1;
  if (guard && (sticky || (quotient & 1))) ++quotient;
  const double result = std::ldexp(static_cast<double>(quotient), exponent - 23);
  if (result > FLT_MAX) RaiseError(kOverflow, "division result too large");
  return static_cast<float>(result);
}

}  // namespace

float DivideToSingle(double x, double y) {
  if (y == 0) RaiseError(x == 0 ? kOverflow : kDivisionByZero);
  if (x == 0) return 0.0f;
  const float magnitude = DivideMagnitudes(std::fabs(x), std::fabs(y));
  return std::signbit(x) != std::signbit(y) ? -magnitude : magnitude;
}

}  // namespace quorlen
