#ifndef QUORLEN_ANALYSIS_NIBBLE_CANDIDATES_H_
#define QUORLEN_ANALYSIS_NIBBLE_CANDIDATES_H_

// Include this header only between QUORLEN_BEGIN_TARGET and QUORLEN_END_TARGET, after
// candidate_kernel.h: the algorithm is compiled again for each instruction set that includes it.

#include "analysis/candidate_kernel.h"

namespace quorlen {

// The nibble look-up of the kernels with a byte shuffle, written once over a set's operations:
//   Vector                 a register of kLanes bytes (16 or 32; 64 is a multiple)
//   Load(p)                kLanes bytes from p
//   Table(t)               the 16-byte table t in every 16 lanes
//   Splat(byte), And, Or, Equal (all ones where equal)
//   HighNibbles(v)         each byte shifted right by four
//   Lookup(table, index)   the table's byte at each index from 0 to 15
//   Mask(v)                a bit for each lane whose byte is all ones, the first lane lowest
// A position may begin a phrase of bucket b when bit b survives the look-ups of the low and high
// nibbles of each of the fingerprint's places.
template <typename Ops>
struct NibbleCandidates {
  using Vector = typename Ops::Vector;
  static constexpr std::uint64_t kLaneBits =
      Ops::kLanes == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << Ops::kLanes) - 1;

  explicit NibbleCandidates(const Fingerprints& f) {
    for (int place = 0; place < Fingerprints::kPlaces; ++place) {
      low[place] = Ops::Table(f.low[place]);
      high[place] = Ops::Table(f.high[place]);
    }
  }

  void FindAll(const char* data, std::size_t blocks, BlockMasks* masks) const {
    for (std::size_t b = 0; b < blocks; ++b) {
      BlockMasks block{0, 0, 0, 0};
      for (std::size_t lane = 0; lane < kBlockBytes; lane += Ops::kLanes) {
        Scan(data + kBlockBytes * b + lane, static_cast<int>(lane), block);
      }
      masks[b] = block;
    }
  }

  // One pass over kLanes bytes: the look-ups of every place, and the bytes of the line rules.
  void Scan(const char* p, int shift, BlockMasks& block) const {
    const Vector nibble = Ops::Splat(0x0f);
    const Vector v = Ops::Load(p);
    Vector buckets = Ops::Splat(static_cast<char>(0xff));
    for (int place = 0; place < Fingerprints::kPlaces; ++place) {
      const Vector w = place == 0 ? v : Ops::Load(p + place);
      const Vector lo = Ops::Lookup(low[place], Ops::And(w, nibble));
      const Vector hi = Ops::Lookup(high[place], Ops::HighNibbles(w));
      buckets = Ops::And(buckets, Ops::And(lo, hi));
    }
    const Vector zero = Ops::Splat(0);
    block.candidates |= (Ops::Mask(Ops::Equal(buckets, zero)) ^ kLaneBits) << shift;
    block.cr |= Ops::Mask(Ops::Equal(v, Ops::Splat('\r'))) << shift;
    block.lf |= Ops::Mask(Ops::Equal(v, Ops::Splat('\n'))) << shift;
    block.rare |= Ops::Mask(Ops::Or(Ops::Equal(v, zero), Ops::Equal(v, Ops::Splat(26)))) << shift;
  }

  Vector low[Fingerprints::kPlaces];
  Vector high[Fingerprints::kPlaces];
};

}  // namespace quorlen

#endif  // QUORLEN_ANALYSIS_NIBBLE_CANDIDATES_H_
