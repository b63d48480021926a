#include "plan/plan_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "common/expect_input_error.h"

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

TEST(ValidatePlanSettings, NamesEachBadValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    std::function<void(PlanSettings&)> spoil;
    std::string message;
  } cases[] = {
      {[](PlanSettings& s) { s.density.clear(); }, "at least one density is needed"},
      {[](PlanSettings& s) { s.density[1] = 0; },
       "density must be more than 0 animals per km² (got 0)"},
      {[](PlanSettings& s) { s.density[2] = -1; },
       "density must be more than 0 animals per km² (got -1)"},
      {[nan](PlanSettings& s) { s.density[0] = nan; },
       "density must be more than 0 animals per km² (got nan)"},
      {[](PlanSettings& s) { s.catch_probability = 0; },
       "catch probability must be more than 0 and at most 1 (got 0)"},
      {[](PlanSettings& s) { s.catch_probability = 1.5; },
       "catch probability must be more than 0 and at most 1 (got 1.5)"},
      {[](PlanSettings& s) {
         s.reduction = {0.5, 1};
       },
       "reduction must lie between 0 and 1, both excluded (got 1)"},
      {[](PlanSettings& s) { s.reduction = {0}; },
       "reduction must lie between 0 and 1, both excluded (got 0)"},
      {[](PlanSettings& s) { s.reduction.clear(); }, "at least one reduction is needed"},
      {[](PlanSettings& s) {
         s.alpha = {0.05, 0};
       },
       "alpha must lie between 0 and 1, both excluded (got 0)"},
      {[](PlanSettings& s) { s.alpha = {1}; },
       "alpha must lie between 0 and 1, both excluded (got 1)"},
      {[](PlanSettings& s) { s.power = {1}; },
       "power must lie between 0 and 1, both excluded (got 1)"},
      {[](PlanSettings& s) { s.power = {-0.8}; },
       "power must lie between 0 and 1, both excluded (got -0.8)"},
      {[](PlanSettings& s) { s.dispersion = {0}; }, "dispersion k must be more than 0 (got 0)"},
      {[](PlanSettings& s) { s.dispersion = {-2}; }, "dispersion k must be more than 0 (got -2)"},
      // Bounds that keep every simulated mean finite (a k of 1.8e308 made the gamma's shape
      // infinite and its draw not a number).
      {[](PlanSettings& s) { s.dispersion = {1.7976931348623157e308}; },
       "dispersion k must be at most 1e+09; beyond it the catches are Poisson: leave "
       "--dispersion out (got 1.7976931348623157e+308)"},
      {[](PlanSettings& s) { s.allocation = 2e6; }, "allocation must be at most 1e+06 (got 2e+06)"},
      {[](PlanSettings& s) { s.treatment_soak_factor = 1e300; },
       "treatment soak factor must be at most 1e+06 (got 1e+300)"},
      {[](PlanSettings& s) { s.allocation = 0; }, "allocation must be more than 0 (got 0)"},
      {[](PlanSettings& s) { s.treatment_soak_factor = -1; },
       "treatment soak factor must be more than 0 (got -1)"},
      {[](PlanSettings& s) { s.simulations = -1; }, "simulations must be 0 or more"},
      {[](PlanSettings& s) {
         s.catch_probability = 0.5;
         s.observed_rate = 0.1;
         s.observed_density = 1;
       },
       "--catch-probability and --observed-rate exclude each other"},
      {[](PlanSettings& s) { s.observed_rate = 0.1; }, "--observed-rate needs --observed-density"},
      {[](PlanSettings& s) { s.observed_density = 1; },
       "--observed-density needs --observed-rate or --observed-catches"},
      {[](PlanSettings& s) { s.observed_combination = 2; },
       "--observed-combination needs --observed-rate or --observed-catches"},
      {[](PlanSettings& s) { s.observed_catches = 3; },
       "--observed-catches needs --observed-soaks"},
      {[](PlanSettings& s) { s.observed_soaks = 30; }, "--observed-soaks needs --observed-catches"},
      {[](PlanSettings& s) {
         s.observed_catches = 3;
         s.observed_soaks = 30;
       },
       "--observed-catches needs --observed-density"},
      {[](PlanSettings& s) {
         s.observed_catches = 3;
         s.observed_soaks = 0;
         s.observed_density = 1;
       },
       "observed soaks must be 1 or more (got 0)"},
      {[](PlanSettings& s) {
         s.observed_catches = 3;
         s.observed_soaks = 30;
         s.observed_rate = 0.1;
         s.observed_density = 1;
       },
       "--observed-rate and --observed-catches exclude each other"},
      {[](PlanSettings& s) { s.observed_dispersion = 2; },
       "--observed-dispersion needs --observed-catches"},
      {[](PlanSettings& s) { s.control_rate = 0.059; },
       "--control-rate is for a plan without a study's results"},
      {[](PlanSettings& s) {
         s.vessel_cv = 0.5;
         s.vessel_k = 4;
       },
       "--vessel-cv and --vessel-k exclude each other"},
      {[](PlanSettings& s) {
         s.treatment_combination = 2;
         s.treatment_soak_factor = 2;
       },
       "--treatment-combination and --treatment-soak-factor exclude each other"},
      {[](PlanSettings& s) { s.soaks = 0; }, "soaks must be 1 or more (got 0)"},
      {[](PlanSettings& s) {
         s.dispersion = {1};
         s.allocation = 2;
       },
       "--allocation must be 1 for negative-binomial or clustered catches (they are sized by "
       "simulation of equal arms)"},
      {[](PlanSettings& s) {
         s.observed_rate = 0;
         s.observed_density = 1;
       },
       "observed rate must be more than 0 (got 0)"},
      {[](PlanSettings& s) {
         s.observed_rate = 0.1;
         s.observed_density = -1;
       },
       "observed density must be more than 0 (got -1)"},
  };
  for (const auto& c : cases) {
    PlanSettings settings = Good();
    c.spoil(settings);
    EXPECT_INPUT_ERROR(ValidatePlanSettings(settings), c.message);
  }
}

TEST(ValidatePlanSettings, WithoutAStudyNeedsARateAndRefusesWhatNeedsOne) {
  PlanSettings settings;
  EXPECT_INPUT_ERROR(ValidatePlanSettings(settings, false),
                     "a plan without a study's results needs --control-rate, or "
                     "--observed-catches with --observed-soaks");
  settings.observed_catches = 7;
  settings.observed_soaks = 120;
  EXPECT_NO_THROW(ValidatePlanSettings(settings, false));
  settings.catch_probability = 0.5;
  EXPECT_INPUT_ERROR(ValidatePlanSettings(settings, false),
                     "--catch-probability needs a study's results");
}

}  // namespace
}  // namespace zelmora::plan
