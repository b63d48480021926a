#include "plan/trial_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/expect_input_error.h"
#include "plan/catch_chance.h"
#include "plan/results_fixture.h"
#include "plan/settings_problem.h"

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

// The sizes are the conditional exact test's at λc = 0.059: 844 soaks per arm for 50 %, 173
// for 92 % (exact_power_check.py); the closed forms beside them as quick looks.
TEST(MakeTrialPlan, SizesEveryCombinationDensityAndReductionByExactPower) {
  const TrialPlan plan = MakeTrialPlan(Table(), Settings());
  ASSERT_EQ(plan.rows.size(), 3u * 2 * 2);
  EXPECT_EQ(plan.catch_probability.value, 1);
  EXPECT_EQ(plan.source, CatchSource::kEveryCrossing);
  EXPECT_EQ(plan.plotted_combinations, (std::vector<int64_t>{1, 2, 3}));
  // The simulation's error in the catch area makes λ uncertain: the plan gives an assurance.
  ASSERT_EQ(PlanAssumptions(plan).size(), 2u);
  EXPECT_EQ(PlanAssumptions(plan)[0].substr(0, 50),
            "assumes every at-risk crossing of the net is a cat");
  EXPECT_EQ(PlanAssumptions(plan)[1].substr(0, 42), "gives the assurance, the power averaged ov");

  // Combination 1 at 0.01 per km²: λ = 0.059 (0.046 to 0.0754).
  const PlanRow& first = plan.rows[0];
  EXPECT_EQ(first.result->combination, 1);
  EXPECT_EQ(first.density, 0.01);
  EXPECT_EQ(first.reduction, 0.5);
  ASSERT_TRUE(first.soaks && first.soaks_at_high95 && first.soaks_at_low95);
  EXPECT_EQ(first.soaks->control_soaks, 844);
  EXPECT_EQ(first.soaks->treatment_soaks, 844);
  EXPECT_NEAR(first.soaks->power, 0.800034, 1e-6);
  EXPECT_LT(first.soaks->size, 0.05);
  EXPECT_LT(*first.soaks_at_high95, 844);  // 0.0754 per soak
  EXPECT_GT(*first.soaks_at_low95, 844);   // 0.046 per soak
  ASSERT_EQ(first.by_test.size(), 4u);
  EXPECT_EQ(first.by_test[1]->control_soaks, 778);  // score
  EXPECT_EQ(first.by_test[2]->control_soaks, 791);  // Wald
  EXPECT_FALSE(first.by_test[3].has_value());       // nb-conditional: Poisson catches
  ASSERT_EQ(first.closed_forms.size(), 3u);
  EXPECT_EQ(first.closed_forms[1].control_soaks, 831);  // the Wald formula
  EXPECT_NEAR(*first.closed_forms[1].test_power, 0.793588, 1e-6);
  EXPECT_NEAR(first.ExpectedControlCatches(), 844 * 0.059, 1e-9);
  EXPECT_EQ(first.warnings, std::vector<PlanWarning>{PlanWarning::kClosedFormShort});
  EXPECT_EQ(plan.rows[1].reduction, 0.92);
  EXPECT_EQ(plan.rows[1].soaks->control_soaks, 173);
  EXPECT_EQ(plan.rows[1].warnings, (std::vector<PlanWarning>{PlanWarning::kFewTreatmentCatches,
                                                             PlanWarning::kClosedFormShort}));
  EXPECT_EQ(plan.rows[2].density, 0.02);

  // Combination 2 caught nothing: no size at its estimate or its low95.
  const PlanRow& none = plan.rows[4];
  EXPECT_EQ(none.result->combination, 2);
  EXPECT_EQ(none.per_soak.value, 0);
  EXPECT_FALSE(none.soaks.has_value());
  EXPECT_FALSE(none.soaks_at_low95.has_value());
}

// 1 catch in 100 soaks at 0.01 per km² on combination 1 (which catches 0.059 there with
// q = 1): q = 0.01 / 0.059, and at 0.02 per km² the same net catches 0.02 per soak. On the
// calibration row only the field count's Garwood interval remains (the row's error cancels).
TEST(MakeTrialPlan, CalibratesFromFieldCountsCarryingTheirUncertainty) {
  PlanSettings settings = Settings();
  settings.observed_catches = 1;
  settings.observed_soaks = 100;
  settings.observed_density = 0.01;
  settings.observed_combination = 1;
  const TrialPlan plan = MakeTrialPlan(Table(), settings);
  EXPECT_EQ(plan.source, CatchSource::kFieldCount);
  EXPECT_EQ(plan.calibration_combination, 1);
  EXPECT_DOUBLE_EQ(plan.catch_probability.value, 0.01 / 0.059);
  EXPECT_EQ(PlanAssumptions(plan).size(), 1u);  // the assurance's
  EXPECT_EQ(plan.rows[0].density, 0.01);
  EXPECT_DOUBLE_EQ(plan.rows[0].per_soak.value, 0.01);
  // Garwood's 95 % interval of 1 is 0.0253178 to 5.571643.
  EXPECT_NEAR(plan.rows[0].per_soak.low95, 0.000253178, 1e-9);
  EXPECT_NEAR(plan.rows[0].per_soak.high95, 0.05571643, 1e-8);
  EXPECT_DOUBLE_EQ(plan.rows[2].per_soak.value, 0.02);
  EXPECT_GT(*plan.rows[0].soaks_at_low95, 4 * plan.rows[0].soaks->control_soaks);
}

// The closed forms' sizes at λc = 0.059 and the conditional test's exact power there, against
// tests/plan/plan_check.py (Zhu & Lakkis's formulas and exact_power_check.py's sums in mpmath).
TEST(MakeTrialPlan, GivesEachClosedFormTheExactPowerOfThePlansTest) {
  PlanSettings settings;
  settings.control_rate = 0.059;
  settings.reduction = {0.5, 0.75, 0.92};
  const TrialPlan plan = MakeTrialPlan(std::nullopt, settings);
  const struct {
    int64_t soaks[3];
    double power[3];
  } expected[] = {
      {{632, 831, 766}, {0.6684251746, 0.7935883767, 0.7584652106}},
      {{192, 347, 257}, {0.543584525, 0.8421269922, 0.7040669562}},
      {{92, 282, 126}, {0.3513939663, 0.9702964352, 0.5899431976}},
  };
  ASSERT_EQ(plan.rows.size(), 3u);
  for (size_t r = 0; r < 3; ++r) {
    ASSERT_EQ(plan.rows[r].closed_forms.size(), 3u);
    for (size_t m = 0; m < 3; ++m) {
      const QuickLook& look = plan.rows[r].closed_forms[m];
      EXPECT_EQ(look.control_soaks, expected[r].soaks[m]) << r << " " << m;
      EXPECT_NEAR(*look.test_power, expected[r].power[m], 1e-9) << r << " " << m;
    }
  }
}

// A treatment soak of combination 3's net and soak catches 12.5 / 5.9 times what combination
// 1's does under no reduction; a soak factor says it assumes catch in proportion to soak time.
TEST(MakeTrialPlan, TakesTheTreatmentSoaksCatchFromItsCombination) {
  PlanSettings settings = Settings();
  settings.reduction = {0.5};
  settings.treatment_combination = 3;
  const TrialPlan plan = MakeTrialPlan(Table(), settings);
  EXPECT_DOUBLE_EQ(plan.rows[0].treatment_exposure, 12.5 / 5.9);
  EXPECT_DOUBLE_EQ(
      plan.rows[0].ExpectedTreatmentCatches(),
      static_cast<double>(plan.rows[0].soaks->treatment_soaks) * 0.059 * 12.5 / 5.9 * 0.5);
  settings.treatment_combination.reset();
  settings.treatment_soak_factor = 2;
  const std::vector<std::string> said = PlanAssumptions(MakeTrialPlan(Table(), settings));
  ASSERT_EQ(said.size(), 3u);
  EXPECT_EQ(said[1].substr(0, 41), "assumes catch in proportion to soak time:");
}

TEST(MakeTrialPlan, SizesFromAKnownControlRateWithoutAStudy) {
  PlanSettings settings;
  settings.control_rate = 0.059;
  settings.reduction = {0.75};
  settings.test = RateTest::kScore;
  settings.soaks = 269;
  const TrialPlan plan = MakeTrialPlan(std::nullopt, settings);
  ASSERT_EQ(plan.rows.size(), 1u);
  EXPECT_FALSE(plan.rows[0].result.has_value());
  EXPECT_EQ(plan.rows[0].soaks->control_soaks, 269);
  EXPECT_NEAR(plan.rows[0].at_given_soaks->power, plan.rows[0].soaks->power, 1e-15);
  EXPECT_NEAR(*plan.rows[0].smallest_detectable_reduction, 0.75, 0.01);
  settings.density = {1};
  EXPECT_INPUT_ERROR(MakeTrialPlan(std::nullopt, settings), "density needs a study's results");
}

TEST(MakeTrialPlan, RefusesWhatDoesNotFitTheTable) {
  PlanSettings settings = Settings();
  settings.combination = {1, 7};
  EXPECT_INPUT_ERROR(MakeTrialPlan(Table(), settings),
                     "combination 7: the results hold no such combination");
  settings = Settings();
  settings.observed_rate = 0.03;
  settings.observed_density = 0.01;
  EXPECT_INPUT_ERROR(MakeTrialPlan(Table(), settings),
                     "observed combination is needed: name the combination whose net and soak "
                     "match the observed catches");
  settings.observed_combination = 9;
  EXPECT_INPUT_ERROR(MakeTrialPlan(Table(), settings),
                     "observed combination 9: the results hold no such combination");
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
  settings.alpha = {2};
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

// Negative-binomial catches are sized by the simulation search, with the Monte-Carlo interval
// of the power; the closed forms carry no exact power then.
TEST(MakeTrialPlan, SizesNegativeBinomialCatchesBySimulation) {
  PlanSettings settings;
  settings.control_rate = 2;
  settings.reduction = {0.5};
  settings.dispersion = {1};
  settings.design = VesselDesign::kBetween;
  settings.simulations = 2000;
  const TrialPlan plan = MakeTrialPlan(std::nullopt, settings);
  const PlanRow& row = plan.rows.at(0);
  ASSERT_TRUE(row.soaks && row.soaks->power95);
  EXPECT_GE(row.soaks->power, 0.8);
  EXPECT_LE(row.soaks->power95->low, row.soaks->power);
  EXPECT_TRUE(row.by_test.empty());
  EXPECT_FALSE(row.closed_forms.at(2).test_power.has_value());
  // Method 3 with k = 1 asks for about 30 soaks per arm; the simulated size is near it.
  EXPECT_NEAR(static_cast<double>(row.soaks->control_soaks),
              std::ceil(*row.closed_forms[2].control_soaks), 10);
  EXPECT_NEAR(row.at_least_one.value, 1 - 1.0 / 3, 1e-12);  // 1 − (1 + 2/1)^−1
}

// Negative-binomial catches without vessels are sized exactly for a test that holds its level,
// the conditional test of negative-binomial totals (exact_power_test.cc pins its figures); the
// pooled conditional test stays to hand by name, sized with its inflated size and a warning.
TEST(MakeTrialPlan, SizesOverdispersedCatchesForATestThatHoldsItsLevel) {
  PlanSettings settings;
  settings.control_rate = 0.5;
  settings.dispersion = {0.2};
  settings.reduction = {0.5};
  const PlanRow held = MakeTrialPlan(std::nullopt, settings).rows.at(0);
  ASSERT_TRUE(held.soaks.has_value());
  EXPECT_EQ(held.soaks->control_soaks, 268);
  EXPECT_LE(held.soaks->size, 0.05);
  EXPECT_FALSE(held.soaks->power95.has_value());      // exact, not simulated
  EXPECT_EQ(held.by_test.at(0)->control_soaks, 144);  // the pooled conditional test's
  EXPECT_EQ(std::count(held.warnings.begin(), held.warnings.end(), PlanWarning::kSizeAboveAlpha),
            0);
  settings.test = RateTest::kConditionalExact;
  const PlanRow pooled = MakeTrialPlan(std::nullopt, settings).rows.at(0);
  EXPECT_EQ(pooled.soaks->control_soaks, 144);
  EXPECT_GT(pooled.soaks->size, 0.27);
  EXPECT_EQ(
      std::count(pooled.warnings.begin(), pooled.warnings.end(), PlanWarning::kSizeAboveAlpha), 1);
  // Unequal arms, as the formula-based plans sized them before: two treatment soaks per control
  // soak at k 1, λ 0.2 need 209 and 418 (the formula's 188 and 376 reach 0.761).
  settings.test.reset();
  settings.control_rate = 0.2;
  settings.dispersion = {1};
  settings.allocation = 2;
  const PlanRow unequal = MakeTrialPlan(std::nullopt, settings).rows.at(0);
  EXPECT_EQ(unequal.soaks->control_soaks, 209);
  EXPECT_EQ(unequal.soaks->treatment_soaks, 418);
}

// A simulated row's seed comes from its own values: the same row gives the same size whatever
// else the plan holds and in whatever order (it once came from its place in the plan: 121 or
// 119 vessels for one row).
TEST(MakeTrialPlan, SeedsASimulatedRowByItsOwnValues) {
  PlanSettings settings;
  settings.control_rate = 0.2;
  settings.dispersion = {0.5};
  settings.vessel_cv = 0.5;
  settings.soaks_per_vessel = 5;
  settings.simulations = 400;
  settings.reduction = {0.75, 0.6};
  const TrialPlan forward = MakeTrialPlan(std::nullopt, settings);
  settings.reduction = {0.6, 0.75, 0.5};
  const TrialPlan reordered = MakeTrialPlan(std::nullopt, settings);
  ASSERT_TRUE(forward.rows[0].soaks && reordered.rows[1].soaks);
  EXPECT_EQ(forward.rows[0].reduction, reordered.rows[1].reduction);
  EXPECT_EQ(forward.rows[0].soaks->vessels, reordered.rows[1].soaks->vessels);
  EXPECT_EQ(forward.rows[0].soaks->power, reordered.rows[1].soaks->power);
  EXPECT_EQ(forward.rows[1].soaks->power, reordered.rows[0].soaks->power);
  EXPECT_EQ(RowSeed(settings, forward.rows[0]), RowSeed(settings, reordered.rows[1]));
  EXPECT_NE(RowSeed(settings, forward.rows[0]), RowSeed(settings, forward.rows[1]));
  // The vessel effect makes a catch rarer at the same mean (1 − (1 + λ/k)^−k averaged over it).
  EXPECT_NEAR(forward.rows[0].at_least_one.value, ChanceOfACatch(0.2, 0.5, 0.5), 1e-15);
  EXPECT_LT(forward.rows[0].at_least_one.value, ChanceOfACatch(0.2, 0.5));
}

// Simulations of 0 mean none: the simulated sizes are left out, and the rows say so.
TEST(MakeTrialPlan, LeavesSimulatedSizesOutWithNoSimulations) {
  PlanSettings settings;
  settings.control_rate = 0.2;
  settings.vessel_cv = 0.5;
  settings.reduction = {0.5};
  settings.simulations = 0;
  const PlanRow row = MakeTrialPlan(std::nullopt, settings).rows.at(0);
  EXPECT_FALSE(row.soaks.has_value());
  EXPECT_EQ(row.warnings, std::vector<PlanWarning>{PlanWarning::kNotSimulated});
  EXPECT_EQ(row.closed_forms.size(), 3u);
}

// A plan tells its progress, rows and simulated trials, many times a second, and a stop asked
// for during a long simulation ends it there; a plan of too many rows is refused before any.
TEST(MakeTrialPlan, TellsItsProgressAndStopsWhenAsked) {
  PlanSettings settings;
  settings.control_rate = 0.059;
  settings.dispersion = {0.5};
  settings.vessel_cv = 0.5;
  settings.soaks_per_vessel = 20;
  settings.simulations = 10'000'000;
  settings.reduction = {0.5};
  PlanProgress last;
  int told = 0;
  PlanEvents events;
  events.progress = [&](const PlanProgress& p) {
    last = p;
    ++told;
  };
  events.stop_requested = [&] { return last.simulated_trials >= 50'000; };
  EXPECT_THROW((void)MakeTrialPlan(std::nullopt, settings, events), PlanStopped);
  EXPECT_GE(last.simulated_trials, 50'000);
  EXPECT_LT(last.simulated_trials, 60'000);
  EXPECT_EQ(last.rows, 1);
  EXPECT_EQ(last.rows_done, 0);
  EXPECT_GT(told, 100);
  EXPECT_GT(EstimatePlanWork(std::nullopt, settings).seconds, 3600);
  settings.simulations = 1000;
  EXPECT_LT(EstimatePlanWork(std::nullopt, settings).seconds, 60);

  settings = Settings();
  settings.density = std::vector<double>(1000, 1);
  settings.reduction = std::vector<double>(40, 0.5);
  EXPECT_INPUT_ERROR((void)MakeTrialPlan(Table(), settings),
                     "the plan would have more than 100000 rows (combinations × densities × "
                     "dispersions × alphas × powers × reductions): give fewer values of density "
                     "or plan on fewer combinations");
}

// The assurance of each row where λ is uncertain, beside its size at the estimate: the worked
// example's field count alone (assurance_test.cc pins its figures against an independent
// integration), in plan.csv's columns.
TEST(MakeTrialPlan, GivesTheAssuranceBesideTheSizeAtTheEstimate) {
  PlanSettings settings;
  settings.observed_catches = 7;
  settings.observed_soaks = 120;
  settings.reduction = {0.5};
  const TrialPlan plan = MakeTrialPlan(std::nullopt, settings);
  const PlanRow& row = plan.rows.at(0);
  ASSERT_TRUE(row.soaks && row.assurance && row.assurance->at_size && row.assurance->assured);
  EXPECT_EQ(row.soaks->control_soaks, 854);
  EXPECT_NEAR(row.assurance->at_size->expected, 0.7808, 5e-4);
  EXPECT_NEAR(*row.assurance->at_size->chance_reaches, 0.526, 5e-4);
  EXPECT_EQ(row.assurance->assured->control_soaks, 900);
  EXPECT_EQ(row.assurance->limit, 1);
  const std::string csv = PlanCsvText(plan);
  EXPECT_NE(csv.find(",0.8,0.78094"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",900,900,,0.80012"), std::string::npos) << csv;
  // A known rate with a reduction known exactly has nothing to average over.
  settings = PlanSettings();
  settings.control_rate = 0.059;
  settings.reduction = {0.5};
  EXPECT_FALSE(MakeTrialPlan(std::nullopt, settings).rows.at(0).assurance.has_value());
}

TEST(PlanCsvText, WritesOneLinePerRowWithItsSizesAndWarnings) {
  PlanSettings settings = Settings();
  settings.density = {0.01};
  settings.reduction = {0.5};
  const std::string text = PlanCsvText(MakeTrialPlan(Table(), settings));
  const std::string header = text.substr(0, text.find('\n'));
  EXPECT_EQ(std::count(header.begin(), header.end(), ','), 89);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  EXPECT_NE(text.find("\n1,random,1,60,45,0,4,1,1100,24,5.9,0.01,every_crossing_a_catch,1,1,1,"
                      "0.059000000000000004,0.046,0.07540000000000001,"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(",poisson,,conditional,,0.05,0.8,1,1,844,844,,0.80003"), std::string::npos)
      << text;
  EXPECT_NE(text.find(",closed_form_short,typed,,,1,\n"), std::string::npos);
}

// The reduction from a study with pingers: the one row's point against a hand computation (λc =
// 0.01 per km² × 100 km² × 60 / 1000 = 0.06, r = 1 − 15 / 60 = 0.75) and its size by the
// conditional test against study_reduction_check.py (part 2: 309 soaks, power 0.800358).
TEST(MakeTrialPlan, TakesTheReductionFromTheStudysPingers) {
  PlanSettings settings;
  settings.density = {0.01};
  settings.reduction.clear();
  settings.reduction_from_study = true;
  const ResultsTable table =
      ParseResultsTable(testing::PingeredRowsText({{60, 15, 12}}), "results.csv");
  const TrialPlan plan = MakeTrialPlan(table, settings);
  ASSERT_EQ(plan.rows.size(), 1u);
  const PlanRow& row = plan.rows[0];
  EXPECT_DOUBLE_EQ(row.per_soak.value, 0.06);
  EXPECT_DOUBLE_EQ(row.reduction, 0.75);
  ASSERT_TRUE(row.soaks && row.reduction95 && row.assurance);
  EXPECT_EQ(row.soaks->control_soaks, 309);
  EXPECT_NEAR(row.soaks->power, 0.800358, 1e-6);
  EXPECT_LT(row.reduction95->low, 0.75);
  EXPECT_GT(row.reduction95->high, 0.75);
  EXPECT_EQ(row.draws, 1);
  // The paired counts' uncertainty asks for more soaks than the point does.
  ASSERT_TRUE(row.assurance->assured.has_value());
  EXPECT_GT(row.assurance->assured->control_soaks, 309);
  const std::string csv = PlanCsvText(plan);
  EXPECT_NE(csv.find(",study," + ShortestText(row.reduction95->low)), std::string::npos) << csv;
  const std::vector<std::string> said = PlanAssumptions(plan);
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& s) {
    return s.find("takes each combination's reduction from its pingers") == 0;
  }));
}

// A point of four draws of the animals' response threshold: sized at the draws' mean catch
// (0.05875) and the reduction of their mean catches (1 − 132 / 235), its assurance averaged over
// the draws, each with its own catch and reduction, against study_reduction_check.py (part 3:
// 0.333395 at 300 soaks, 0.618137 at 1000, 0.8 first at 4185; the nodes err by up to 3e-3 in
// the expected power, some 2 % in the soaks there). The limit is the nodes' share of reductions
// above 0, 47 of 48 (0.97813 in full).
TEST(MakeTrialPlan, AveragesTheAssuranceOverAPointsDraws) {
  ResultsTable table = ParseResultsTable(
      testing::PingeredRowsText(
          {{60, 15, 12, "85"}, {55, 25, 20, "95"}, {62, 40, 33, "105"}, {58, 52, 45, "115"}}),
      "results.csv");
  table.uncertain_columns = {"response_level50_db"};
  PlanSettings settings;
  settings.density = {0.01};
  settings.reduction.clear();
  settings.reduction_from_study = true;
  settings.soaks = 1000;
  const TrialPlan plan = MakeTrialPlan(table, settings);
  ASSERT_EQ(plan.rows.size(), 1u);
  const PlanRow& row = plan.rows[0];
  EXPECT_EQ(row.draws, 4);
  EXPECT_EQ(row.result->combination, 1);
  EXPECT_DOUBLE_EQ(row.per_soak.value, 0.05875);
  EXPECT_NEAR(row.reduction, 1 - 132.0 / 235, 1e-15);
  ASSERT_TRUE(row.assurance && row.assurance->at_given_soaks && row.assurance->assured);
  ASSERT_EQ(row.assurance->draws.size(), 4u);
  EXPECT_NEAR(row.assurance->at_given_soaks->expected, 0.618137, 3e-3);
  const RateComparison c{row.per_soak.value, row.reduction, 1, 1, 0.05, 0.8};
  EXPECT_NEAR(ExactExpectedPower(RateTest::kConditionalExact, c, std::nullopt, 300,
                                 ScenariosOf(row.assurance->draws))
                  .expected,
              0.333395, 3e-3);
  EXPECT_NEAR(static_cast<double>(row.assurance->assured->control_soaks), 4185, 85);
  EXPECT_NEAR(row.assurance->limit, 47.0 / 48, 1e-12);
  EXPECT_EQ(plan.plotted_combinations, std::vector<int64_t>{1});
  const std::string csv = PlanCsvText(plan);
  EXPECT_NE(csv.find(",4,response_level50_db\n"), std::string::npos) << csv;
  const std::vector<std::string> said = PlanAssumptions(plan);
  EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& s) {
    return s.find("the study's 4 draws per point of response_level50_db") != std::string::npos;
  }));
}

// The study's reduction where no trial can be sized at it: none, or a rise (the assurance
// capped by the chance of a real reduction); the pingered net catching nothing (the assurance
// alone); a study without pingers is refused.
TEST(MakeTrialPlan, SaysWhereTheStudysReductionCannotBeSized) {
  PlanSettings settings;
  settings.density = {0.01};
  settings.reduction.clear();
  settings.reduction_from_study = true;
  const ResultsTable table = ParseResultsTable(
      testing::PingeredRowsText({{50, 55, 45}, {30, 0, 0}, {0, 3, 0}}), "results.csv");
  const TrialPlan plan = MakeTrialPlan(table, settings);
  ASSERT_EQ(plan.rows.size(), 3u);
  const auto has = [](const PlanRow& row, PlanWarning w) {
    return std::find(row.warnings.begin(), row.warnings.end(), w) != row.warnings.end();
  };
  const PlanRow& rise = plan.rows[0];
  EXPECT_FALSE(rise.soaks.has_value());
  EXPECT_TRUE(has(rise, PlanWarning::kReductionNotSizable));
  ASSERT_TRUE(rise.assurance.has_value());
  EXPECT_LT(rise.assurance->limit, 0.3);
  EXPECT_TRUE(rise.assurance->out_of_reach);
  EXPECT_TRUE(has(rise, PlanWarning::kAssuranceOutOfReach));
  const PlanRow& whole = plan.rows[1];
  EXPECT_DOUBLE_EQ(whole.reduction, 1);
  EXPECT_FALSE(whole.soaks.has_value());
  EXPECT_TRUE(has(whole, PlanWarning::kReductionNotSizable));
  ASSERT_TRUE(whole.assurance && whole.assurance->assured);
  EXPECT_NEAR(whole.assurance->limit, 1, 1e-12);
  EXPECT_TRUE(std::isnan(plan.rows[2].reduction));
  EXPECT_TRUE(has(plan.rows[2], PlanWarning::kNoStudyReduction));
  EXPECT_NE(PlanCsvText(plan).find(",no_study_reduction,study,,,1,\n"), std::string::npos);

  try {
    (void)MakeTrialPlan(Table(), settings);
    ADD_FAILURE() << "planned a study without pingers on its reduction";
  } catch (const SettingsProblem& problem) {
    EXPECT_EQ(problem.field(), "reduction_source");
    EXPECT_EQ(std::string(problem.what()),
              "reduction source study needs a study with pingers: its results hold no pingered "
              "arm to take the reduction from");
  }
}

}  // namespace
}  // namespace zelmora::plan
