/*
 * Turns the identity of a log into text and back. A mark hashes the start of a log, and matching
 * hashes the same number of bytes again; in text, a colon tells a mark from a bare 16-digit key.
 * The readers build their result in locals and assign it only on success, so a refused text leaves
 * the caller's value as it was.
 */
#include "analysis/row_source.h"

#include "base/ascii.h"

namespace quorlen {

namespace {

std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037u;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  return hash;
}

}  // namespace

LogMark LogMark::Of(std::string_view first_bytes) {
  const std::string_view marked = first_bytes.substr(0, kMarkedBytes);
  return {marked.size(), Fnv1a(marked)};
}

bool LogMark::Marks(std::string_view first_bytes) const {
  return bytes > 0 && first_bytes.size() >= bytes && Fnv1a(first_bytes.substr(0, bytes)) == hash;
}

std::string LogMark::Text() const { return std::to_string(bytes) + ":" + KeyText(hash); }

bool LogMark::Read(std::string_view text, LogMark& mark) {
  const std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  std::size_t bytes = 0;
  for (const char c : text.substr(0, colon)) {
    // Checking before each step keeps the number small: with at most 4096 so far, one more digit
    // gives at most 40969, which the test after the loop refuses.
    if (!IsDigit(c) || bytes > kMarkedBytes) return false;
    bytes = bytes * 10 + static_cast<std::size_t>(c - '0');
  }
  std::uint64_t hash = 0;
  if (bytes > kMarkedBytes || !ReadKey(text.substr(colon + 1), hash)) return false;
  mark = {bytes, hash};
  return true;
}

std::string KeyText(RecordKey key) {
  std::string text(16, '0');
  for (std::size_t digit = 0; digit < 16; ++digit) {
    // The lowest four bits go last: key 0x1f becomes fourteen zeros and "1f".
    text[15 - digit] = "0123456789abcdef"[key >> (4 * digit) & 0xF];
  }
  return text;
}

bool ReadKey(std::string_view text, RecordKey& key) {
  if (text.size() != 16) return false;
  RecordKey read = 0;
  for (const char c : text) {
    // Capitals are refused, as KeyText writes small letters alone.
    const int digit = IsDigit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    read = read << 4 | static_cast<RecordKey>(digit);
  }
  key = read;
  return true;
}

std::string RowSource::Text() const { return marked ? mark.Text() : KeyText(log); }

bool RowSource::Read(std::string_view text, RowSource& source) {
  RowSource read;
  read.marked = text.find(':') != std::string_view::npos;
  if (read.marked ? !LogMark::Read(text, read.mark) : !ReadKey(text, read.log)) return false;
  source = read;
  return true;
}

}  // namespace quorlen
