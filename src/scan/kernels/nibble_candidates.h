#ifndef QUORLEN_SCAN_KERNELS_NIBBLE_CANDIDATES_H_
#define QUORLEN_SCAN_KERNELS_NIBBLE_CANDIDATES_H_

// Include this header only between QUORLEN_BEGIN_TARGET and QUORLEN_END_TARGET, after
// candidate_kernel.h: the algorithm is compiled again for each instruction set that includes it.

#include "scan/candidate_kernel.h"

namespace quorlen {

// The nibble look-up of the kernels with a byte shuffle, written once. The byte operations are the
// compiler's own vector operators; an instruction set gives only its register of kLanes bytes
// (16, 32 or 64) and two operations:
//   Lookup(table, index)   the byte at each index from 0 to 15 of the table's 16 lanes
//   Mask(v)                a bit for each lane whose byte is all ones, the first lane lowest
// A position may begin a phrase of bucket b when bit b survives the look-ups of the low and high
// nibbles of each of the fingerprint's places.
template <typename Ops>
struct NibbleCandidates {
  using Bytes = typename Ops::Bytes;
  static constexpr std::size_t kLanes = sizeof(Bytes);
  static constexpr std::uint64_t kLaneBits =
      kLanes == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << kLanes) - 1;

  explicit NibbleCandidates(const Fingerprints& f) {
    for (int place = 0; place < Fingerprints::kPlaces; ++place) {
      low[place] = Table(f.low[place]);
      high[place] = Table(f.high[place]);
    }
    far_low = Table(f.far_low);
    far_high = Table(f.far_high);
  }

  // The table in every 16 lanes, where a shuffle looks up.
  static Bytes Table(const std::array<std::uint8_t, 16>& table) {
    Bytes lanes;
    for (std::size_t at = 0; at < kLanes; at += 16) {
      __builtin_memcpy(reinterpret_cast<char*>(&lanes) + at, table.data(), 16);
    }
    return lanes;
  }

  void FindAll(const char* data, std::size_t blocks, BlockMasks* masks) const {
    for (std::size_t b = 0; b < blocks; ++b) {
      BlockMasks block{0, 0, 0, 0};
      for (std::size_t lane = 0; lane < kBlockBytes; lane += kLanes) {
        Scan(data + kBlockBytes * b + lane, static_cast<int>(lane), block);
      }
      masks[b] = block;
    }
  }

  static Bytes Load(const char* p) {
    Bytes v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  }
  static std::uint64_t Where(Bytes v, unsigned char byte) {
    return Ops::Mask(reinterpret_cast<Bytes>(v == byte));
  }

  // One pass over kLanes bytes: the look-ups of every place, and the bytes of the line rules.
  void Scan(const char* p, int shift, BlockMasks& block) const {
    const Bytes v = Load(p);
    Bytes buckets = Bytes{} + 0xff;
    for (int place = 0; place < Fingerprints::kPlaces; ++place) {
      const Bytes w = place == 0 ? v : Load(p + place);
      buckets &= Ops::Lookup(low[place], w & 0x0f) & Ops::Lookup(high[place], w >> 4);
    }
    if constexpr (kFarPlace) {
      const Bytes w = Load(p + Fingerprints::kFarPlace);
      buckets &= Ops::Lookup(far_low, w & 0x0f) & Ops::Lookup(far_high, w >> 4);
    }
    block.candidates |= (Where(buckets, 0) ^ kLaneBits) << shift;
    block.cr |= Where(v, '\r') << shift;
    block.lf |= Where(v, '\n') << shift;
    block.rare |= Ops::Mask(reinterpret_cast<Bytes>((v == 0) | (v == 26))) << shift;
  }

  // Whether the byte at the far place is looked up too: it rejects most false candidates, at the
  // cost of two look-ups more.
  static constexpr bool kFarPlace = true;
  Bytes low[Fingerprints::kPlaces];
  Bytes high[Fingerprints::kPlaces];
  Bytes far_low;
  Bytes far_high;
};

// The operations of an x86 instruction set with a byte shuffle, from the names of its register,
// its shuffle and its byte mask.
#define QUORLEN_X86_OPERATIONS(Set, lanes, Register, shuffle, byte_mask)                       \
  struct Set {                                                                                 \
    using Bytes = std::uint8_t __attribute__((vector_size(lanes)));                            \
    static Bytes Lookup(Bytes t, Bytes i) { return Bytes(shuffle(Register(t), Register(i))); } \
    static std::uint64_t Mask(Bytes v) {                                                       \
      return static_cast<std::uint64_t>(byte_mask(Register(v))) &                              \
             ((lanes) == 64 ? ~0ull : (1ull << ((lanes) % 64)) - 1);                           \
    }                                                                                          \
  };

// An instruction set's kernel: FindCandidates<set> for the registry.
#define QUORLEN_NIBBLE_KERNEL(function, Ops)                                                      \
  void function(const Fingerprints& f, const char* data, std::size_t blocks, BlockMasks* masks) { \
    NibbleCandidates<Ops>(f).FindAll(data, blocks, masks);                                        \
  }

}  // namespace quorlen

#endif  // QUORLEN_SCAN_KERNELS_NIBBLE_CANDIDATES_H_
