// What a trial plan is made for: densities, reductions, levels and powers, the test the trial
// is analysed with, the count model, the catch probability or the field observation it is
// solved from, and the trial's layout. Fields are named after the plan command's options
// (--density → density, --catch-probability → catch_probability).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "plan/clustered_power.h"
#include "plan/exact_power.h"

namespace zelmora::plan {

struct PlanSettings {
  std::vector<double> density;                  // animals per km², each > 0; needs a study
  std::vector<double> reduction = {0.5, 0.75};  // each in (0, 1)
  std::vector<double> alpha = {0.05};           // two-sided, each in (0, 1)
  std::vector<double> power = {0.8};            // each in (0, 1)
  // k of negative-binomial catches per soak (variance μ + μ²/k), each > 0; empty: Poisson.
  std::vector<double> dispersion;
  RateTest test = RateTest::kConditionalExact;  // the test the trial is analysed with
  std::optional<double> catch_probability;      // q in (0, 1]; none: 1, or calibrated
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
  int64_t soaks_per_vessel = 1;     // per arm, >= 1
  VesselDesign design = VesselDesign::kWithin;
  std::vector<int64_t> combination;  // rows for the density and power charts
  int64_t simulations = 10000;       // simulated trials per simulated power; 0: none
  uint64_t seed = 1;                 // of the simulated trials
};

// Whether the trial's catches are simulated rather than summed exactly: under negative-binomial
// counts or a vessel effect, or with more than one soak per vessel.
[[nodiscard]] bool SimulatesCatches(const PlanSettings& settings);

// The vessel effect's coefficient of variation: vessel_cv, or 1/√vessel_k, or 0.
[[nodiscard]] double VesselCv(const PlanSettings& settings);

// Checks the settings on their own. Raises InputError with the first fault found:
//   "density must be more than 0 animals per km² (got -1)", "at least one density is needed"
//   (with a study), "catch probability must be more than 0 and at most 1 (got 1.5)",
//   "reduction must lie between 0 and 1, both excluded (got 1)",
//   "alpha must lie between 0 and 1, both excluded (got 0)", the same for power,
//   "dispersion k must be more than 0 (got 0)", "dispersion k must be at most 1e+09 …",
//   allocation and treatment soak factor at most 1e6, and the like for the others; the options
//   that exclude or need each other ("--catch-probability and --observed-rate exclude each
//   other", "--observed-catches needs --observed-soaks", "--observed-rate needs
//   --observed-density", ...).
// has_study: whether the plan is made on a study's results.
void ValidatePlanSettings(const PlanSettings& settings, bool has_study = true);

}  // namespace zelmora::plan
