#include "plan/power_simulation.h"

#include <cmath>
#include <random>

#include "plan/normal_distribution.h"

namespace zelmora::plan {
namespace {

// Draws the total catch of `soaks` soaks with mean catch `mean` each. A sum of Poissons is
// Poisson; a sum of n negative binomials with mean μ and dispersion k is negative binomial with
// mean nμ and dispersion nk, drawn as a Poisson with a gamma-distributed mean.
class ArmTotal {
 public:
  ArmTotal(double mean, double soaks, const std::optional<double>& dispersion)
      : negative_binomial_(dispersion.has_value()),
        gamma_(negative_binomial_ ? *dispersion * soaks : 1.0,
               negative_binomial_ ? mean / *dispersion : 1.0),
        poisson_(mean * soaks > 0 ? mean * soaks : 1.0),
        mean_(mean * soaks) {}

  double operator()(std::mt19937_64& random) {
    if (!negative_binomial_) {
      return mean_ > 0 ? static_cast<double>(poisson_(random)) : 0.0;
    }
    const double mean = gamma_(random);
    if (!(mean > 0)) return 0;
    using Poisson = std::poisson_distribution<int64_t>;
    return static_cast<double>(poisson_(random, Poisson::param_type(mean)));
  }

 private:
  bool negative_binomial_;
  std::gamma_distribution<double> gamma_;
  std::poisson_distribution<int64_t> poisson_;  // of the fixed mean, for Poisson catches
  double mean_;
};

}  // namespace

double SimulatedPower(const TrialDesign& design, int64_t control_soaks, int64_t treatment_soaks,
                      int64_t trials, uint64_t seed) {
  std::mt19937_64 random(seed);
  const double nc = static_cast<double>(control_soaks);
  const double nt = static_cast<double>(treatment_soaks);
  ArmTotal control(design.control_rate, nc, design.dispersion);
  ArmTotal treatment((1 - design.reduction) * design.control_rate * design.treatment_soak_factor,
                     nt, design.dispersion);
  const double extra_variance = design.dispersion ? (1 / nc + 1 / nt) / *design.dispersion : 0;
  const double z_alpha = NormalQuantile(1 - design.alpha / 2);

  int64_t rejections = 0;
  for (int64_t trial = 0; trial < trials; ++trial) {
    double yc = control(random);
    double yt = treatment(random);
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
