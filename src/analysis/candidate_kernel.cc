#include "analysis/candidate_kernel.h"

#include <array>

namespace quorlen {

// clang-format off
const Fingerprint kFingerprints[] = {
    {"at ", 0},                                     // the rates and local logons
    {"Exc", 1}, {"Exe", 1}, {"Ent", 1},
    {"Dow", 2}, {"Los", 2},
    {"Rea", 3}, {"Req", 3}, {"RIP", 3},
    {"bau", 4}, {"bad", 4},
    {"Upl", 5}, {"Inc", 5}, {"Key", 5},
    {"NEW", 6}, {"ASC", 6}, {"ANS", 6}, {"Cal", 6},
    {"pre", 7}, {"log", 7},
};
// clang-format on
const std::size_t kFingerprintCount = sizeof kFingerprints / sizeof kFingerprints[0];

namespace {

std::array<bool, 256> FirstBytes() {
  std::array<bool, 256> first{};
  for (const Fingerprint& fingerprint : kFingerprints) {
    first[static_cast<unsigned char>(fingerprint.bytes[0])] = true;
  }
  return first;
}

}  // namespace

void FindCandidatesPortably(const char* data, std::size_t blocks, BlockMasks* masks) {
  static const std::array<bool, 256> first = FirstBytes();
  for (std::size_t b = 0; b < blocks; ++b) {
    BlockMasks block{0, 0};
    for (int i = 0; i < 64; ++i) {
      const auto c = static_cast<unsigned char>(data[64 * b + i]);
      if (first[c]) block.candidates |= std::uint64_t{1} << i;
      if (c == '\r') block.line_ends |= std::uint64_t{1} << i;
    }
    masks[b] = block;
  }
}

CandidateFinder BestCandidateFinder() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("avx2")) return FindCandidatesAvx2;
#endif
  return FindCandidatesPortably;
}

}  // namespace quorlen
