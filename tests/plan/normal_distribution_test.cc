#include "plan/normal_distribution.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zelmora::plan {
namespace {

// Reference quantiles to 16 digits (from tables of the normal distribution).
TEST(NormalQuantile, MatchesReferenceValuesAcrossTheRange) {
  const struct {
    double p, z;
  } cases[] = {
      {0.5, 0.0},
      {0.8, 0.8416212335729143},
      {0.9, 1.2815515655446004},
      {0.95, 1.6448536269514722},
      {0.975, 1.9599639845400540},
      {0.995, 2.5758293035489004},
      {0.025, -1.9599639845400540},
      {0.01, -2.3263478740408408},  // lower tail formula
      {1e-10, -6.3613409024040557},
      {0.9999, 3.7190164854556804},  // upper tail formula
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(NormalQuantile(c.p), c.z, 4e-15 * std::max(1.0, std::fabs(c.z))) << c.p;
  }
}

TEST(NormalQuantile, InvertsTheDistributionFunctionAndHandlesTheEnds) {
  for (double p = 0.0005; p < 1; p += 0.0123) {
    EXPECT_NEAR(NormalCdf(NormalQuantile(p)), p, 2e-16 + 1e-15 * p) << p;
  }
  EXPECT_EQ(NormalQuantile(0), -INFINITY);
  EXPECT_EQ(NormalQuantile(1), INFINITY);
  EXPECT_TRUE(std::isnan(NormalQuantile(-0.1)));
  EXPECT_TRUE(std::isnan(NormalQuantile(1.5)));
  EXPECT_TRUE(std::isnan(NormalQuantile(NAN)));
}

TEST(NormalCdf, MatchesReferenceValues) {
  EXPECT_DOUBLE_EQ(NormalCdf(0), 0.5);
  EXPECT_NEAR(NormalCdf(1.959963984540054), 0.975, 1e-15);
  EXPECT_NEAR(NormalCdf(-3), 0.0013498980316300946, 2e-18);
}

}  // namespace
}  // namespace zelmora::plan
