#include "plan/power_simulation.h"

#include <cmath>
#include <random>

#include "plan/normal_distribution.h"

namespace zelmora::plan {
namespace {

// The total catch of `soaks` soaks with mean catch `mean` each. A sum of Poissons is Poisson;
// a sum of n negative binomials with mean μ and dispersion k is negative binomial with mean nμ
// and dispersion nk, drawn as a Poisson with a gamma-distributed mean.
double ArmTotal(std::mt19937_64& random, double mean, double soaks,
                const std::optional<double>& dispersion) {
  double total_mean = mean * soaks;
  if (dispersion) {
    const double shape = *dispersion * soaks;
    total_mean = std::gamma_distribution<double>(shape, total_mean / shape)(random);
  }
  if (!(total_mean > 0)) return 0;
  return static_cast<double>(std::poisson_distribution<int64_t>(total_mean)(random));
}

}  // namespace

double SimulatedPower(const TrialDesign& design, int64_t control_soaks, int64_t treatment_soaks,
                      int64_t trials, uint64_t seed) {
  std::mt19937_64 random(seed);
  const double nc = static_cast<double>(control_soaks);
  const double nt = static_cast<double>(treatment_soaks);
  const double control_mean = design.control_rate;
  const double treatment_mean =
      (1 - design.reduction) * design.control_rate * design.treatment_soak_factor;
  const double extra_variance = design.dispersion ? (1 / nc + 1 / nt) / *design.dispersion : 0;
  const double z_alpha = NormalQuantile(1 - design.alpha / 2);

  int64_t rejections = 0;
  for (int64_t trial = 0; trial < trials; ++trial) {
    double yc = ArmTotal(random, control_mean, nc, design.dispersion);
    double yt = ArmTotal(random, treatment_mean, nt, design.dispersion);
    if (yc == 0 || yt == 0) {
      yc += 0.5;
      yt += 0.5;
    }
    // Rates per unit of control soak time in each arm.
    const double log_ratio = std::log((yc / nc) / (yt / (nt * design.treatment_soak_factor)));
    const double z = log_ratio / std::sqrt(1 / yc + 1 / yt + extra_variance);
    if (std::fabs(z) > z_alpha) ++rejections;
  }
  return static_cast<double>(rejections) / static_cast<double>(trials);
}

}  // namespace zelmora::plan
