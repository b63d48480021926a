#include "plan/exact_intervals.h"

#include <gtest/gtest.h>

namespace zelmora::plan {
namespace {

// Expected ends from mpmath's regularized incomplete gamma function and exact binomial sums in
// 30 digits, solved by bisection (run once); t quantiles as tabulated.
TEST(ExactIntervals, MatchAnIndependentComputation) {
  const struct {
    int64_t count;
    double low, high;
  } counts[] = {
      {0, 0, 3.688879454113935},
      {1, 0.02531780798428988, 5.571643390938898},
      {5, 1.623486390118421, 11.66833207932267},
      {59, 44.91353362869344, 76.10570136257577},
      {1000, 938.9730184076952, 1063.952136016302},
  };
  for (const auto& c : counts) {
    const Interval interval = PoissonMeanInterval(c.count, 0.05);
    EXPECT_NEAR(interval.low, c.low, 1e-11 * c.high) << c.count;
    EXPECT_NEAR(interval.high, c.high, 1e-11 * c.high) << c.count;
  }
  const struct {
    int64_t successes, trials;
    double low, high;
  } shares[] = {
      {0, 10, 0, 0.3084971078187608},
      {3, 10, 0.06673951117773447, 0.6524528500599972},
      {10, 10, 0.6915028921812392, 1},
      {1, 100000, 2.531780477933314e-7, 5.571516034774275e-5},
  };
  for (const auto& s : shares) {
    const Interval interval = BinomialShareInterval(s.successes, s.trials, 0.05);
    EXPECT_NEAR(interval.low, s.low, 1e-9 * s.high) << s.successes << "/" << s.trials;
    EXPECT_NEAR(interval.high, s.high, 1e-9 * s.high) << s.successes << "/" << s.trials;
  }
  EXPECT_EQ(BinomialShareInterval(0, 7, 0.05).low, 0.0);
  EXPECT_EQ(BinomialShareInterval(7, 7, 0.05).high, 1.0);
  const struct {
    double df, quantile;
  } t[] = {{1, 12.706204736174706},
           {2, 4.302652729749464},
           {5, 2.570581835636314},
           {18, 2.10092204024096},
           {1000, 1.96233908082623}};
  for (const auto& c : t) EXPECT_NEAR(StudentTQuantile(0.975, c.df), c.quantile, 1e-11) << c.df;
}

}  // namespace
}  // namespace zelmora::plan
