// The chance that a soak catches at least one animal.
#pragma once

#include <cmath>
#include <optional>

namespace zelmora::plan {

// P(≥ 1 catch) for an expected catch `mean` per soak: 1 − e^−λ for Poisson catches, and
// 1 − (1 + λ/k)^−k for negative-binomial catches of dispersion k (variance λ + λ²/k), which is
// smaller: the same mean comes in fewer, larger hauls. Rises with the mean, so an interval of the
// mean maps to one of the chance. Expects mean >= 0 and k > 0.
inline double ChanceOfACatch(double mean, std::optional<double> dispersion) {
  if (!dispersion) return -std::expm1(-mean);
  return -std::expm1(-*dispersion * std::log1p(mean / *dispersion));
}

}  // namespace zelmora::plan
