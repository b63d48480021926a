// The assurance of a trial: its chance of success (a rejection towards a lower treatment rate)
// averaged over what is not known of its inputs, the expected power of O'Hagan, Stevens and
// Campbell (2005), beside the chance that its power reaches the target; the distributions it is
// averaged over, as weighted scenarios (scenarios.h); and the smallest trial whose expected
// power reaches a target assurance.
//
// What is counted is taken with Jeffreys' prior: a Poisson count x in exposure e gives a rate
// Γ(x + ½) / e; a negative-binomial count x in M soaks of dispersion k a mean per soak k B / (1 −
// B), B ~ Beta(x + ½, M k) (the prior ∝ μ^−½ (μ + M k)^−½, its posterior in t = μ / (μ + M k)); a
// share s of n a Beta(s + ½, n − s + ½). Their equal-tailed intervals are close to the exact
// ones the plan prints (Garwood's, Clopper–Pearson's), a little narrower.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "plan/exact_intervals.h"
#include "plan/exact_power.h"
#include "plan/rate_comparison.h"
#include "plan/scenarios.h"
#include "plan/size_search.h"
#include "plan/work_check.h"

namespace zelmora::plan {

// A quantity known up to a distribution: its quantile function, for p in (0, 1).
using Quantile = std::function<double(double p)>;

Quantile PoissonRateQuantile(int64_t count, double exposure);
Quantile NegativeBinomialRateQuantile(int64_t count, int64_t soaks, double dispersion);
Quantile ShareQuantile(int64_t successes, int64_t trials);
// Log-normal with [low95, high95] its 95 % interval (0 < low95 < high95).
Quantile LogNormalQuantile(double low95, double high95);
// Normal of the mean and standard deviation given, cut off at `below` (its part below renormed).
Quantile TruncatedNormalQuantile(double mean, double sd, double below);
Quantile UniformQuantile(double low, double high);

// The n quantiles at (i + ½) / n, i = 0 … n − 1: n equal-weight nodes of the distribution.
std::vector<double> QuantileNodes(const Quantile& quantile, int n);

// A positive quantity scale × Π factor^(±1) of independent factors, capped at cap_scale × Π of
// the factors marked in_cap where cap_scale is given (the catch of a calibrated row at q = 1).
struct ProductDistribution {
  struct Factor {
    Quantile quantile;
    bool divides = false;
    bool in_cap = false;
  };
  double scale = 1;
  std::vector<Factor> factors;
  std::optional<double> cap_scale;
};

// n equal-weight nodes of the product, in rising order: a Latin hypercube of its factors' quantiles
// at the midpoints (i + ½) / n, each factor's strata in an order of its own (a fixed shuffle; the
// first factor's in order). The scale alone (n copies) when it has no factor.
std::vector<double> ProductNodes(const ProductDistribution& product, int n);

// Every pairing of a control mean and a reduction, each list's nodes of equal weight.
Scenarios ScenariosOf(const std::vector<double>& control_means,
                      const std::vector<double>& reductions);

// One draw of what is uncertain (a row of a study's draws of its uncertain parameters, or the
// one set of inputs): equal-weight nodes of its λc and of its reduction, neither empty.
struct DrawNodes {
  std::vector<double> control_means;
  std::vector<double> reductions;
};

// Every draw's ScenariosOf, each draw of weight 1 / draws.size(): the draws are equally likely,
// and each keeps its own catch with its own reduction.
Scenarios ScenariosOf(const std::vector<DrawNodes>& draws);

// What the assurance tends to as the trial grows: the weight of the scenarios with a reduction
// above 0 (a trial that detects every real reduction detects none that is not).
double AssuranceLimit(const Scenarios& scenarios);

struct ExpectedPower {
  double expected = 0;  // the assurance: the power averaged over the scenarios
  // The weight of the scenarios whose power reaches the target: within each reduction's nodes of
  // equal weight in rising order of the control mean, the power interpolated between them.
  std::optional<double> chance_reaches;
  std::optional<Interval> expected95;  // a simulated assurance's Monte-Carlo interval
};

// The expected power of `test` (of the totals) with control_soaks control soaks and
// comparison.TreatmentSoaks of them treatment soaks, over the scenarios (comparison's control
// mean and reduction are not used; its power is the target the chance is of). Exact, for
// catches without vessels; dispersion is k of a control soak's catch.
ExpectedPower ExactExpectedPower(RateTest test, const RateComparison& comparison,
                                 std::optional<double> dispersion, int64_t control_soaks,
                                 const Scenarios& scenarios, const WorkCheck& check = {});
// The same on the tables powers keeps (its test, exposure, dispersion and level the same), so
// that many sizes cost little more than one.
ExpectedPower ExactExpectedPower(ExactPowers& powers, const RateComparison& comparison,
                                 std::optional<double> dispersion, int64_t control_soaks,
                                 const Scenarios& scenarios);

// Whether ExactExpectedPower can sum every scenario at that size.
bool ExactlySummableOver(RateTest test, const RateComparison& comparison,
                         std::optional<double> dispersion, int64_t control_soaks,
                         const Scenarios& scenarios);

struct AssuredSize {
  SearchEnd end = SearchEnd::kFound;
  bool out_of_reach = false;  // the target is not below AssuranceLimit: no size reaches it
  int64_t control_soaks = 0;  // kFound: the smallest whose expected power reaches the target
  ExpectedPower at;
};

// The smallest control soaks whose exact expected power reaches `target`, by BisectForSize from
// start (the size at the point values, say); out_of_reach without a search when the target is not
// below AssuranceLimit; kBeyondReach when a size on the way cannot be summed.
AssuredSize SmallestAssuredSize(RateTest test, const RateComparison& comparison,
                                std::optional<double> dispersion, const Scenarios& scenarios,
                                double target, int64_t start, const WorkCheck& check = {});

}  // namespace zelmora::plan
