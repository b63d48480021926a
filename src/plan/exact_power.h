// The exact power of the tests that compare two arms' Poisson catch totals, and the smallest
// trial that reaches a target power by it.
//
// The control arm's total is Poisson(nc μc), the treatment arm's Poisson(nt μt), independent.
// The null hypothesis is equal catch rates per hour of soak: μt = F μc, F the treatment soak's
// length over the control soak's. Each test is two-sided as two one-sided tests at α/2; power
// counts only rejections in the direction of a lower treatment rate, the size both directions.
#pragma once

#include <cstdint>
#include <optional>

#include "plan/rate_comparison.h"

namespace zelmora::plan {

enum class RateTest {
  // The treatment total given the sum s of both totals is Binomial(s, p0) under the null, with
  // p0 = nt F / (nc + nt F); each one-sided p-value is that binomial's tail. Its size never
  // exceeds α.
  kConditionalExact,
  // Score statistic (yt − s p0) / √(s p0 (1 − p0)) against the normal quantile; no rejection at
  // s = 0.
  kScore,
  // Wald statistic on the log rate ratio, ln((yc / nc) / (yt / (nt F))) / √(1/yc + 1/yt), against
  // the normal quantile; an arm that caught nothing counts as 0.5 catches in both arms' totals.
  kWald,
};

struct ArmsAndMeans {
  double control_mean = 0;        // expected catch per control soak, > 0
  double treatment_mean = 0;      // expected catch per treatment soak, >= 0
  double treatment_exposure = 1;  // F, > 0
  int64_t control_soaks = 0;      // >= 1
  int64_t treatment_soaks = 0;    // >= 1
};

struct PowerAndSize {
  // P(the test rejects towards a lower treatment rate) at the means given.
  double power = 0;
  // P(the test rejects in either direction) under the null with both arms at the control's rate
  // per hour (the treatment arm's mean per soak F μc).
  double size = 0;
  // A bound on the probability the sums leave out (Chernoff bounds on each Poisson total's
  // tails, Hoeffding's on each binomial's): power and size are each exact within it.
  double neglected = 0;
};

// The largest expected catch of both arms together that ExactPower sums over (a million); far
// beyond it the closed forms agree with exact power to a small fraction of a point.
inline constexpr double kMostExactCatches = 1e6;

// The power and size of `test` at level alpha in (0, 1). Throws InputError when a mean or soak
// count is out of range or when nc μc + nt F μc or nc μc + nt μt exceeds kMostExactCatches.
PowerAndSize ExactPower(RateTest test, const ArmsAndMeans& trial, double alpha);

// The conditional exact test's rejection region given the sum s of both totals: towards a lower
// treatment rate when the treatment total is at most `lower` (−1: never), towards a higher one
// when it is at least `upper` (s + 1: never). Each side's tail under Binomial(s, p0) is at most
// alpha/2. Expects s >= 0, p0 in (0, 1), alpha in (0, 1).
struct ConditionalCuts {
  int64_t lower = -1;
  int64_t upper = 0;
};
ConditionalCuts ConditionalTestCuts(int64_t sum, double p0, double alpha);

struct ExactTrialSize {
  int64_t control_soaks = 0;
  int64_t treatment_soaks = 0;  // the comparison's TreatmentSoaks(control_soaks)
  PowerAndSize attained;        // at that size
};

// The smallest control soaks n, with TreatmentSoaks(n) treatment soaks, at which `test` reaches
// comparison.power, found so: from the closed-form size, double or halve n until one size falls
// short of the target and a larger one reaches it, bisect between them to the first size n_b
// that reaches it after one that does not, then check the 32 sizes below n_b and take the
// smallest that reaches the target. Exact power zigzags as n grows (with unequal arms ⌈ρ n⌉
// moves the null's p0), so a size further below that reaches the target is possible; none has
// been seen more than a few sizes below. None when the target needs a trial beyond
// kMostExactCatches expected catches. Throws InputError for a comparison out of range.
std::optional<ExactTrialSize> SmallestExactSize(RateTest test, const RateComparison& comparison);

// The smallest reduction r, to within 1e-4, that `test` detects with the target power with n
// control soaks and TreatmentSoaks(n) treatment soaks (comparison.reduction is not used): found by
// bisection on r in (0, 1), taking power to rise with r. None when even r → 1 (a treatment
// arm that catches nothing) does not reach the target.
std::optional<double> SmallestDetectableReduction(RateTest test, const RateComparison& comparison,
                                                  int64_t control_soaks);

}  // namespace zelmora::plan
