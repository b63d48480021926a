// Poisson, gamma and negative-binomial draws from a stream of 32-bit words, by algorithms fixed
// here: the same stream gives the same draws under any standard library (the standard
// library's distributions leave their algorithms to each implementation). A stream is any
// object whose Next() gives the next uniformly distributed 32-bit word, such as a TrialStream.
// Each draw takes a bounded number of words on average and ends for every mean it accepts.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "plan/input_error.h"

namespace zelmora::plan {

// Means beyond which PoissonDraw draws from the normal approximation (its error in any
// probability is below 1e-5 there), and beyond which it refuses.
inline constexpr double kLargestExactPoissonMean = 1e9;
inline constexpr double kLargestPoissonMean = 1e18;

// A uniform draw in the open interval (0, 1): 53 bits from two words, (m + 1/2) / 2^53.
template <typename Stream>
double UnitUniform(Stream& stream) {
  const uint64_t high = stream.Next() >> 5;
  const uint64_t low = stream.Next() >> 6;
  return (static_cast<double>(high << 26 | low) + 0.5) * 0x1p-53;
}

// A standard normal draw by Box–Muller (the cosine of the pair): four words.
template <typename Stream>
double StandardNormal(Stream& stream) {
  const double radius = std::sqrt(-2 * std::log(UnitUniform(stream)));
  return radius * std::cos(2 * std::numbers::pi * UnitUniform(stream));
}

// A gamma draw of the given shape and scale 1 (Marsaglia and Tsang 2000; for shape < 1 a draw of
// shape + 1 times U^(1/shape)). Throws InputError for a shape not in (0, 1e300].
template <typename Stream>
double GammaDraw(Stream& stream, double shape) {
  if (!(shape > 0 && shape <= 1e300)) {
    throw InputError("a gamma shape must be more than 0 and at most 1e300 (got " +
                     std::to_string(shape) + ")");
  }
  if (shape < 1) {
    const double boosted = GammaDraw(stream, shape + 1);
    return boosted * std::pow(UnitUniform(stream), 1 / shape);
  }
  const double d = shape - 1.0 / 3;
  const double c = 1 / std::sqrt(9 * d);
  for (;;) {
    const double x = StandardNormal(stream);
    const double root = 1 + c * x;
    if (root <= 0) continue;
    const double v = root * root * root;
    const double u = UnitUniform(stream);
    if (u < 1 - 0.0331 * (x * x) * (x * x)) return d * v;
    if (std::log(u) < x * x / 2 + d * (1 - v + std::log(v))) return d * v;
  }
}

// A Poisson draw of the given mean: by inversion below a mean of 10; by Hörmann's transformed
// rejection with squeeze (PTRS, 1993) up to kLargestExactPoissonMean; above that the nearest
// whole number to a normal draw of that mean and variance (not below 0). Throws InputError for a
// mean not in [0, kLargestPoissonMean].
template <typename Stream>
int64_t PoissonDraw(Stream& stream, double mean) {
  if (!(mean >= 0 && mean <= kLargestPoissonMean)) {
    throw InputError("a Poisson mean must be from 0 to 1e18 (got " + std::to_string(mean) + ")");
  }
  if (mean == 0) return 0;
  if (mean < 10) {
    // Sequential search; once the terms no longer change the sum (rounding can leave it a few
    // units in the last place below 1), the count reached is taken.
    const double u = UnitUniform(stream);
    int64_t k = 0;
    double term = std::exp(-mean);
    double sum = term;
    while (u > sum && term > 1e-20 * sum) {
      ++k;
      term *= mean / static_cast<double>(k);
      sum += term;
    }
    return k;
  }
  if (mean > kLargestExactPoissonMean) {
    const double draw = std::nearbyint(mean + std::sqrt(mean) * StandardNormal(stream));
    return draw > 0 ? static_cast<int64_t>(draw) : 0;
  }
  const double root = std::sqrt(mean);
  const double log_mean = std::log(mean);
  const double b = 0.931 + 2.53 * root;
  const double a = -0.059 + 0.02483 * b;
  const double inverse_alpha = 1.1239 + 1.1328 / (b - 3.4);
  const double v_r = 0.9277 - 3.6224 / (b - 2);
  for (;;) {
    const double u = UnitUniform(stream) - 0.5;
    const double v = UnitUniform(stream);
    const double us = 0.5 - std::fabs(u);
    const double k = std::floor((2 * a / us + b) * u + mean + 0.43);
    if (us >= 0.07 && v <= v_r) return static_cast<int64_t>(k);
    if (k < 0 || (us < 0.013 && v > us)) continue;
    if (std::log(v * inverse_alpha / (a / (us * us) + b)) <=
        -mean + k * log_mean - std::lgamma(k + 1)) {
      return static_cast<int64_t>(k);
    }
  }
}

// A negative-binomial draw of mean `mean` and dispersion k (variance mean + mean²/k), as a
// Poisson draw whose mean is mean/k times a gamma draw of shape k. Throws InputError for a mean
// below 0 or k not in (0, 1e300], and when the gamma-scaled mean passes kLargestPoissonMean.
template <typename Stream>
int64_t NegativeBinomialDraw(Stream& stream, double mean, double k) {
  if (!(mean >= 0 && std::isfinite(mean))) {
    throw InputError("a negative-binomial mean must be 0 or more (got " + std::to_string(mean) +
                     ")");
  }
  if (mean == 0) return 0;
  return PoissonDraw(stream, GammaDraw(stream, k) * (mean / k));
}

}  // namespace zelmora::plan
