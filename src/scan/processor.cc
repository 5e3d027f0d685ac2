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
Leaf AskLeaf(unsigned leaf, unsigned subleaf = 0) {
  Leaf r;
  if (__get_cpuid_count(leaf, subleaf, &r.eax, &r.ebx, &r.ecx, &r.edx) == 0) return {};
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
    const Leaf basic = AskLeaf(1);
    const Leaf extended = AskLeaf(7);
    const Leaf more = AskLeaf(0x80000001);
    const bool saved = Bit(basic.ecx, 27);  // OSXSAVE: XCR0 can be read
    const unsigned long long state = saved ? SavedState() : 0;
    const bool vector_state = (state & 0x6) == 0x6;  // SSE and AVX registers
    const bool wide_state = (state & 0xe6) == 0xe6;  // and the AVX-512 ones
    asked.ssse3 = Bit(basic.ecx, 9);
    asked.avx2 = vector_state && Bit(basic.ecx, 28) && Bit(extended.ebx, 5);
    asked.avx512 = wide_state && Bit(extended.ebx, 16) && Bit(extended.ebx, 30);
    asked.avx512_vbmi = asked.avx512 && Bit(extended.ecx, 1);
    // POPCNT, BMI1, BMI2 and LZCNT (ABM).
    asked.bit_instructions =
        kBuiltWithBitInstructions ||
        (Bit(basic.ecx, 23) && Bit(extended.ebx, 3) && Bit(extended.ebx, 8) && Bit(more.ecx, 5));
#endif
    return asked;
  }();
  return features;
}

}  // namespace quorlen
