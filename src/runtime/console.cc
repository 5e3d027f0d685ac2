/*
 * Turns the run's screen writes into bytes for a sink, in one of two ways. Redirected, the screen
 * model hands its text back through OnText and OnLineEnd, which append it to an output buffer. On
 * a terminal those two do nothing; Render compares the model with a copy of what the terminal
 * shows and appends control sequences and characters for the differences. Both ways share the
 * buffer, which goes to the sink when full or on a flush. After LeaveScreen, WriteText and LineEnd
 * bypass the model.
 */
#include "runtime/console.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/escape_sequences.h"
#include "runtime/cp437.h"

namespace quorlen {

namespace {

constexpr std::size_t kOutputBuffer = 1 << 20;
constexpr auto kFrameInterval = std::chrono::milliseconds(20);

// The leading 0 resets all attributes, so a blink from an earlier cell does not carry over.
// Foregrounds 8 and up take the bright codes from 90.
std::string ColourSequence(TextAttribute attribute) {
  const int foreground = attribute.foreground();
  const int background = attribute.background();
  std::string sgr = "\x1b[0;";
  if (attribute.blinks()) sgr += "5;";
  sgr += std::to_string((foreground < 8 ? 30 : 90) + AnsiIbmColour(foreground));
  sgr += ";" + std::to_string(40 + AnsiIbmColour(background)) + "m";
  return sgr;
}

bool IsControl(unsigned char c) { return c < 32 || c == 127 || (c >= 128 && c < 160); }

}  // namespace

Console::Console(ConsoleSetting setting, Sink sink) : setting_(setting), sink_(std::move(sink)) {
  // A silent console makes no text to hold.
  if (!setting_.silent) out_.reserve(kOutputBuffer);
  screen_.set_listener(this);
}

// The last bytes go out here, so whatever the sink uses must outlive the console.
Console::~Console() { Flush(); }

void Console::ClearScreen() {
  screen_.ClearScreen();
  if (!setting_.terminal) return;
  if (setting_.colour) Append(ColourSequence(screen_.attribute()));
  Append("\x1b[2J");
  for (auto& line : shown_) std::fill(std::begin(line), std::end(line), screen_.At(1, 1));
  shown_attribute_ = screen_.attribute();
  // With the cursor's place marked unknown, SendCursor is sure to send a position.
  shown_row_ = shown_column_ = -1;
  SendCursor();
  Send();
}

void Console::ScreenWriteLine(std::string_view text) {
  screen_.ScreenWriteLine(text);
  RenderWhenDue();
}

// Once the screen is left, text follows whatever the shell's terminal shows, as plain text.
void Console::WriteText(std::string_view text) {
  if (left_) return Append(text);
  screen_.WriteText(text);
  RenderWhenDue();
}

void Console::LineEnd() {
  if (left_) return Append("\r\n");
  screen_.LineEnd();
  RenderWhenDue();
}

void Console::BeginRepeatable() {
  recording_ = true;
  recorded_.clear();
}

// Recording ends first. On a terminal nothing is left to do, since the writes done again would
// leave the same screen. An empty recording must not reach AppendRepeated, which divides by its
// size.
void Console::Repeat(std::uint64_t times) {
  recording_ = false;
  if (!setting_.terminal && !setting_.silent && !recorded_.empty()) {
    AppendRepeated(recorded_, times);
  }
}

void Console::OnText(std::string_view text) {
  if (!setting_.terminal && !setting_.silent) Append(text);
}

void Console::OnLineEnd() {
  if (!setting_.terminal && !setting_.silent) Append("\r\n");
}

void Console::Append(std::string_view bytes) {
  // The recording is a separate copy, so a Send in the middle of it loses nothing.
  if (recording_) recorded_.append(bytes);
  if (out_.size() + bytes.size() > kOutputBuffer) Send();
  out_.append(bytes);
}

// Fills the buffer with whole copies of the pattern by doubling, and sends a full buffer of them
// as often as it is needed rather than filling it again.
void Console::AppendRepeated(std::string_view pattern, std::uint64_t times) {
  const std::size_t size = pattern.size();
  while (times > 0) {
    const std::uint64_t fit = (kOutputBuffer - out_.size()) / size;
    if (fit == 0) {
      Send();
      continue;
    }
    // Only a buffer that holds nothing but copies may be sent again; earlier text must go out
    // once. With a 1000-byte pattern and 5000 times, 1048 copies fit: the buffer is sent three
    // times here, a fourth time by Send, and the last 808 copies stay waiting.
    const bool whole_buffer = out_.empty() && times >= fit;
    const std::uint64_t count = std::min(times, fit);
    const std::size_t start = out_.size();
    out_.append(pattern);
    while (out_.size() - start < count * size) {
      const std::size_t have = out_.size() - start;
      out_.append(out_, start,
                  static_cast<std::size_t>(std::min<std::uint64_t>(have, count * size - have)));
    }
    times -= count;
    if (whole_buffer) {
      for (; times >= count; times -= count) sink_(out_.data(), out_.size());
    }
  }
}

void Console::Flush() {
  if (setting_.terminal && !left_) Render();
  Send();
}

void Console::ShowNow() {
  if (setting_.terminal) Flush();
}

void Console::Send() {
  if (!out_.empty()) sink_(out_.data(), out_.size());
  out_.clear();
}

// A terminal shows at most one frame per interval: a scan that reads a new date thousands of
// times a second sends only the last one, and the terminal keeps up.
void Console::RenderWhenDue() {
  if (!setting_.terminal) return;
  const auto now = std::chrono::steady_clock::now();
  // A frame skipped here is not lost: the model keeps the change until a later write, ShowNow or
  // Flush draws it.
  if (now - last_render_ < kFrameInterval) return;
  Flush();
}

void Console::Render() {
  last_render_ = std::chrono::steady_clock::now();
  const int rows = std::min(setting_.rows, static_cast<int>(Screen::kRows));
  const int columns = std::min(setting_.columns, static_cast<int>(Screen::kColumns));
  const std::uint32_t changed = screen_.TakeChangedRows();
  for (int row = 1; row <= rows; ++row) {
    // Bit 0 stands for row 1.
    if ((changed & (1u << (row - 1))) == 0) continue;
    for (int column = 1; column <= columns; ++column) {
      const Screen::Cell& cell = screen_.At(row, column);
      if (!(cell == shown_[row - 1][column - 1])) SendCell(row, column, cell);
    }
  }
  SendCursor();
}

// Neighbouring changed cells need only one position: after column 5 is sent, the cursor is known
// to be at 6, so that cell follows bare.
void Console::SendCell(int row, int column, const Screen::Cell& cell) {
  if (row != shown_row_ || column != shown_column_) {
    Append("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
  }
  if (setting_.colour && cell.attribute != shown_attribute_) {
    Append(ColourSequence(cell.attribute));
  }
  if (setting_.utf8) {
    Append(Cp437Glyph(cell.byte));
  } else {
    // A terminal would obey a control byte instead of showing it: 27 becomes a question mark,
    // while 196 passes as it is.
    const char plain = IsControl(cell.byte) ? '?' : static_cast<char>(cell.byte);
    Append(std::string_view(&plain, 1));
  }
  shown_[row - 1][column - 1] = cell;
  shown_attribute_ = cell.attribute;
  shown_row_ = row;
  // The terminal's cursor stays in the last column after a write there.
  shown_column_ = column < setting_.columns ? column + 1 : -1;
}

void Console::SendCursor() {
  const int row = std::min(screen_.row(), setting_.rows);
  const int column =
      std::min({screen_.column(), static_cast<int>(Screen::kColumns), setting_.columns});
  if (row == shown_row_ && column == shown_column_) return;
  Append("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
  shown_row_ = row;
  shown_column_ = column;
}

void Console::LeaveScreen(bool below) {
  if (!setting_.terminal || left_) return;
  Render();
  // Set only after the last Render, because from here on Flush no longer draws.
  left_ = true;
  if (setting_.colour) Append("\x1b[0m");
  shown_attribute_.reset();
  if (below && screen_.row() <= rows_in_use_) {
    // With 25 rows in use on a 25-row terminal the cursor goes to row 25, not 26.
    const int row = std::min(rows_in_use_ + 1, setting_.rows);
    Append("\x1b[" + std::to_string(row) + ";1H");
    shown_row_ = row;
    shown_column_ = 1;
  }
  Send();
}

}  // namespace quorlen
