/*
 * Puts a table of texts through TextToNumber: blanks, tabs and line feeds between decimal digits
 * are skipped, reading stops at the first character that cannot continue the number, and text
 * without a number gives 0.
 */
#include "runtime/number_reading.h"

#include <gtest/gtest.h>

#include "base/run_error.h"
#include "support/error_of.h"

namespace quorlen {
namespace {

using testing::ErrorOf;

TEST(TextToNumber, NumberReadingRule) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"07", 7},      {" 9", 9},     {"7:", 7},      {"", 0},       {"1 2", 12},
      {" - 5", -5},   {"+3", 3},     {"\t4\n2", 42}, {"1.5", 1.5},  {".25", 0.25},
      {"1.2.3", 1.2}, {"2e3", 2000}, {"2D2", 200},   {"2E", 2},     {"5E-1", 0.5},
      {"&HFF", 255},  {"&hff", 255}, {"&O777", 511}, {"&777", 511}, {"&H 1", 0},
      {"  &H10", 16}, {"&8", 0},     {"of", 0},      {"-", 0},      {"12x3", 12},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << c.text;
  // Too large a value raises an error rather than returning infinity.
  EXPECT_EQ(ErrorOf([] { TextToNumber("1E999"); }), kOverflow);
}

}  // namespace
}  // namespace quorlen
