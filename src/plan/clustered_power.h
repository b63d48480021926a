// Simulated power of a trial whose catches are overdispersed and clustered by vessel, and the
// smallest number of vessels that reaches a target power by it.
//
// Vessel v's catch rates are the design's times a vessel effect u_v, gamma with mean 1 and
// coefficient of variation vessel_cv (shape 1/cv²; none when cv is 0). Given u_v, each soak
// catches Poisson or, with a dispersion k, negative-binomial counts of mean u_v μ; a vessel's
// total over its m soaks of an arm is then drawn as one count of mean m u_v μ (dispersion m k).
// Draws come from TrialStreams keyed by the seed, the simulation and the vessel (and arm), so
// the same simulation of a larger trial keeps every vessel of the smaller one: the search
// compares sizes on common random numbers.
#pragma once

#include <cstdint>
#include <optional>

#include "plan/exact_intervals.h"
#include "plan/rate_comparison.h"

namespace zelmora::plan {

enum class VesselDesign {
  // Each vessel fishes m control and m treatment soaks. Analysed by the conditional exact test
  // stratified by vessel: the vessel effect cancels in each vessel's binomial conditional, and
  // with equal soaks in every vessel the strata share p0, so the stratified test is the
  // conditional test on the trial's totals. It assumes Poisson catches within a vessel; with a
  // dispersion k it rejects more often than α, which the simulated size shows.
  kWithin,
  // Whole vessels per arm, m soaks each. Analysed by a quasi-Poisson Wald test on the log rate
  // ratio of the arms' totals: variance φ (1/Yc + 1/Yt), φ the Pearson statistic of the vessels'
  // totals about their arm's mean over 2V − 2 degrees of freedom (at least 1), against Student's
  // t with 2V − 2 degrees of freedom; an arm that caught nothing counts as 0.5 catches in both.
  kBetween,
};

struct ClusteredTrial {
  RateComparison rates;              // allocation must be 1: equal soaks in both arms
  std::optional<double> dispersion;  // k of the catches per soak given the vessel; none: Poisson
  double vessel_cv = 0;              // coefficient of variation of the vessel effect, >= 0
  int64_t soaks_per_vessel = 1;      // m, per arm, >= 1
  VesselDesign design = VesselDesign::kWithin;
  int64_t simulations = 10000;  // >= 1
  uint64_t seed = 1;
};

// A share of simulated trials that rejected, with its 95 % Clopper–Pearson interval: the
// Monte-Carlo error of the share, nothing else.
struct SimulatedShare {
  int64_t rejections = 0;
  int64_t simulations = 0;
  double share = 0;
  Interval interval95;
};

struct ClusteredPower {
  SimulatedShare power;  // rejections towards a lower treatment rate, at the design's reduction
  SimulatedShare size;   // rejections either way with no reduction (same streams)
};

// The simulated power and size with `vessels` vessels (within: in all; between: per arm, at
// least 2). Throws InputError for a trial out of range.
ClusteredPower SimulateClusteredPower(const ClusteredTrial& trial, int64_t vessels);

struct ClusteredSize {
  int64_t vessels = 0;        // within: in all; between: per arm
  int64_t soaks_per_arm = 0;  // vessels × soaks per vessel
  ClusteredPower at;
};

// The fewest vessels, up to most_vessels, whose simulated power (its point estimate) reaches
// rates.power: doubling from the fewest the design allows until one reaches it, then bisecting
// between the last that fell short and the first that reached it. On common random numbers the
// simulated power rises with the vessels but for the test's own zigzag, so a size just below
// may reach it too. None when most_vessels fall short.
std::optional<ClusteredSize> SmallestClusteredSize(const ClusteredTrial& trial,
                                                   int64_t most_vessels);

}  // namespace zelmora::plan
