#include "runtime/single_arithmetic.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "base/run_error.h"

namespace quorlen {

namespace {

// Dividing in double and then rounding to float could round twice; long division of the two
// significands gives as many bits as the float keeps, a guard bit and a sticky bit, so the result
// is rounded once, also where it is subnormal and keeps fewer than 24 bits.
float DivideMagnitudes(double x, double y) {
  int ex = 0;
  int ey = 0;
  auto mx = static_cast<std::uint64_t>(std::ldexp(std::frexp(x, &ex), 53));
  const auto my = static_cast<std::uint64_t>(std::ldexp(std::frexp(y, &ey), 53));
  // The quotient is mx / my times 2 to the `exponent`, with mx / my from 1 up to 2.
  int exponent = ex - ey;
  if (mx < my) {
    mx <<= 1;
    --exponent;
  }
  constexpr int kSmallestNormal = -126;
  constexpr int kSmallestSubnormal = -149;
  const int bits = exponent >= kSmallestNormal ? 24 : exponent - kSmallestSubnormal + 1;
  if (bits <= 0) {
    // Below the smallest subnormal: half of it and less is 0, more is the smallest subnormal.
    const bool above_half = exponent == kSmallestSubnormal - 1 && mx != my;
    return above_half ? std::ldexp(1.0f, kSmallestSubnormal) : 0.0f;
  }
  std::uint32_t quotient = 0;
  for (int bit = 0; bit <= bits; ++bit) {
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
  const double result = std::ldexp(static_cast<double>(quotient), exponent - (bits - 1));
  if (result > FLT_MAX) RaiseError(kOverflow, "division result too large");
  return static_cast<float>(result);
}

}  // namespace

void RaiseZeroDivisor(double x, std::string reason) {
  RaiseError(x == 0 ? kOverflow : kDivisionByZero, {}, std::move(reason));
}

float DivideToSingle(double x, double y) {
  if (y == 0) RaiseZeroDivisor(x);
  if (x == 0) return 0.0f;
  const float magnitude = DivideMagnitudes(std::fabs(x), std::fabs(y));
  return std::signbit(x) != std::signbit(y) ? -magnitude : magnitude;
}

}  // namespace quorlen
