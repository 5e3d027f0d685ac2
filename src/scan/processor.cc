#include "scan/processor.h"

namespace quorlen {

const ProcessorFeatures& ThisProcessor() {
  static const ProcessorFeatures features = [] {
    ProcessorFeatures asked;
#if defined(QUORLEN_X86)
    asked.ssse3 = __builtin_cpu_supports("ssse3");
    asked.avx2 = __builtin_cpu_supports("avx2");
    asked.avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    asked.avx512_vbmi = asked.avx512 && __builtin_cpu_supports("avx512vbmi");
    // Every processor with BMI2 has LZCNT too.
    asked.bit_instructions = kBuiltWithBitInstructions ||
                             (__builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
                              __builtin_cpu_supports("bmi2"));
#endif
    return asked;
  }();
  return features;
}

}  // namespace quorlen
