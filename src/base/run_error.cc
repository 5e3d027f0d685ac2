/*
 * Builds the text of run-time errors and makes outside text fit for a terminal. Describe joins the
 * parts of a RunError behind the head from PutHead and escapes the result; DiagnosticLine frames
 * that for standard error. PlainDiagnosticLine uses the same head but writes into the caller's
 * buffer, without building a string. Label fills in the file details as an error passes through
 * OnFile.
 */
#include "base/run_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/ascii.h"

namespace quorlen {

std::string_view ErrorMessage(int number) {
  for (const ErrorRow& error : kErrors) {
    if (error.number == number) return error.message;
  }
  return "Unprintable error";
}

namespace {

constexpr std::string_view kProgram = "quorlen: ";

// "Path not found (error 76)", in `out`.
std::size_t PutHead(int number, char* out, std::size_t size) {
  // Copies what fits and adds no terminating zero; the return value is the length. Error 76 gives
  // 14 + 11 = 25 bytes.
  const std::string_view message = ErrorMessage(number);
  char digits[16];
  const int count = std::snprintf(digits, sizeof digits, " (error %d)", number);
  std::size_t used = 0;
  for (const std::string_view piece : {message, std::string_view(digits, count > 0 ? count : 0)}) {
    const std::size_t taken = std::min(piece.size(), size - used);
    std::memcpy(out + used, piece.data(), taken);
    used += taken;
  }
  return used;
}

// The length of the UTF-8 sequence that begins at `at`, or 0 where none does.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // C0 and C1 are left out as leads because they could only begin overlong forms of ASCII. A plain
  // ASCII byte gives 0 as well, which ShownOnTerminal turns into a step of one byte.
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// U+0080 to U+009F, the C1 controls in UTF-8, which some terminals honour there too.
bool IsUtf8Control(std::string_view sequence) {
  return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
         static_cast<unsigned char>(sequence[1]) < 0xA0;
}

bool IsControl(unsigned char byte) { return byte < 0x20 || (byte >= 0x7F && byte < 0xA0); }

}  // namespace

std::string ShownOnTerminal(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = std::max<std::size_t>(Utf8Length(text, at), 1);
    const std::string_view piece = text.substr(at, length);
    // A lone byte is tested by itself, but one inside a longer sequence is not: "É" is C3 89 and
    // stays, though 89 alone would be escaped. C2 9B is a control and becomes "\xc2\x9b".
    if (IsUtf8Control(piece) || (length == 1 && IsControl(static_cast<unsigned char>(piece[0])))) {
      for (const char c : piece) AppendHexEscaped(shown, c);
    } else {
      shown += piece;
    }
    at += length;
  }
  return shown;
}

std::string_view PlainDiagnosticLine(int number, char* out, std::size_t size) {
  if (size < kProgram.size() + 1) return {};
  std::memcpy(out, kProgram.data(), kProgram.size());
  std::size_t used = kProgram.size();
  // One byte is held back so that a shortened line still ends in a newline: with 20 bytes, error
  // 76 gives "quorlen: Path not f" and the newline.
  used += PutHead(number, out + used, size - used - 1);
  out[used++] = '\n';
  return {out, used};
}

std::string RunError::Describe() const {
  char head[96];
  std::string text(head, PutHead(number_, head, sizeof head));
  if (!subject_.empty()) text += ": " + subject_;
  if (!role_.empty() && role_ != subject_) text += " (" + role_ + ")";
  if (!reason_.empty()) text += ": " + reason_;
  if (!hint_.empty()) text += "; " + hint_;
  if (!aftermath_.empty()) text += "; " + aftermath_;
  // Escaping comes last, over the joined text, so that no part can bring in a control byte.
  return ShownOnTerminal(text);
}

void Label(RunError& error, const FileLabel& label) {
  // Where labels nest, the inner one is applied first. An outer one therefore replaces the
  // subject, while the inner role stays.
  if (!label.shown.empty()) error.set_subject(label.shown);
  if (error.role().empty()) error.set_role(label.role);
  if (error.number() == kPathNotFound && error.hint().empty()) {
    error.set_hint(label.missing_path_hint);
  }
}

std::string DiagnosticLine(const RunError& error) {
  // The newline is added after Describe, which would have written it as "\x0a".
  return std::string(kProgram) + error.Describe() + "\n";
}

void RaiseError(int number, std::string subject, std::string reason, std::string hint) {
  RunError error(number, std::move(subject), std::move(reason));
  error.set_hint(std::move(hint));
  throw error;
}

}  // namespace quorlen
