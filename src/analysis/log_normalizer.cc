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

bool IsRare(char c) { return c == 0 || c == 26; }

// How many whole blocks from `data` on need no rewriting, given that the byte before `data` is
// a raw byte and that a CR there ended a line: no NUL, no 26, no line feed but right after a CR.
std::size_t PlainBlocks(const char* data, std::size_t blocks) {
  std::size_t b = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sub = _mm_set1_epi8(26);
  const __m128i zero = _mm_setzero_si128();
  for (; b < blocks; ++b) {
    __m128i bad = zero;
    for (int part = 0; part < 4; ++part) {
      const char* p = data + kBlock * b + 16 * part;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
      const __m128i lone_lf = _mm_andnot_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(v, lf));
      bad = _mm_or_si128(bad, _mm_or_si128(lone_lf, _mm_or_si128(_mm_cmpeq_epi8(v, zero),
                                                                 _mm_cmpeq_epi8(v, sub))));
    }
    if (_mm_movemask_epi8(bad) != 0) break;
  }
#else
  for (; b < blocks; ++b) {
    const char* p = data + kBlock * b;
    bool bad = false;
    for (std::size_t i = 0; i < kBlock && !bad; ++i) {
      bad = IsRare(p[i]) || (p[i] == '\n' && p[i - 1] != '\r');
    }
    if (bad) break;
  }
#endif
  return b;
}

}  // namespace

// A log with Unix line ends holds no CR at all: in a block without CR, NUL or 26 every line feed
// is part of the line, and they can all be marked at once.
bool LogNormalizer::MarkLineFeedsInLine(char* block) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sub = _mm_set1_epi8(26);
  __m128i stop = _mm_setzero_si128();
  __m128i feeds = _mm_setzero_si128();
  for (int part = 0; part < 4; ++part) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    stop = _mm_or_si128(stop, _mm_or_si128(_mm_cmpeq_epi8(v, cr),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                                                        _mm_cmpeq_epi8(v, sub))));
    feeds = _mm_or_si128(feeds, _mm_cmpeq_epi8(v, lf));
  }
  if (_mm_movemask_epi8(stop) != 0) return false;
  for (int part = 0; part < 4; ++part) {
    __m128i* p = reinterpret_cast<__m128i*>(block + 16 * part);
    const __m128i v = _mm_loadu_si128(p);
    const __m128i is_lf = _mm_cmpeq_epi8(v, lf);
    _mm_storeu_si128(p, _mm_or_si128(_mm_andnot_si128(is_lf, v), _mm_and_si128(is_lf, sub)));
  }
  const bool any_feed = _mm_movemask_epi8(feeds) != 0;
#else
  bool any_feed = false;
  for (std::size_t i = 0; i < kBlock; ++i) {
    if (block[i] == '\r' || IsRare(block[i])) return false;
  }
  for (std::size_t i = 0; i < kBlock; ++i) {
    if (block[i] == '\n') {
      block[i] = kLineFeedInLine;
      any_feed = true;
    }
  }
#endif
  after_line_feed_ = block[kBlock - 1] == kLineFeedInLine;
  saw_line_feed_in_line_ = saw_line_feed_in_line_ || any_feed;
  line_open_ = true;
  return true;
}

// A block needs no rewriting when it holds no NUL and no 26, and each of its line feeds directly
// follows a CR: then every CR ends a line and every line feed is consumed by one.
bool LogNormalizer::IsPlain(const char* block, std::size_t size) const {
  if (size != kBlock || after_line_feed_) return false;
  if (block[0] == '\n' && !after_ending_cr_) return false;
  for (std::size_t i = 0; i < kBlock; ++i) {
    if (IsRare(block[i]) || (i > 0 && block[i] == '\n' && block[i - 1] != '\r')) return false;
  }
  return true;
}

std::size_t LogNormalizer::Normalize(char* data, std::size_t size) {
  if (ended_) return 0;
  std::size_t in = 0;
  std::size_t out = 0;
  while (in < size) {
    const std::size_t block = std::min(kBlock, size - in);
    if (!IsPlain(data + in, block)) {
      if (block == kBlock && !after_ending_cr_ && MarkLineFeedsInLine(data + in)) {
        if (out != in) std::memmove(data + out, data + in, block);
      } else {
        out += NormalizeSlowly(data + in, block, data + out) - block;
      }
      in += block;
      out += block;
      if (ended_) break;
      continue;
    }
    // After one plain block, the byte before the next is a raw one and its CR ended a line.
    const std::size_t run =
        kBlock * (1 + PlainBlocks(data + in + kBlock, (size - in) / kBlock - 1));
    const char last = data[in + run - 1];
    if (out != in) std::memmove(data + out, data + in, run);
    after_ending_cr_ = last == '\r';
    line_open_ = last != '\r' && last != '\n';
    in += run;
    out += run;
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
