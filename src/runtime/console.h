#ifndef QUORLEN_RUNTIME_CONSOLE_H_
#define QUORLEN_RUNTIME_CONSOLE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/screen.h"

namespace quorlen {

// How the screen reaches the user: as plain text lines when standard output is redirected, or
// drawn on a terminal with control sequences.
struct ConsoleSetting {
  bool terminal = false;
  bool silent = false;  // nothing is shown, so no text is made
  bool utf8 = true;
  bool colour = true;  // false: the terminal is drawn without colour attributes
  int rows = 25;
  int columns = 80;
};

// The console of the run: the screen model, and its bytes on standard output. Redirected, every
// line end is CR LF and places and colours leave no trace; on a terminal only the cells that
// changed are sent.
class Console : private Screen::TextListener {
 public:
  using Sink = std::function<void(const char*, std::size_t)>;
  Console(ConsoleSetting setting, Sink sink);
  ~Console() override;

  void ClearScreen();
  void SetColour(int foreground, int background) { screen_.SetColour(foreground, background); }
  void PlaceCursor(int row, int column) { screen_.PlaceCursor(row, column); }
  void ScreenWriteLine(std::string_view text);
  void WriteText(std::string_view text);
  void LineEnd();

  // Writes that leave the screen as they found it when done again (absolute places, no scroll)
  // can be repeated by count: Repeat(n) has the effect of doing the writes since BeginRepeatable
  // n more times.
  void BeginRepeatable();
  void Repeat(std::uint64_t times);

  // The rows from the top that the screen's writes use, as whoever draws it knows them.
  void set_rows_in_use(int rows) { rows_in_use_ = rows; }
  // On a terminal, resets the attributes so that what the shell writes next does not take the
  // screen's colours, and with `below` takes the cursor under the rows in use. The terminal is
  // left to the shell then: nothing of the screen is sent any more.
  void LeaveScreen(bool below);
  // Sends what waits, on a terminal after bringing it up to date.
  void Flush();
  // Brings a terminal up to date, as before a wait of unknown length; redirected text waits on.
  void ShowNow();
  bool terminal() const { return setting_.terminal; }
  bool shows() const { return !setting_.silent; }

 private:
  void OnText(std::string_view text) override;
  void OnLineEnd() override;
  void Append(std::string_view bytes);
  void AppendRepeated(std::string_view pattern, std::uint64_t times);
  void Send();
  void RenderWhenDue();
  void Render();
  void SendCell(int row, int column, const Screen::Cell& cell);
  void SendCursor();

  ConsoleSetting setting_;
  Sink sink_;
  Screen screen_;
  std::string out_;
  bool recording_ = false;
  std::string recorded_;
  // What the terminal shows now.
  Screen::Cell shown_[Screen::kRows][Screen::kColumns];
  std::optional<TextAttribute> shown_attribute_;  // none where the terminal's is not known
  int shown_row_ = -1;
  int shown_column_ = -1;
  std::chrono::steady_clock::time_point last_render_{};
  bool left_ = false;
  int rows_in_use_ = 0;
};

}  // namespace quorlen

#endif  // QUORLEN_RUNTIME_CONSOLE_H_
