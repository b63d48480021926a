#include "plan/expected_catch.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/expect_input_error.h"
#include "plan/results_fixture.h"

namespace zelmora::plan {
namespace {

const ResultsTable& Table() {
  static const ResultsTable table = ParseResultsTable(testing::kThreeRows, "results.csv");
  return table;
}

TEST(ExpectCatch, ScalesTheCatchAreaByDensityAndCatchProbability) {
  // Combination 1: catch area 5.9 km² (4.6 to 7.54), 1100 m of net, 24 h soaks.
  const ExpectedCatch at_half = ExpectCatch(Table().rows[0], 0.02, 0.5);
  EXPECT_DOUBLE_EQ(at_half.per_soak.value, 0.059);
  EXPECT_DOUBLE_EQ(at_half.per_soak.low95, 0.046);
  EXPECT_DOUBLE_EQ(at_half.per_soak.high95, 0.0754);
  EXPECT_DOUBLE_EQ(at_half.at_least_one.value, 0.05729323084290024);  // 1 − e^−0.059
  EXPECT_DOUBLE_EQ(at_half.at_least_one.low95, 0.04495803780928537);
  EXPECT_DOUBLE_EQ(at_half.at_least_one.high95, 0.07262753685639456);
  ASSERT_TRUE(at_half.per_km_day.has_value());
  EXPECT_DOUBLE_EQ(at_half.per_km_day->value, 0.059 / 1.1);

  // Combination 3 at 2 animals per km²: λ = 25, nearly every soak catches.
  const ExpectedCatch dense = ExpectCatch(Table().rows[2], 2, 1);
  EXPECT_DOUBLE_EQ(dense.per_soak.value, 25);
  EXPECT_NEAR(dense.at_least_one.value, 1 - std::exp(-25.0), 1e-16);
}

TEST(ExpectCatch, PerKmDayFollowsNetLengthAndSoakTime) {
  ResultRow row = Table().rows[0];
  row.net_length_m = 500;
  row.soak_hours = 6;
  // 0.059 per soak of 0.5 km for a quarter of a day.
  EXPECT_DOUBLE_EQ(ExpectCatch(row, 0.01, 1).per_km_day->value, 0.059 * 2 * 4);
  row.soak_hours = 0;
  EXPECT_FALSE(ExpectCatch(row, 0.01, 1).per_km_day.has_value());
}

TEST(CalibrateCatchProbability, RoundTripsThroughTheExpectedCatch) {
  const ResultRow& row = Table().rows[0];
  for (const double q : {1.0, 0.5, 0.01}) {
    const double observed_rate = ExpectCatch(row, 0.3, q).per_soak.value;
    const Estimate solved = CalibrateCatchProbability(row, observed_rate, 0.3);
    EXPECT_NEAR(solved.value, q, 1e-15) << q;
    EXPECT_NEAR(ExpectCatch(row, 0.3, solved.value).per_soak.value, observed_rate, 1e-15);
  }
  // 25 porpoises in 423 control soaks at 1.5 per km².
  const Estimate q = CalibrateCatchProbability(row, 25.0 / 423, 1.5);
  EXPECT_DOUBLE_EQ(q.value, (25.0 / 423) / (1.5 * 5.9));
  EXPECT_DOUBLE_EQ(q.low95, (25.0 / 423) / (1.5 * 7.54));
  EXPECT_DOUBLE_EQ(q.high95, (25.0 / 423) / (1.5 * 4.6));
}

TEST(CalibrateCatchProbability, CapsTheIntervalAtOneAndRefusesTheUnsolvable) {
  EXPECT_EQ(CalibrateCatchProbability(Table().rows[0], 0.059, 0.01).high95, 1);
  EXPECT_INPUT_ERROR(CalibrateCatchProbability(Table().rows[1], 0.01, 1),
                     "combination 2 caught no animal, so no catch probability can be solved "
                     "from it");
  EXPECT_INPUT_ERROR(CalibrateCatchProbability(Table().rows[0], 0.07, 0.01),
                     "the observed rate 0.07 per soak is more than combination 1 catches at "
                     "density 0.01 when every at-risk crossing is a catch (0.059 per soak)");
}

}  // namespace
}  // namespace zelmora::plan
