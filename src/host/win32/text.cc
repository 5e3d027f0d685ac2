/*
 * Converts between UTF-16 and the byte encodings, and turns a Windows error number into text. The
 * four public conversions only choose a code page for Widen or Narrow. Each helper calls the
 * system twice with the same input, first to learn the size and then to fill a string of that
 * size.
 */
#include "host/win32/text.h"

namespace quorlen {

namespace {

std::wstring Widen(UINT code_page, std::string_view bytes) {
  // The system call treats a length of zero as an error, so empty text is answered here.
  if (bytes.empty()) return {};
  // The length is passed explicitly, so the view needs no closing NUL and the size counts none.
  const int size =
      MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                      size);
  return wide;
}

std::string Narrow(UINT code_page, std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

constexpr UINT kCodePage437 = 437;

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) { return Widen(CP_UTF8, utf8); }
std::string Utf8FromWide(std::wstring_view wide) { return Narrow(CP_UTF8, wide); }
std::wstring WideFromCodePage437(std::string_view bytes) { return Widen(kCodePage437, bytes); }
std::string CodePage437FromWide(std::wstring_view wide) { return Narrow(kCodePage437, wide); }

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in `text`, hence the cast of a pointer
  // to a pointer. No inserts are passed, so placeholders such as %1 must stay as they are.
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = size > 0 ? std::wstring(text, size) : L"error " + std::to_wstring(error);
  // The text has been copied by now. After a failure the pointer is still null, which LocalFree
  // accepts.
  LocalFree(text);
  // The system ends its texts with a full stop and a line end; the diagnostic line goes on.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return CodePage437FromWide(message);
}

}  // namespace quorlen
