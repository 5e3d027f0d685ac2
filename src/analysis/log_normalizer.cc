#include "analysis/log_normalizer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorlen {

namespace {

constexpr std::size_t kBlock = 64;

// Where a 64-byte block holds CRs, line feeds, and the bytes that only the slow path handles.
struct ByteClasses {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t rare = 0;  // NUL and 26
};

#if defined(__SSE2__)
std::uint64_t Mask16(__m128i v, char c, int part) {
  const auto bits =
      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
  return std::uint64_t{bits} << (16 * part);
}
#endif

ByteClasses Classify(const char* block) {
  ByteClasses classes;
#if defined(__SSE2__)
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    classes.cr |= Mask16(v, '\r', part);
    classes.lf |= Mask16(v, '\n', part);
    classes.rare |= Mask16(v, 0, part) | Mask16(v, 26, part);
  }
#else
  for (std::size_t i = 0; i < kBlock; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (block[i] == '\r') classes.cr |= bit;
    if (block[i] == '\n') classes.lf |= bit;
    if (block[i] == 0 || block[i] == 26) classes.rare |= bit;
  }
#endif
  return classes;
}

}  // namespace

// A block without NUL and 26 keeps its length: only the line feeds that end lines change.
bool LogNormalizer::NormalizeBlock(char* block) {
  const ByteClasses classes = Classify(block);
  if (classes.rare != 0) return false;
  const std::uint64_t consumed = (classes.cr << 1) | (after_cr_ ? 1 : 0);
  for (std::uint64_t ending = classes.lf & ~consumed; ending != 0; ending &= ending - 1) {
    block[std::countr_zero(ending)] = '\r';
  }
  after_cr_ = (classes.cr >> 63) != 0;
  line_open_ = block[kBlock - 1] != '\r' && block[kBlock - 1] != '\n';
  return true;
}

std::size_t LogNormalizer::Normalize(char* data, std::size_t size) {
  if (ended_) return 0;
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < size && !ended_) {
    const std::size_t block = std::min(kBlock, size - in);
    if (block == kBlock && NormalizeBlock(data + in)) {
      if (out != in) std::memmove(data + out, data + in, kBlock);
      out += kBlock;
    } else {
      out += NormalizeSlowly(data + in, block, data + out);
    }
    in += block;
  }
  return out;
}

// The line rules byte by byte, as ReadLine applies them.
std::size_t LogNormalizer::NormalizeSlowly(const char* in, std::size_t size, char* out) {
  char* const start = out;
  for (std::size_t i = 0; i < size; ++i) {
    char c = in[i];
    if (c == 26) {
      ended_ = true;
      break;
    }
    const bool consumes_line_feed = after_cr_;
    after_cr_ = c == '\r';
    // A NUL is dropped, yet it begins a line as any byte does.
    line_open_ = c != '\r' && c != '\n';
    if (c == 0) continue;
    if (c == '\n' && !consumes_line_feed) c = '\r';
    *out++ = c;
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace quorlen
