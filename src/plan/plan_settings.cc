#include "plan/plan_settings.h"

#include <cmath>
#include <string>

#include "plan/input_error.h"
#include "plan/number_format.h"

namespace zelmora::plan {
namespace {

void Require(bool holds, const std::string& rule, double got) {
  if (!holds) throw InputError(rule + " (got " + ShortestText(got) + ")");
}

// A negative-binomial k beyond which its catches cannot be told from Poisson ones, and the
// largest ratio of the arms' soak counts or lengths: bounds that keep every simulated mean
// finite.
constexpr double kMostDispersion = 1e9;
constexpr double kMostRatio = 1e6;

void RequirePositive(double x, const std::string& what) {
  Require(x > 0 && std::isfinite(x), what + " must be more than 0", x);
}

void RequireOpenUnit(double x, const std::string& what) {
  Require(x > 0 && x < 1, what + " must lie between 0 and 1, both excluded", x);
}

}  // namespace

void ValidatePlanSettings(const PlanSettings& s) {
  if (s.density.empty()) throw InputError("at least one density is needed");
  for (double d : s.density) {
    Require(d > 0 && std::isfinite(d), "density must be more than 0 animals per km²", d);
  }
  if (s.reduction.empty()) throw InputError("at least one reduction is needed");
  for (double r : s.reduction) RequireOpenUnit(r, "reduction");
  RequireOpenUnit(s.alpha, "alpha");
  RequireOpenUnit(s.power, "power");
  if (s.dispersion) {
    RequirePositive(*s.dispersion, "dispersion k");
    Require(*s.dispersion <= kMostDispersion,
            "dispersion k must be at most " + ShortestText(kMostDispersion) +
                "; beyond it the catches are Poisson: leave --dispersion out",
            *s.dispersion);
  }
  if (s.catch_probability) {
    Require(*s.catch_probability > 0 && *s.catch_probability <= 1,
            "catch probability must be more than 0 and at most 1", *s.catch_probability);
  }
  if (s.catch_probability && s.observed_rate) {
    throw InputError("--catch-probability and --observed-rate exclude each other");
  }
  if (s.observed_rate.has_value() != s.observed_density.has_value()) {
    throw InputError(s.observed_rate ? "--observed-rate needs --observed-density"
                                     : "--observed-density needs --observed-rate");
  }
  if (s.observed_combination && !s.observed_rate) {
    throw InputError("--observed-combination needs --observed-rate");
  }
  if (s.observed_rate) RequirePositive(*s.observed_rate, "observed rate");
  if (s.observed_density) RequirePositive(*s.observed_density, "observed density");
  RequirePositive(s.allocation, "allocation");
  Require(s.allocation <= kMostRatio, "allocation must be at most 1e+06", s.allocation);
  RequirePositive(s.treatment_soak_factor, "treatment soak factor");
  Require(s.treatment_soak_factor <= kMostRatio, "treatment soak factor must be at most 1e+06",
          s.treatment_soak_factor);
  if (s.simulations < 0) throw InputError("simulations must be 0 or more");
}

}  // namespace zelmora::plan
