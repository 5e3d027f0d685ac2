#include "base/escape_sequences.h"

#include <gtest/gtest.h>

#include "support/sequence_calls.h"

namespace quorlen {
namespace {

using Calls = testing::SequenceCalls;

TEST(EscapeSequences, TheConsolesOwnSequencesBecomeCalls) {
  const struct {
    std::string bytes;
    std::string calls;
  } cases[] = {
      {"plain", "text 'plain'|"},
      {"\x1b[0;97;40m\x1b[2J\x1b[1;25HQuorlen", "attr 15|clear|place 1,25|text 'Quorlen'|"},
      // Cyan, yellow and light blue on black; blinking light grey on blue.
      {"\x1b[0;36;40m\x1b[0;93;40m\x1b[0;94;40m\x1b[0;5;37;44m", "attr 3|attr 14|attr 9|attr 151|"},
      {"a\x1b[0mb\x1b[H", "text 'a'|attr 7|text 'b'|place 1,1|"},
      {"\x1b[15;1H\r\n", "place 15,1|text '\r\n'|"},
      // The ANSI bulletin's: colours hold from one sequence to the next, and bold is bright.
      {"\x1b[40m\x1b[2J\x1b[1C\x1b[0;1;33mA", "attr 7|clear|forward 1|attr 14|text 'A'|"},
      {"\x1b[1;37m\x1b[34m\x1b[0;36m\x1b[C", "attr 15|attr 9|attr 3|forward 1|"},
      {"\x1b[44m\x1b[32m\x1b[22;5m", "attr 23|attr 18|attr 146|"},
      // A number too long for any screen means the largest; none overflows.
      {"\x1b[99999999999C\x1b[4294967297;12345678901H", "forward 99999|place 99999,99999|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    Calls calls;
    EscapeSequences sequences(calls);
    sequences.Feed(c.bytes);
    EXPECT_EQ(calls.log, c.calls);
    // Handed over a byte at a time, the sequences come out the same.
    Calls piecewise;
    EscapeSequences pieces(piecewise);
    for (const char byte : c.bytes) pieces.Feed(std::string_view(&byte, 1));
    EXPECT_EQ(piecewise.log, c.calls);
  }
}

}  // namespace
}  // namespace quorlen
