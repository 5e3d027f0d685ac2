#ifndef QUORLEN_HOST_WIN32_TEXT_H_
#define QUORLEN_HOST_WIN32_TEXT_H_

#include <windows.h>

#include <string>
#include <string_view>

namespace quorlen {

// The encodings the Win32 host moves between: the program's own texts are code-page-437 bytes,
// host paths are UTF-8, and Windows itself speaks UTF-16.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
std::wstring WideFromCodePage437(std::string_view bytes);
std::string CodePage437FromWide(std::wstring_view wide);

// The system's own text for an error, in code page 437, as the diagnostic line carries it.
std::string SystemMessage(DWORD error);

}  // namespace quorlen

#endif  // QUORLEN_HOST_WIN32_TEXT_H_
