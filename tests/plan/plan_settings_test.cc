#include "plan/plan_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include "common/expect_input_error.h"
#include "plan/settings_problem.h"

namespace zelmora::plan {
namespace {

PlanSettings Good() {
  PlanSettings settings;
  settings.density = {0.5, 1, 2};
  return settings;
}

TEST(ValidatePlanSettings, AcceptsSoundSettings) {
  PlanSettings settings = Good();
  EXPECT_NO_THROW(ValidatePlanSettings(settings));
  settings.catch_probability = 1;
  settings.dispersion = {0.5};
  settings.reduction = {0.01, 0.99};
  EXPECT_NO_THROW(ValidatePlanSettings(settings));
  settings.catch_probability.reset();
  settings.observed_rate = 0.06;
  settings.observed_density = 1.2;
  settings.observed_combination = 3;
  EXPECT_NO_THROW(ValidatePlanSettings(settings));
}

// The problem raised names the setting at fault by its key, and says what is wrong in plain
// words with the settings it mentions as {key}, so that each front end names them its own way.
void ExpectProblem(const PlanSettings& settings, bool has_study, const std::string& field,
                   const std::string& message) {
  try {
    ValidatePlanSettings(settings, has_study);
    ADD_FAILURE() << "accepted: " << message;
  } catch (const SettingsProblem& problem) {
    EXPECT_EQ(problem.field(), field) << message;
    EXPECT_EQ(problem.what(), message);
  }
}

TEST(ValidatePlanSettings, NamesEachBadValueBySetting) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::function<void(PlanSettings&)> spoil;
    std::string field;
    std::string message;
  } cases[] = {
      {[](PlanSettings& s) { s.density.clear(); }, "density", "density needs at least one value"},
      {[](PlanSettings& s) { s.density[1] = 0; }, "density",
       "density must be more than 0 animals per km² (got 0)"},
      {[](PlanSettings& s) { s.density[2] = -1; }, "density",
       "density must be more than 0 animals per km² (got -1)"},
      {[nan](PlanSettings& s) { s.density[0] = nan; }, "density",
       "density must be more than 0 animals per km² (got nan)"},
      {[](PlanSettings& s) { s.density = std::vector<double>(1001, 1); }, "density",
       "density takes at most 1000 values (got 1001)"},
      {[](PlanSettings& s) { s.catch_probability = 0; }, "catch_probability",
       "catch probability must be more than 0 and at most 1 (got 0)"},
      {[](PlanSettings& s) { s.catch_probability = 1.5; }, "catch_probability",
       "catch probability must be more than 0 and at most 1 (got 1.5)"},
      {[](PlanSettings& s) {
         s.reduction = {0.5, 1};
       },
       "reduction", "reduction must lie between 0 and 1, both excluded (got 1)"},
      {[](PlanSettings& s) { s.reduction.clear(); }, "reduction",
       "reduction needs at least one value"},
      {[](PlanSettings& s) { s.reduction_from_study = true; }, "reduction",
       "reduction and reduction source study exclude each other: the study's rows give the "
       "reduction and its uncertainty"},
      {[](PlanSettings& s) {
         s.reduction_from_study = true;
         s.reduction.clear();
         s.reduction_range = ValueRange{0.2, 0.8};
       },
       "reduction_range",
       "reduction range and reduction source study exclude each other: the study's rows give the "
       "reduction and its uncertainty"},
      {[](PlanSettings& s) {
         s.alpha = {0.05, 0};
       },
       "alpha", "alpha must lie between 0 and 1, both excluded (got 0)"},
      {[](PlanSettings& s) { s.power = {-0.8}; }, "power",
       "power must lie between 0 and 1, both excluded (got -0.8)"},
      {[](PlanSettings& s) { s.assurance = 1; }, "assurance",
       "assurance must lie between 0 and 1, both excluded (got 1)"},
      {[](PlanSettings& s) { s.dispersion = {0}; }, "dispersion",
       "dispersion must be more than 0 (got 0)"},
      // Bounds that keep every simulated mean finite (a k of 1.8e308 made the gamma's shape
      // infinite and its draw not a number).
      {[](PlanSettings& s) { s.dispersion = {1.7976931348623157e308}; }, "dispersion",
       "dispersion must be at most 1e+09; beyond it the catches are Poisson: leave dispersion "
       "out (got 1.7976931348623157e+308)"},
      {[](PlanSettings& s) { s.allocation = 2e6; }, "allocation",
       "allocation must be at most 1e+06 (got 2e+06)"},
      {[](PlanSettings& s) { s.treatment_soak_factor = -1; }, "treatment_soak_factor",
       "treatment soak factor must be more than 0 (got -1)"},
      // Counts bounded, so that no count can make the plan's memory or time absurd.
      {[](PlanSettings& s) { s.simulations = -1; }, "simulations",
       "simulations must be 0 or more and at most 10000000 (got -1)"},
      {[](PlanSettings& s) { s.simulations = 1'000'000'000'000; }, "simulations",
       "simulations must be 0 or more and at most 10000000 (got 1000000000000)"},
      {[](PlanSettings& s) { s.soaks_per_vessel = 100'000'000; }, "soaks_per_vessel",
       "soaks per vessel must be 1 or more and at most 1000000 (got 100000000)"},
      {[](PlanSettings& s) { s.soaks = 0; }, "soaks",
       "soaks must be 1 or more and at most 100000000 (got 0)"},
      {[](PlanSettings& s) { s.vessel_cv = 1e300; }, "vessel_cv",
       "vessel cv must be 0 or more and at most 100 (got 1e+300)"},
      {[](PlanSettings& s) {
         s.catch_probability = 0.5;
         s.observed_rate = 0.1;
         s.observed_density = 1;
       },
       "catch_probability", "catch probability and observed rate exclude each other"},
      {[](PlanSettings& s) { s.observed_rate = 0.1; }, "observed_rate",
       "observed rate needs observed density"},
      {[](PlanSettings& s) { s.observed_density = 1; }, "observed_density",
       "observed density needs observed rate or observed catches"},
      {[](PlanSettings& s) { s.observed_catches = 3; }, "observed_catches",
       "observed catches needs observed soaks"},
      {[](PlanSettings& s) {
         s.observed_catches = 3;
         s.observed_soaks = 0;
         s.observed_density = 1;
       },
       "observed_soaks", "observed soaks must be 1 or more and at most 1000000000 (got 0)"},
      {[](PlanSettings& s) { s.observed_dispersion = 2; }, "observed_dispersion",
       "observed dispersion needs observed catches"},
      {[](PlanSettings& s) { s.control_rate = 0.059; }, "control_rate",
       "control rate is for a plan without a study's results"},
      {[](PlanSettings& s) {
         s.vessel_cv = 0.5;
         s.vessel_k = 4;
       },
       "vessel_cv", "vessel cv and vessel k exclude each other"},
      {[](PlanSettings& s) {
         s.treatment_combination = 2;
         s.treatment_soak_factor = 2;
       },
       "treatment_combination",
       "treatment combination and treatment soak factor exclude each other"},
      // What is known only up to a distribution.
      {[](PlanSettings& s) {
         s.reduction_sd = 0.1;
         s.reduction_range = ValueRange{0.3, 0.7};
       },
       "reduction_sd", "reduction sd and reduction range exclude each other"},
      {[](PlanSettings& s) {
         s.reduction_range = ValueRange{0.3, 0.7};
       },
       "reduction",
       "reduction 0.75 lies outside reduction range (0.3 to 0.7): give the reductions to size "
       "for inside it"},
      {[](PlanSettings& s) {
         s.reduction = {0.5};
         s.reduction_range = ValueRange{0.7, 0.3};
       },
       "reduction_range",
       "reduction range must be a low and a high end from -1 to below 1, the low one the smaller "
       "(got 0.7 and 0.3)"},
      {[](PlanSettings& s) {
         s.density_interval = ValueRange{0.3, 0.8};
       },
       "density_interval", "density interval and density exclude each other"},
      {[](PlanSettings& s) {
         s.density.clear();
         s.density_survey = DensitySurvey{0, 50};
       },
       "density_survey",
       "density survey must be the animals counted, 1 to 1000000000, and the area surveyed in "
       "km², more than 0 (got 0 and 50)"},
      {[](PlanSettings& s) {
         s.observed_rate = 0.1;
         s.observed_density = 1;
         s.observed_density_interval = ValueRange{0.5, 2};
       },
       "observed_density_interval",
       "observed density interval and observed density exclude each other"},
      // The test as the catches allow it.
      {[](PlanSettings& s) { s.test = RateTest::kNegativeBinomialConditional; }, "test",
       "test needs dispersion: nb-conditional is the conditional test of negative-binomial "
       "catches"},
      {[](PlanSettings& s) {
         s.dispersion = {1};
         s.design = VesselDesign::kBetween;
         s.test = RateTest::kNegativeBinomialConditional;
       },
       "test",
       "test nb-conditional compares the arms within vessels; whole vessels per arm (design "
       "between) are analysed by quasi-poisson"},
  };
  for (const auto& c : cases) {
    PlanSettings settings = Good();
    c.spoil(settings);
    ExpectProblem(settings, true, c.field, c.message);
  }
}

// Unequal arms, simulations of 0 (none: the simulated sizes are left out) and an assurance target
// are plans of their own for overdispersed and clustered catches.
TEST(ValidatePlanSettings, TakesUnequalArmsAndNoSimulationsForClusteredCatches) {
  PlanSettings settings = Good();
  settings.dispersion = {1};
  settings.vessel_cv = 0.5;
  settings.allocation = 2;
  settings.simulations = 0;
  settings.reduction_sd = 0.2;
  EXPECT_NO_THROW(ValidatePlanSettings(settings));
}

TEST(ValidatePlanSettings, WithoutAStudyNeedsARateAndRefusesWhatNeedsOne) {
  PlanSettings settings;
  ExpectProblem(settings, false, "control_rate",
                "a plan without a study's results needs control rate, or observed catches with "
                "observed soaks");
  settings.observed_catches = 7;
  settings.observed_soaks = 120;
  EXPECT_NO_THROW(ValidatePlanSettings(settings, false));
  settings.catch_probability = 0.5;
  ExpectProblem(settings, false, "catch_probability", "catch probability needs a study's results");
  settings.catch_probability.reset();
  settings.density_interval = ValueRange{0.3, 0.8};
  ExpectProblem(settings, false, "density_interval", "density interval needs a study's results");
  settings.density_interval.reset();
  settings.reduction.clear();
  settings.reduction_from_study = true;
  ExpectProblem(settings, false, "reduction_source", "reduction source needs a study's results");
}

// The command line names settings by their options, a window by its fields' labels.
TEST(SettingsProblem, SaysItsSettingsAsEachFrontEndNamesThem) {
  const SettingsProblem problem("observed_catches", "{observed_catches} needs {observed_soaks}");
  EXPECT_STREQ(problem.what(), "observed catches needs observed soaks");
  EXPECT_EQ(problem.Said([](std::string_view key) {
    std::string option = "--" + std::string(key);
    std::replace(option.begin(), option.end(), '_', '-');
    return option;
  }),
            "--observed-catches needs --observed-soaks");
  EXPECT_EQ(problem.Said([](std::string_view key) { return "<" + std::string(key) + ">"; }),
            "<observed_catches> needs <observed_soaks>");
}

}  // namespace
}  // namespace zelmora::plan
