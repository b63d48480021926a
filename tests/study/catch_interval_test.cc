#include "study/catch_interval.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

TEST(WilsonInterval, MatchesPublishedScoreIntervals) {
  const struct {
    int64_t caught, trials;
    double low, high;
  } cases[] = {
      {0, 10, 0.0, 0.2775327998628892},  // nothing caught: the lower end is 0
      {5, 10, 0.236593090512564, 0.7634069094874361},
      {10, 10, 0.7224672001371107, 1.0},  // everything caught: the upper end is 1
      {1, 100, 0.0017674320641406505, 0.054486196178705315},
      {66, 20000, 0.002594930763312946, 0.004195837854821389},
  };
  for (const auto& c : cases) {
    const ShareInterval interval = WilsonInterval(c.caught, c.trials);
    EXPECT_DOUBLE_EQ(interval.share, double(c.caught) / c.trials);
    EXPECT_NEAR(interval.low, c.low, 1e-14) << c.caught << "/" << c.trials;
    EXPECT_NEAR(interval.high, c.high, 1e-14) << c.caught << "/" << c.trials;
  }
}

// The ends at 0 and at all caught are exact, not a rounding error away: a study's rows are
// checked for 0 <= low <= share <= high <= 1 when they are read back (0 of 100 once gave a lower
// end of 3.5e-16 above its share of 0).
TEST(WilsonInterval, EndsAtNothingAndAllCaughtAreExact) {
  for (const int64_t trials : {int64_t{1}, int64_t{7}, int64_t{100}, int64_t{2000}, int64_t{123457},
                               int64_t{10000000000}}) {
    const ShareInterval none = WilsonInterval(0, trials);
    EXPECT_EQ(none.share, 0.0);
    EXPECT_EQ(none.low, 0.0) << trials;
    EXPECT_GT(none.high, 0.0);
    const ShareInterval all = WilsonInterval(trials, trials);
    EXPECT_EQ(all.share, 1.0);
    EXPECT_EQ(all.high, 1.0) << trials;
    EXPECT_LT(all.low, 1.0);
    for (const int64_t caught : {int64_t{1}, trials / 2, trials - 1}) {
      const ShareInterval some = WilsonInterval(caught, trials);
      EXPECT_LE(some.low, some.share);
      EXPECT_LE(some.share, some.high);
    }
  }
}

}  // namespace
}  // namespace zelmora
