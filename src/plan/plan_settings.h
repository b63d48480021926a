// What a trial plan is made for: densities, reductions, levels and powers, the test the trial
// is analysed with, the count model, the catch probability or the field observation it is
// solved from, the trial's layout, and what is known only up to a distribution (for the
// assurance). Fields are named after the plan command's options (--density → density,
// --catch-probability → catch_probability); kPlanOptions (plan_options.h) holds each field's key.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "plan/clustered_power.h"
#include "plan/exact_power.h"

namespace zelmora::plan {

// The two ends of a range, low < high.
struct ValueRange {
  double low = 0;
  double high = 0;
};

// A count of animals seen in a surveyed area: a density of animals / area_km2 whose uncertainty
// is the count's (Poisson).
struct DensitySurvey {
  int64_t animals = 0;  // >= 1
  double area_km2 = 0;  // > 0
};

struct PlanSettings {
  std::vector<double> density;                  // animals per km², each > 0; needs a study
  std::vector<double> reduction = {0.5, 0.75};  // each in (0, 1); empty with reduction_from_study
  // Whether each combination's reduction is the one its study row simulated (with its pingers),
  // with the uncertainty of the study's paired counts; a study with pingers only.
  bool reduction_from_study = false;
  std::vector<double> alpha = {0.05};  // two-sided, each in (0, 1)
  std::vector<double> power = {0.8};   // each in (0, 1)
  // k of negative-binomial catches per soak (variance μ + μ²/k), each > 0; empty: Poisson.
  std::vector<double> dispersion;
  std::optional<RateTest> test;             // the test the trial is analysed with; PlannedTest
  std::optional<double> catch_probability;  // q in (0, 1]; none: 1, or calibrated
  // A field count: observed_catches in observed_soaks control soaks at observed_density.
  std::optional<int64_t> observed_catches;      // >= 0
  std::optional<int64_t> observed_soaks;        // >= 1
  std::optional<double> observed_dispersion;    // k of the field counts per soak, > 0
  std::optional<double> observed_rate;          // control catches per soak, > 0 (no error)
  std::optional<double> observed_density;       // animals per km² where observed, > 0
  std::optional<int64_t> observed_combination;  // the row that matches the observed nets
  std::optional<double> control_rate;           // catches per control soak, known; no study
  double allocation = 1;                        // treatment soaks per control soak, > 0
  // Treatment soak length / control's, > 0, catch taken in proportion to soak time.
  double treatment_soak_factor = 1;
  std::optional<int64_t> treatment_combination;  // the row of the treatment's net and soak
  std::optional<int64_t> soaks;                  // control soaks of a trial to assess, >= 1
  std::optional<double> vessel_cv;  // coefficient of variation of a vessel's catch rate, >= 0
  std::optional<double> vessel_k;   // the same as a gamma shape k = 1 / cv², > 0
  int64_t soaks_per_vessel = 1;     // control soaks of each vessel, >= 1
  VesselDesign design = VesselDesign::kWithin;
  std::vector<int64_t> combination;  // rows for the density and power charts
  int64_t simulations = 10000;       // simulated trials per simulated power; 0: none
  uint64_t seed = 1;                 // of the simulated trials
  // What is known only up to a distribution, for the assurance:
  std::optional<double> reduction_sd;           // each reduction normal about it (below 1), > 0
  std::optional<ValueRange> reduction_range;    // or uniform over a range holding every reduction
  std::optional<ValueRange> density_interval;   // the trial's density: a 95 % interval, log-normal
  std::optional<DensitySurvey> density_survey;  // or a survey's count
  std::optional<ValueRange> observed_density_interval;  // the same where the field count was
  std::optional<DensitySurvey> observed_density_survey;
  double assurance = 0.8;  // the expected power to size for, in (0, 1)
  // Coefficient of variation of the treatment's effect between vessels (gamma, mean 1), >= 0.
  std::optional<double> vessel_treatment_cv;
};

// The bounds on the counts a plan takes, said in the options' help and in their refusals.
inline constexpr int64_t kMostSimulations = 10'000'000;
inline constexpr int64_t kMostSoaksPerVessel = 1'000'000;
inline constexpr int64_t kMostSoaks = 100'000'000;            // --soaks, a trial to assess
inline constexpr int64_t kMostObservedCount = 1'000'000'000;  // observed catches and soaks
inline constexpr int64_t kMostSurveyAnimals = 1'000'000'000;
inline constexpr size_t kMostListValues = 1000;    // values in each list
inline constexpr int64_t kMostPlanRows = 100'000;  // combinations × the lists' values

// Whether a vessel's arms are alike under the null: one treatment soak per control soak of the
// same length.
[[nodiscard]] bool ArmsExchangeable(const PlanSettings& settings);

// The test the trial is analysed with: settings.test, or one that holds its level for the
// catches planned: quasi-poisson where whole vessels make each arm; where the effect differs
// between vessels fishing both arms, sign-flip (its arms exchangeable) or else quasi-poisson;
// nb-conditional for negative-binomial catches; else conditional.
[[nodiscard]] RateTest PlannedTest(const PlanSettings& settings);

// Whether the catches are clustered by vessel: a vessel effect, more than one soak per vessel,
// whole vessels per arm, or an effect that differs between vessels.
[[nodiscard]] bool Clustered(const PlanSettings& settings);

// Whether the plan's sizes are simulated rather than summed exactly: clustered catches, or a
// test that is not a function of the two totals (quasi-poisson).
[[nodiscard]] bool SimulatesCatches(const PlanSettings& settings);

// The vessel effect's coefficient of variation: vessel_cv, or 1/√vessel_k, or 0.
[[nodiscard]] double VesselCv(const PlanSettings& settings);

// The density of a row of the plan when it is given as an interval (its median, √(low high)) or a
// survey (animals / area), else none. ObservedDensity the same for the field count's density.
[[nodiscard]] std::optional<double> DensityGiven(const PlanSettings& settings);
[[nodiscard]] std::optional<double> ObservedDensity(const PlanSettings& settings);

// Checks the settings on their own. Raises SettingsProblem (settings_problem.h) for the first
// fault found, naming the setting at fault by its key and the settings it mentions as {key}:
//   "{density} must be more than 0 animals per km² (got -1)", "{density} needs at least one
//   value" (with a study), "{reduction} and {reduction_source} study exclude each other: …",
//   "{catch_probability} must be more than 0 and at most 1 (got 1.5)",
//   "{reduction} must lie between 0 and 1, both excluded (got 1)", "{dispersion} must be at most
//   1e+09 …", "{simulations} must be at most 10000000 (got …)", the settings that exclude or
//   need each other ("{catch_probability} and {observed_rate} exclude each other",
//   "{observed_catches} needs {observed_soaks}", ...).
// has_study: whether the plan is made on a study's results.
void ValidatePlanSettings(const PlanSettings& settings, bool has_study = true);

}  // namespace zelmora::plan
