#ifndef QUORLEN_RUNTIME_SINGLE_ARITHMETIC_H_
#define QUORLEN_RUNTIME_SINGLE_ARITHMETIC_H_

#include <string>

namespace quorlen {

// The exact quotient x / y rounded once to single precision, ties to even. Raises error 11 for
// a value other than zero divided by zero, and 6 for zero by zero or a result beyond the format.
float DivideToSingle(double x, double y);

// The error of x divided by zero, as DivideToSingle raises it; `reason` tells why the divisor is
// zero.
[[noreturn]] void RaiseZeroDivisor(double x, std::string reason = {});

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_SINGLE_ARITHMETIC_H_
