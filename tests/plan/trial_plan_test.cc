#include "plan/trial_plan.h"

#include <gtest/gtest.h>

#include <string>

#include "common/expect_input_error.h"
#include "plan/results_fixture.h"

namespace zelmora::plan {
namespace {

const ResultsTable& Table() {
  static const ResultsTable table = ParseResultsTable(testing::kThreeRows, "results.csv");
  return table;
}

PlanSettings Settings() {
  PlanSettings settings;
  settings.density = {0.01, 0.02};
  settings.reduction = {0.5, 0.92};
  settings.simulations = 0;
  return settings;
}

TEST(MakeTrialPlan, SizesEveryCombinationDensityAndReduction) {
  const TrialPlan plan = MakeTrialPlan(Table(), Settings());
  ASSERT_EQ(plan.rows.size(), 3u * 2 * 2);
  EXPECT_EQ(plan.catch_probability.value, 1);
  EXPECT_FALSE(plan.calibrated);
  EXPECT_EQ(plan.plotted_combinations, (std::vector<int64_t>{1, 2, 3}));

  // Combination 1 at 0.01 per km²: λ = 0.059 (0.046 to 0.0754).
  const PlanRow& first = plan.rows[0];
  EXPECT_EQ(first.result.combination, 1);
  EXPECT_EQ(first.density, 0.01);
  EXPECT_EQ(first.reduction, 0.5);
  ASSERT_TRUE(first.soaks && first.soaks_at_high95 && first.soaks_at_low95);
  EXPECT_EQ(first.soaks->control, 831);
  EXPECT_EQ(first.soaks->treatment, 831);
  EXPECT_EQ(first.soaks_at_high95->control, 650);  // 0.0754 per soak
  EXPECT_EQ(first.soaks_at_low95->control, 1066);  // 0.046 per soak
  EXPECT_EQ(plan.rows[1].reduction, 0.92);
  EXPECT_EQ(plan.rows[1].soaks->control, 282);
  EXPECT_EQ(plan.rows[2].density, 0.02);

  // Combination 2 caught nothing: no size at its estimate or its low95.
  const PlanRow& none = plan.rows[4];
  EXPECT_EQ(none.result.combination, 2);
  EXPECT_EQ(none.expected.per_soak.value, 0);
  EXPECT_FALSE(none.soaks.has_value());
  EXPECT_FALSE(none.soaks_at_low95.has_value());
  EXPECT_TRUE(none.soaks_at_high95.has_value());
  EXPECT_FALSE(none.simulated_power.has_value());
}

TEST(MakeTrialPlan, CalibratesTheCatchProbabilityOnTheNamedCombination) {
  PlanSettings settings = Settings();
  settings.observed_rate = 0.0295;  // half of what combination 1 catches at 0.01 per km²
  settings.observed_density = 0.01;
  settings.observed_combination = 1;
  const TrialPlan plan = MakeTrialPlan(Table(), settings);
  EXPECT_TRUE(plan.calibrated);
  EXPECT_EQ(plan.calibration_combination, 1);
  EXPECT_DOUBLE_EQ(plan.catch_probability.value, 0.5);
  // At 0.02 per km² the calibrated net catches 0.059 per soak again: 831 soaks per arm.
  EXPECT_EQ(plan.rows[2].density, 0.02);
  EXPECT_DOUBLE_EQ(plan.rows[2].expected.per_soak.value, 0.059);
  EXPECT_EQ(plan.rows[2].soaks->control, 831);
}

TEST(MakeTrialPlan, RefusesWhatDoesNotFitTheTable) {
  PlanSettings settings = Settings();
  settings.combination = {1, 7};
  EXPECT_INPUT_ERROR(MakeTrialPlan(Table(), settings),
                     "--combination 7: the results hold no such combination");
  settings = Settings();
  settings.observed_rate = 0.03;
  settings.observed_density = 0.01;
  EXPECT_INPUT_ERROR(MakeTrialPlan(Table(), settings),
                     "--observed-combination is needed: name the combination whose net and soak "
                     "match the observed catches");
  settings.observed_combination = 9;
  EXPECT_INPUT_ERROR(MakeTrialPlan(Table(), settings),
                     "--observed-combination 9: the results hold no such combination");
  settings.observed_combination = 2;
  EXPECT_INPUT_ERROR(MakeTrialPlan(Table(), settings),
                     "combination 2 caught no animal, so no catch probability can be solved "
                     "from it");
  // An expected catch beyond any trial is refused before a count is drawn.
  settings = Settings();
  settings.density = {1, 1e17};
  EXPECT_THROW(MakeTrialPlan(Table(), settings), InputError);
  settings.density = {1e308};
  settings.simulations = 0;
  EXPECT_INPUT_ERROR(MakeTrialPlan(Table(), settings),
                     "combination 1 at density 1e+308: inf caught per soak is beyond any trial "
                     "(at most 1e+09)");
  settings = Settings();
  settings.alpha = 2;
  EXPECT_INPUT_ERROR(MakeTrialPlan(Table(), settings),
                     "alpha must lie between 0 and 1, both excluded (got 2)");
}

TEST(MakeTrialPlan, PlotsTheSmallestMedianAndLargestCatchAreaOfALargeTable) {
  ResultsTable table;
  const double areas[] = {3, 9, 1, 7, 5, 2};
  for (int i = 0; i < 6; ++i) {
    ResultRow row = Table().rows[0];
    row.combination = i + 1;
    row.catch_area_km2 = row.catch_area_low95_km2 = row.catch_area_high95_km2 = areas[i];
    table.rows.push_back(row);
  }
  PlanSettings settings = Settings();
  EXPECT_EQ(MakeTrialPlan(table, settings).plotted_combinations,
            (std::vector<int64_t>{3, 1, 2}));  // areas 1, 3 and 9
  settings.combination = {6, 4};
  EXPECT_EQ(MakeTrialPlan(table, settings).plotted_combinations, (std::vector<int64_t>{6, 4}));
}

TEST(MakeTrialPlan, SimulatesThePowerOfEachSizedRow) {
  PlanSettings settings = Settings();
  settings.density = {0.01};
  settings.reduction = {0.5};
  settings.simulations = 20000;
  const TrialPlan plan = MakeTrialPlan(Table(), settings);
  ASSERT_TRUE(plan.rows[0].simulated_power.has_value());
  // The exact power of the test at 831 soaks per arm is 0.81979; 20 000 trials give it within
  // 1.1 points (4 standard errors).
  EXPECT_NEAR(*plan.rows[0].simulated_power, 0.8197945849458845, 0.011);
  EXPECT_FALSE(plan.rows[1].simulated_power.has_value());  // nothing caught: nothing to size
}

// The reals are the products and exponentials in double precision, digits as Python's repr
// gives them; soaks from the formula at λ, its high95 and its low95 (k = 0.5).
TEST(PlanCsvText, WritesOneLinePerRowWithEmptyFieldsForMissingValues) {
  PlanSettings settings = Settings();
  settings.density = {0.01};
  settings.reduction = {0.5};
  settings.dispersion = 0.5;
  const std::string text = PlanCsvText(MakeTrialPlan(Table(), settings));
  EXPECT_EQ(text,
            "combination,algorithm,speed_m_per_s,turn_interval_s,bias_direction_deg,turn_percent,"
            "risk_intervals,safe_intervals,net_length_m,soak_hours,catch_area_km2,"
            "density_per_km2,catch_probability,catch_probability_low95,catch_probability_high95,"
            "expected_catch_per_soak,expected_catch_low95,"
            "expected_catch_high95,p_catch_per_soak,p_catch_low95,p_catch_high95,"
            "catch_per_km_day,catch_per_km_day_low95,catch_per_km_day_high95,reduction,"
            "count_model,dispersion,alpha,power,allocation,treatment_soak_factor,soaks_control,"
            "soaks_treatment,soaks_control_low95,soaks_control_high95,simulated_power\n"
            "1,random,1,60,45,0,4,1,1100,24,5.9,0.01,1,1,1,0.059000000000000004,0.046,"
            "0.07540000000000001,0.05729323084290025,0.04495803780928537,0.07262753685639457,"
            "0.053636363636363635,0.04181818181818182,0.06854545454545455,0.5,negative_binomial,"
            "0.5,0.05,0.8,1,1,897,897,716,1131,\n"
            "2,ahead,1,60,45,20,4,1,1100,24,0,0.01,1,1,1,0,0,0.0188,0,0,0.018624382259849883,0,0,"
            "0.01709090909090909,0.5,negative_binomial,0.5,0.05,0.8,1,1,,,2673,,\n"
            "3,directional,1,60,45,40,4,1,1100,24,12.5,0.01,1,1,1,0.125,0.086,0.17800000000000002,"
            "0.1175030974154046,0.08240576877984901,0.16305757651123196,0.11363636363636363,"
            "0.07818181818181817,0.16181818181818183,0.5,negative_binomial,0.5,0.05,0.8,1,1,458,"
            "458,341,636,\n");
}

}  // namespace
}  // namespace zelmora::plan
