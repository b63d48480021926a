/*
 * Gives the Wald-test size and power for a two-arm catch-rate trial. ControlSoaksExact joins the
 * normal quantiles, the log rate ratio and the per-control-soak variance. SoaksPerArm rounds that
 * per arm, and WaldPower runs the same formula the other way for a given size.
 */
#include "plan/trial_size.h"

#include <cmath>

#include "plan/normal_distribution.h"

namespace zelmora::plan {
namespace {

// V of ControlSoaksExact: the variance of the log rate ratio times the control soaks.
double VariancePerControlSoak(const TrialDesign& d) {
  const double control = d.control_rate;
  const double treatment = (1 - d.reduction) * d.control_rate * d.treatment_soak_factor;
  double v = 1 / control + 1 / (d.allocation * treatment);
  // Negative-binomial extra variance; with ρ = 1 and k = 2 it adds 1.
  if (d.dispersion) v += (1 + 1 / d.allocation) / *d.dispersion;
  return v;
}

double LogRateRatio(const TrialDesign& d) {
  // log1p keeps ln(1 − r) accurate for small r; r = 0.5 gives ln 2 ≈ 0.693.
  return -std::log1p(-d.reduction);
}

}  // namespace

double ControlSoaksExact(const TrialDesign& design) {
  const double z = NormalQuantile(1 - design.alpha / 2) + NormalQuantile(design.power);
  const double effect = LogRateRatio(design);
  // With α = 0.05 and power 0.8, z ≈ 1.96 + 0.84 = 2.80, so z² ≈ 7.85.
  return z * z * VariancePerControlSoak(design) / (effect * effect);
}

std::optional<ArmSoaks> SoaksPerArm(const TrialDesign& design) {
  const double n = ControlSoaksExact(design);
  const double control = std::ceil(n);
  const double treatment = std::ceil(design.allocation * n);
  constexpr double kLimit = 9.2e18;  // below 2^63
  // Written negated so a NaN size also fails both comparisons and gives none.
  if (!(control < kLimit && treatment < kLimit)) return std::nullopt;
  return ArmSoaks{static_cast<int64_t>(control), static_cast<int64_t>(treatment)};
}

double WaldPower(const TrialDesign& design, double control_soaks) {
  const double z_alpha = NormalQuantile(1 - design.alpha / 2);
  const double shift =
      LogRateRatio(design) * std::sqrt(control_soaks / VariancePerControlSoak(design));
  // Sums both rejection tails, the second being rejection in the wrong direction.
  return NormalCdf(shift - z_alpha) + NormalCdf(-shift - z_alpha);
}

}  // namespace zelmora::plan
