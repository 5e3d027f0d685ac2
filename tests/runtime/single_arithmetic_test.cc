#include "runtime/single_arithmetic.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "base/run_error.h"
#include "runtime/number_text.h"
#include "support/error_of.h"

namespace quorlen {
namespace {

TEST(DivideToSingle, QuotientIsTheExactQuotientRoundedOnce) {
  EXPECT_EQ(NumberText(DivideToSingle(100, 3)), " 33.33333");
  EXPECT_EQ(NumberText(DivideToSingle(100, 72)), " 1.388889");
  EXPECT_EQ(DivideToSingle(50, 2), 25.0f);
  EXPECT_EQ(DivideToSingle(-1, 4), -0.25f);
  // Every quotient of small whole numbers equals the correctly rounded float.
  for (int x = 1; x < 300; x += 7) {
    for (int y = 1; y < 2000; y += 13) {
      const long double exact = static_cast<long double>(x) / y;
      ASSERT_EQ(DivideToSingle(x, y), static_cast<float>(exact)) << x << "/" << y;
    }
  }
}

TEST(DivideToSingle, RoundsHalfwayQuotientsToEven) {
  // 16777217 / 1 lies halfway between two floats: the even one, 16777216, is taken.
  EXPECT_EQ(DivideToSingle(16777217, 1), 16777216.0f);
  EXPECT_EQ(DivideToSingle(16777219, 1), 16777220.0f);
  // 2^24 + 1 over 2^-... : a quotient just above halfway rounds up.
  EXPECT_EQ(DivideToSingle(33554435, 2), 16777218.0f);
}

TEST(DivideToSingle, SubnormalQuotientsAreRoundedOnce) {
  // x / y lies a hair above 46.5 times the smallest subnormal, 2^-149: the nearest is 47 times.
  // In double the quotient rounds to 46.5 exactly, which a second rounding takes to the even 46.
  EXPECT_EQ(DivideToSingle(0x1.9fad98c8a3192p-144, 0x1.1e0edcc120696p+0), 47 * 0x1p-149f);
  EXPECT_EQ(DivideToSingle(0x1.b779388558d82p-141, 0x1.c11f6531eb66dp+0), 0x1.f6p-142f);
  // The smallest subnormal and below: more than half of it rounds up, half of it to 0.
  EXPECT_EQ(DivideToSingle(0x1p-149, 1), 0x1p-149f);
  EXPECT_EQ(DivideToSingle(0x1p-150, 1), 0.0f);
  EXPECT_EQ(DivideToSingle(0x1.8p-150, 1), 0x1p-149f);
  EXPECT_EQ(DivideToSingle(0x1.8p-151, 1), 0.0f);
  EXPECT_EQ(DivideToSingle(3 * 0x1p-150, 1), 2 * 0x1p-149f);  // 1.5 units: the even 2
}

TEST(DivideToSingle, DivisionErrors) {
  const auto error_of = [](double x, double y) {
    return testing::ErrorOf([&] { DivideToSingle(x, y); });
  };
  EXPECT_EQ(error_of(5, 0), 11);
  EXPECT_EQ(error_of(0, 0), 6);
  EXPECT_EQ(error_of(1e300, 1e-300), 6);
  EXPECT_EQ(error_of(0, 7), 0);
}

}  // namespace
}  // namespace quorlen
