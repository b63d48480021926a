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

}  // namespace
}  // namespace zelmora
