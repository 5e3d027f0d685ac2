// Win32 realisation of the host: the console, its keys and its control events; the files are in
// file_primitives.cc.
#include "host/host.h"

#include <windows.h>

#include <cstdlib>

#include "base/escape_sequences.h"
#include "host/win32/file_primitives.h"
#include "host/win32/text.h"

namespace quorlen {

namespace {

// How a console program that control-C ends exits on Windows.
constexpr UINT kControlCExit = 0xC000013A;

HANDLE interrupted = nullptr;  // set by the control handler, waited on with the keyboard
HANDLE run_over = nullptr;     // set as the run has ended, for a console that is closing

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      NoteInterrupt(InterruptKind::kBreak);
      SetEvent(interrupted);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this returns: the run gets a few seconds to remove its new files.
      NoteInterrupt(InterruptKind::kHangUp);
      SetEvent(interrupted);
      WaitForSingleObject(run_over, 4000);
      return TRUE;
    default:
      return FALSE;
  }
}

bool IsConsole(HANDLE handle) {
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

bool WriteAll(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD put = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
    if (!WriteFile(handle, data, chunk, &put, nullptr) || put == 0) return false;
    data += put;
    size -= put;
  }
  return true;
}

// A console without control sequences is drawn through the console's own calls.
class ConsoleCalls : public EscapeSequences::Listener {
 public:
  explicit ConsoleCalls(HANDLE output) : output_(output) {}

  void Text(std::string_view text) override {
    const std::wstring wide = WideFromUtf8(text);
    DWORD written;
    WriteConsoleW(output_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  }

  void PlaceCursor(int row, int column) override {
    const SMALL_RECT window = Window();
    SetConsoleCursorPosition(output_, {static_cast<SHORT>(window.Left + column - 1),
                                       static_cast<SHORT>(window.Top + row - 1)});
  }

  void ClearScreen() override {
    const SMALL_RECT window = Window();
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(output_, &info);
    const DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
      DWORD done;
      FillConsoleOutputCharacterW(output_, L' ', width, {window.Left, row}, &done);
      FillConsoleOutputAttribute(output_, info.wAttributes, width, {window.Left, row}, &done);
    }
    SetConsoleCursorPosition(output_, {window.Left, window.Top});
  }

  // The console's attribute is the PC's, with its blinking bit taken for a bright background.
  void SetAttribute(TextAttribute attribute) override {
    SetConsoleTextAttribute(output_, static_cast<WORD>(attribute.packed()));
  }

 private:
  SMALL_RECT Window() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(output_, &info)) return {0, 0, 79, 24};
    return info.srWindow;
  }

  HANDLE output_;
};

class Win32Host : public Host {
 public:
  Win32Host()
      : files_(MakeWin32FilePrimitives()),
        input_(GetStdHandle(STD_INPUT_HANDLE)),
        output_(GetStdHandle(STD_OUTPUT_HANDLE)),
        error_(GetStdHandle(STD_ERROR_HANDLE)),
        calls_(output_),
        sequences_(calls_) {
    interrupted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    run_over = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (IsConsole(output_)) {
      DWORD mode;
      GetConsoleMode(output_, &mode);
      saved_output_mode_ = mode;
      // Consoles of Windows 10 and later interpret the control sequences themselves.
      vt_ = SetConsoleModeFor(output_,
                              mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING | ENABLE_PROCESSED_OUTPUT);
    }
  }

  ~Win32Host() override {
    if (IsConsole(output_)) SetConsoleMode(output_, saved_output_mode_);
    SetEvent(run_over);
  }

  FilePrimitives& Files() override { return *files_; }

  TerminalInfo StandardOutput() override {
    TerminalInfo info;
    info.terminal = IsConsole(output_);
    if (!info.terminal) return info;
    info.utf8 = true;  // turned into UTF-16 on its way to the console
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (GetConsoleScreenBufferInfo(output_, &screen)) {
      info.rows = screen.srWindow.Bottom - screen.srWindow.Top + 1;
      info.columns = screen.srWindow.Right - screen.srWindow.Left + 1;
    }
    return info;
  }

  bool KeyboardIsConsole() override { return IsConsole(input_) && IsConsole(output_); }

  bool WriteStandardOutput(const char* data, std::size_t size) override {
    if (!IsConsole(output_)) return WriteAll(output_, data, size);
    const std::string_view bytes = WholeCharacters(data, size);
    if (vt_) {
      calls_.Text(bytes);
    } else {
      sequences_.Feed(bytes);
    }
    return true;
  }

  // Diagnostics are code-page-437 text, as the paths in them are.
  void WriteStandardError(std::string_view text) override {
    if (!IsConsole(error_)) {
      WriteAll(error_, text.data(), text.size());
      return;
    }
    // The console wants CR LF where the line feed alone ends a diagnostic line.
    std::wstring wide;
    for (const wchar_t c : WideFromCodePage437(text)) {
      if (c == L'\n' && (wide.empty() || wide.back() != L'\r')) wide += L'\r';
      wide += c;
    }
    DWORD written;
    WriteConsoleW(error_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  }

  int ProcessorsAvailable() override {
    DWORD_PTR process = 0, system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
    int processors = 0;
    for (; process != 0; process &= process - 1) ++processors;
    return processors;
  }

  std::string Environment(const char* name) override {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
  }

  // Keys typed during the run wait in the console's buffer; nothing echoes them meanwhile.
  void SilenceKeyboard() override {}
  void RestoreKeyboard() override {}

  void AwaitKey() override {
    if (WaitForSingleObject(interrupted, 500) == WAIT_OBJECT_0) return;
    FlushConsoleInputBuffer(input_);
    const HANDLE waits[] = {input_, interrupted};
    for (;;) {
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;
      INPUT_RECORD record;
      DWORD read = 0;
      if (!ReadConsoleInputW(input_, &record, 1, &read) || read == 0) return;
      if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
      const WORD key = record.Event.KeyEvent.wVirtualKeyCode;
      // A key alone that only changes others is no key press.
      if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
          key == VK_NUMLOCK || key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN) {
        continue;
      }
      return;
    }
  }

  void CatchInterrupts() override { SetConsoleCtrlHandler(OnControl, TRUE); }

  [[noreturn]] void EndByInterrupt(InterruptKind) override {
    if (IsConsole(output_)) SetConsoleMode(output_, saved_output_mode_);
    SetEvent(run_over);
    ExitProcess(kControlCExit);
  }

 private:
  static bool SetConsoleModeFor(HANDLE handle, DWORD mode) {
    return SetConsoleMode(handle, mode) != 0;
  }

  // The bytes up to the last whole UTF-8 character; the rest waits for the next write.
  std::string_view WholeCharacters(const char* data, std::size_t size) {
    pending_.append(data, size);
    std::size_t end = pending_.size();
    for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
      const auto c = static_cast<unsigned char>(pending_[pending_.size() - back]);
      if ((c & 0xc0) == 0x80) continue;  // a continuation byte
      const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
      if (length > back) end = pending_.size() - back;
      break;
    }
    whole_.assign(pending_, 0, end);
    pending_.erase(0, end);
    return whole_;
  }

  std::unique_ptr<FilePrimitives> files_;
  HANDLE input_;
  HANDLE output_;
  HANDLE error_;
  DWORD saved_output_mode_ = 0;
  bool vt_ = false;
  ConsoleCalls calls_;
  EscapeSequences sequences_;
  std::string pending_;
  std::string whole_;
};

}  // namespace

std::unique_ptr<Host> MakeHost() { return std::make_unique<Win32Host>(); }

}  // namespace quorlen
