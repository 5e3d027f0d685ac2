#ifndef QUORLEN_SCAN_PROCESSOR_H_
#define QUORLEN_SCAN_PROCESSOR_H_

// The one place that tells which instructions the scan may use: what every processor of the
// build's architecture has (known when compiling), and what this processor adds (asked once at
// run time). The kernel registry, the phrase index and the candidate loop all choose by it.

// The vector compare that every processor of the architecture has.
#if defined(__SSE2__)
#define QUORLEN_VECTORS_SSE2 1
#elif defined(__ARM_NEON) && defined(__aarch64__)
#define QUORLEN_VECTORS_NEON 1
#endif

#if defined(__x86_64__) || defined(__i386__)
#define QUORLEN_X86 1
#endif

// Functions defined between QUORLEN_BEGIN_TARGET("avx2") and QUORLEN_END_TARGET are compiled for
// those instructions, so that one algorithm written once can be compiled for each instruction set.
// Only code that runs after the registry has asked the processor may be defined there, and no
// header may be included there for the first time.
#define QUORLEN_PRAGMA(x) _Pragma(#x)
#if defined(__clang__)
#define QUORLEN_BEGIN_TARGET(features) \
  QUORLEN_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define QUORLEN_END_TARGET QUORLEN_PRAGMA(clang attribute pop)
#else
#define QUORLEN_BEGIN_TARGET(features) \
  QUORLEN_PRAGMA(GCC push_options)     \
  QUORLEN_PRAGMA(GCC target(features))
#define QUORLEN_END_TARGET QUORLEN_PRAGMA(GCC pop_options)
#endif

namespace quorlen {

// The instructions that count and find the bits of a word (popcnt, bmi, bmi2): a portable x86-64
// build cannot assume them.
#if defined(QUORLEN_X86) && !defined(__POPCNT__)
inline constexpr bool kBuiltWithBitInstructions = false;
#define QUORLEN_BIT_INSTRUCTIONS "popcnt,bmi,bmi2"
#else
inline constexpr bool kBuiltWithBitInstructions = true;
#endif

// What this processor runs beyond the build's baseline; each asked of it once.
struct ProcessorFeatures {
  bool ssse3 = false;
  bool avx2 = false;
  bool avx512 = false;       // the byte and word instructions (AVX512BW) with the foundation
  bool avx512_vbmi = false;  // and the byte permutes (AVX512VBMI)
  bool bit_instructions = kBuiltWithBitInstructions;
};
const ProcessorFeatures& ThisProcessor();

}  // namespace quorlen

#endif  // QUORLEN_SCAN_PROCESSOR_H_
