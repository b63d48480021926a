// The power of a trial design found by simulating the trial, as a check on WaldPower.
#pragma once

#include <cstdint>

#include "plan/trial_size.h"

namespace zelmora::plan {

// The share of `trials` simulated trials in which the two-sided Wald test on the log rate ratio
// at the design's alpha rejects equal rates. Each trial draws every soak's catch (Poisson, or
// negative binomial with the design's dispersion) in both arms — drawn as each arm's total,
// which has the same distribution — and tests with the design's dispersion taken as known.
// An arm that caught nothing counts as 0.5 catches in both arms' totals. The same seed gives
// the same result. Expects trials ≥ 1 and soaks ≥ 1 per arm.
double SimulatedPower(const TrialDesign& design, int64_t control_soaks, int64_t treatment_soaks,
                      int64_t trials, uint64_t seed);

}  // namespace zelmora::plan
