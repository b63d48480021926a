#include "plan/catch_chance.h"

#include <gtest/gtest.h>

namespace zelmora::plan {
namespace {

// At 0.059 expected catches a soak: 0.0573 for Poisson catches, 0.0542 with k = 0.5
// (1 − 1.118^−0.5), nearly Poisson's for a large k; at the small means of a trial the
// difference is in the 4th decimal and larger at large means (1 − 1/√21 = 0.7818 at λ = 10).
TEST(ChanceOfACatch, PoissonAndNegativeBinomial) {
  EXPECT_NEAR(ChanceOfACatch(0.059, std::nullopt), 0.05729323084290028, 1e-15);
  EXPECT_NEAR(ChanceOfACatch(0.059, 0.5), 1 - 1 / std::sqrt(1.118), 1e-15);
  EXPECT_NEAR(ChanceOfACatch(0.059, 1e12), ChanceOfACatch(0.059, std::nullopt), 1e-9);
  EXPECT_NEAR(ChanceOfACatch(10, 0.5), 1 - 1 / std::sqrt(21.0), 1e-15);
  EXPECT_EQ(ChanceOfACatch(0, 0.5), 0);
  EXPECT_NEAR(ChanceOfACatch(1e-12, std::nullopt), 1e-12, 1e-24);  // no cancellation
}

}  // namespace
}  // namespace zelmora::plan
