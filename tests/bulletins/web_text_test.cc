/*
 * Checks how code page 437 bytes become UTF-8, HTML and JSON text, and how floats are printed in
 * decimal.
 */
#include "bulletins/web_text.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

TEST(WebText, CodePage437TextEscapedForHtmlAndJson) {
  // The accented letter takes two bytes in UTF-8, each box character three.
  EXPECT_EQ(Utf8Text("Caf\x82 \xC9\xCD"), "Caf\xC3\xA9 \xE2\x95\x94\xE2\x95\x90");
  EXPECT_EQ(HtmlText("<b>&\"x\"</b>"), "&lt;b&gt;&amp;&quot;x&quot;&lt;/b&gt;");
  EXPECT_EQ(JsonString("a\"b\\c\x82"), "\"a\\\"b\\\\c\xC3\xA9\"");
  EXPECT_EQ(WholeNumber(16777216.0f), "16777216");
  EXPECT_EQ(ShortestDecimal(43.11111f), "43.11111");
  EXPECT_EQ(ShortestDecimal(0.5f), "0.5");
}

}  // namespace
}  // namespace quorlen
