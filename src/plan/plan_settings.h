// What a trial plan is made for: densities, reductions, test and count model, the catch
// probability or the observation it is solved from. Fields are named after the plan command's
// options (--density → density, --catch-probability → catch_probability).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zelmora::plan {

struct PlanSettings {
  std::vector<double> density;                  // animals per km², each > 0; at least one
  std::vector<double> reduction = {0.5, 0.75};  // each in (0, 1)
  double alpha = 0.05;                          // two-sided, in (0, 1)
  double power = 0.8;                           // in (0, 1)
  std::optional<double> dispersion;             // k > 0: negative binomial; none: Poisson
  std::optional<double> catch_probability;      // q in (0, 1]; none: 1, or calibrated
  std::optional<double> observed_rate;          // control catches per soak, > 0
  std::optional<double> observed_density;       // animals per km² where it was observed, > 0
  std::optional<int64_t> observed_combination;  // the row that matches the observed nets
  double allocation = 1;                        // treatment soaks per control soak, > 0
  double treatment_soak_factor = 1;             // treatment soak length / control's, > 0
  std::vector<int64_t> combination;             // rows for the density and power plots
  int64_t simulations = 10000;                  // simulated trials per plan row; 0: none
  uint64_t seed = 1;                            // of the simulated trials
};

// Checks the settings on their own. Raises InputError with the first fault found:
//   "density must be more than 0 animals per km² (got -1)", "at least one density is needed",
//   "catch probability must be more than 0 and at most 1 (got 1.5)",
//   "reduction must lie between 0 and 1, both excluded (got 1)",
//   "alpha must lie between 0 and 1, both excluded (got 0)", the same for power,
//   "dispersion k must be more than 0 (got 0)", "dispersion k must be at most 1e+09 …",
//   allocation and treatment soak factor at most 1e6, and the like for the others; and
//   "--catch-probability and --observed-rate exclude each other",
//   "--observed-rate needs --observed-density" (and the reverse).
void ValidatePlanSettings(const PlanSettings& settings);

}  // namespace zelmora::plan
