#include "analysis/log_normalizer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorlen {

namespace {

constexpr std::size_t kBlock = 64;

struct Masks {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
  std::uint64_t rare = 0;  // NUL or 26
};

Masks BlockMasks(const char* block) {
  Masks masks;
#if defined(__SSE2__)
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    const auto bits = [&](char c) {
      return static_cast<std::uint64_t>(static_cast<std::uint16_t>(
                 _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))))
             << (16 * part);
    };
    masks.cr |= bits('\r');
    masks.lf |= bits('\n');
    masks.rare |= bits(0) | bits(26);
  }
#else
  for (std::size_t i = 0; i < kBlock; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (block[i] == '\r') masks.cr |= bit;
    if (block[i] == '\n') masks.lf |= bit;
    if (block[i] == 0 || block[i] == 26) masks.rare |= bit;
  }
#endif
  return masks;
}

}  // namespace

// A block needs no rewriting when it holds no NUL and no 26, and each of its line feeds directly
// follows a CR: then every CR ends a line and every line feed is consumed by one.
bool LogNormalizer::IsPlain(const char* block, std::size_t size) const {
  if (size != kBlock || after_line_feed_) return false;
  const Masks masks = BlockMasks(block);
  const std::uint64_t follows_cr = (masks.cr << 1) | (after_ending_cr_ ? 1 : 0);
  return masks.rare == 0 && (masks.lf & ~follows_cr) == 0;
}

std::size_t LogNormalizer::Normalize(char* data, std::size_t size) {
  if (ended_) return 0;
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < size) {
    const std::size_t block = std::min(kBlock, size - in);
    if (IsPlain(data + in, block)) {
      if (out != in) std::memmove(data + out, data + in, block);
      const char last = data[in + block - 1];
      after_ending_cr_ = last == '\r';
      line_open_ = last != '\r' && last != '\n';
      in += block;
      out += block;
    } else {
      out += NormalizeSlowly(data + in, block, data + out);
      in += block;
      if (ended_) break;
    }
  }
  return out;
}

// The line rules byte by byte, as ReadLine applies them.
std::size_t LogNormalizer::NormalizeSlowly(const char* in, std::size_t size, char* out) {
  char* const start = out;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = in[i];
    if (c == 26) {
      ended_ = true;
      break;
    }
    const bool consumes_line_feed = after_ending_cr_;
    after_ending_cr_ = false;
    if (c == '\n' && consumes_line_feed) {
      *out++ = c;
      continue;
    }
    line_open_ = true;
    if (c == 0) continue;
    if (c == '\r' && !after_line_feed_) {
      *out++ = c;
      after_ending_cr_ = true;
      line_open_ = false;
      continue;
    }
    if (c == '\n') saw_line_feed_in_line_ = true;
    after_line_feed_ = c == '\n';
    *out++ = c == '\n' ? kLineFeedInLine : c == '\r' ? kCarriageReturnInLine : c;
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace quorlen
