// Arbitrary bytes as an ANSI bulletin (a board's name may hold any escape sequence): the screen it
// draws stays within its cells whatever numbers its sequences carry (the sanitizers watch every
// sum), and the sequences handed over a byte at a time ask for what they ask for at once.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/escape_sequences.h"
#include "bulletins/ansi_screen.h"
#include "support/sequence_calls.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorlen;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DrawAnsiScreen(bytes);
  testing::SequenceCalls whole, piecewise;
  EscapeSequences at_once(whole);
  at_once.Feed(bytes);
  EscapeSequences bytewise(piecewise);
  for (const char byte : bytes) bytewise.Feed(std::string_view(&byte, 1));
  if (whole.log != piecewise.log) std::abort();
  return 0;
}
