#include "scan/processor.h"

#if defined(QUORLEN_X86)
#include <cpuid.h>
#endif

namespace quorlen {

#if defined(QUORLEN_X86)
namespace {

// The registers of one leaf of cpuid, zero where the processor has no such leaf. Each question is
// asked of the processor itself, once: under a hypervisor every cpuid is a trip out of the machine,
// and the compiler's own detection asks dozens of them at start-up.
struct Leaf {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};
Leaf AskLeaf(unsigned leaf, unsigned highest) {
  Leaf r;
  if (leaf <= highest) __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

bool Bit(unsigned word, int bit) { return (word >> bit & 1) != 0; }

// Which registers' state the system saves on a switch (XCR0): a processor's AVX is no use to a
// program whose system does not keep the upper halves of its registers.
unsigned long long SavedState() {
  unsigned low, high;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return static_cast<unsigned long long>(high) << 32 | low;
}

}  // namespace
#endif

const ProcessorFeatures& ThisProcessor() {
  static const ProcessorFeatures features = [] {
    ProcessorFeatures asked;
#if defined(QUORLEN_X86)
    const unsigned highest = __get_cpuid_max(0, nullptr);
    const Leaf basic = AskLeaf(1, highest);
    const Leaf extended = AskLeaf(7, highest);
    const bool saved = Bit(basic.ecx, 27);  // OSXSAVE: XCR0 can be read
    const unsigned long long state = saved ? SavedState() : 0;
    const bool vector_state = (state & 0x6) == 0x6;  // SSE and AVX registers
    const bool wide_state = (state & 0xe6) == 0xe6;  // and the AVX-512 ones
    asked.ssse3 = Bit(basic.ecx, 9);
    asked.avx2 = vector_state && Bit(basic.ecx, 28) && Bit(extended.ebx, 5);
    asked.avx512 = wide_state && Bit(extended.ebx, 16) && Bit(extended.ebx, 30);
    asked.avx512_vbmi = asked.avx512 && Bit(extended.ecx, 1);
    // POPCNT, BMI1 and BMI2.
    asked.bit_instructions = kBuiltWithBitInstructions ||
                             (Bit(basic.ecx, 23) && Bit(extended.ebx, 3) && Bit(extended.ebx, 8));
#endif
    return asked;
  }();
  return features;
}

}  // namespace quorlen
