// Arbitrary single-precision numbers into text: a finite one gives at most seven significant
// digits that read back as the number to within their rounding; an infinity or a NaN is an
// overflow.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/run_error.h"
#include "runtime/number_reading.h"
#include "runtime/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorlen;
  if (size < sizeof(float)) return 0;
  float value;
  std::memcpy(&value, data, sizeof value);
  try {
    const std::string text = NumberText(value);
    if (!std::isfinite(value)) std::abort();
    if (text.empty() || (text[0] != ' ' && text[0] != '-') || text.size() > 14) std::abort();
    const double back = TextToNumber(text);
    if (std::fabs(back - value) > std::fabs(static_cast<double>(value)) * 1e-6) std::abort();
  } catch (const RunError& error) {
    if (std::isfinite(value) || error.number() != kOverflow) std::abort();
  }
  return 0;
}
