/*
 * Feeds single-precision values through NumberText and then through TrimLeadingBlanks and
 * FitField, the steps that turn a figure into a fixed-width field. One table holds the expected
 * result of each stage; further tests pin negative zero, rounding at the eighth digit, and the
 * values that have no text and raise an error instead.
 */
#include "runtime/number_text.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/run_error.h"
#include "runtime/text_fields.h"
#include "support/error_of.h"

namespace quorlen {
namespace {

struct Example {
  float value;
  const char* number_text;
  // The text without its leading blank, padded or cut to five bytes. Cutting does not round and
  // can lose part of the exponent: 1.5E-7 leaves "1.5E-".
  const char* five_byte_field;
  const char* four_byte_field;
};

// The worked examples: each value is rounded to single precision first, as a stored figure is.
const Example kExamples[] = {
    {0.0f, " 0", "0    ", "0   "},
    {1.0f, " 1", "1    ", "1   "},
    {12.0f, " 12", "12   ", "12  "},
    {99999.0f, " 99999", "99999", "9999"},
    {123456.0f, " 123456", "12345", "1234"},
    {1234567.0f, " 1234567", "12345", "1234"},
    {9999999.0f, " 9999999", "99999", "9999"},
    {10000000.0f, " 1E+07", "1E+07", "1E+0"},
    {12345665.0f, " 1.234567E+07", "1.234", "1.23"},
    {12345675.0f, " 1.234568E+07", "1.234", "1.23"},
    {0.5f, " .5", ".5   ", ".5  "},
    {1.0f / 10, " .1", ".1   ", ".1  "},
    {2.0f / 3, " .6666667", ".6666", ".666"},
    {1.0f / 3, " .3333333", ".3333", ".333"},
    {137.0f / 3, " 45.66667", "45.66", "45.6"},
    {137.0f / 72, " 1.902778", "1.902", "1.90"},
    {1000.0f / 7, " 142.8571", "142.8", "142."},
    {0.05f, " .05", ".05  ", ".05 "},
    {1E-7f, " .0000001", ".0000", ".000"},
    {1.5E-7f, " 1.5E-07", "1.5E-", "1.5E"},
    {1E-8f, " 1E-08", "1E-08", "1E-0"},
    {0.001234567f, " 1.234567E-03", "1.234", "1.23"},
    {-5.0f, "-5", "-5   ", "-5  "},
    {-0.5f, "-.5", "-.5  ", "-.5 "},
};

TEST(NumberText, WorkedExamples) {
  for (const Example& example : kExamples) {
    SCOPED_TRACE(example.number_text);
    const std::string text = NumberText(example.value);
    EXPECT_EQ(text, example.number_text);
    EXPECT_EQ(FitField(TrimLeadingBlanks(text), 5), example.five_byte_field);
    // Cut to four bytes before fitting, so FitField only has to pad here; the five-byte check
    // above leaves the cutting to it.
    EXPECT_EQ(FitField(TrimLeadingBlanks(text).substr(0, 4), 4), example.four_byte_field);
  }
}

// Negative zero compares equal to zero, so its sign must not take the place of the leading blank
// as it does in "-5".
TEST(NumberText, NegativeZeroHasTheBlankOfZero) { EXPECT_EQ(NumberText(-0.0f), " 0"); }

TEST(NumberText, EighthDigitRoundsAwayFromZeroFromTheExactValue) {
  // 0.1f is exactly 0.100000001490116...: the eighth digit 0 leaves ".1".
  EXPECT_EQ(NumberText(0.1f), " .1");
  // 16777215 has eight digits; the eighth, 5, raises the seventh.
  EXPECT_EQ(NumberText(16777215.0f), " 1.677722E+07");
  // A tie grows the magnitude below zero too: the digits 1234567 followed by 5 become 1234568.
  EXPECT_EQ(NumberText(-12345675.0f), "-1.234568E+07");
  // 0.0099999998f has the digits 99999997...: all nines carry into a new leading digit.
  EXPECT_EQ(NumberText(0.0099999998f), " .01");
}

TEST(TextOperations, TrimLeftAndFit) {
  EXPECT_EQ(TrimLeadingBlanks(" 12"), "12");
  EXPECT_EQ(TrimLeadingBlanks("-5"), "-5");
  EXPECT_EQ(TrimLeadingBlanks("   "), "");
  // Only blanks are trimmed; a tab stays.
  EXPECT_EQ(TrimLeadingBlanks("\t1"), "\t1");
  EXPECT_EQ(FitField(".5", 4), ".5  ");
  EXPECT_EQ(FitField("123456", 5), "12345");
}

TEST(NumberText, InfinityAndNotANumberAreOverflow) {
  for (const float value :
       {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(testing::ErrorOf([&] { NumberText(value); }), kOverflow) << value;
  }
}

}  // namespace
}  // namespace quorlen
