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

void RequireSome(const std::vector<double>& values, const std::string& what) {
  if (values.empty()) throw InputError("at least one " + what + " is needed");
}

// Refuses `option` given together with `other`.
void Exclude(bool given, const char* option, bool other_given, const char* other) {
  if (given && other_given) {
    throw InputError(std::string(option) + " and " + other + " exclude each other");
  }
}

// Refuses `option` given without `needed`.
void Need(bool given, const char* option, bool needed_given, const char* needed) {
  if (given && !needed_given) throw InputError(std::string(option) + " needs " + needed);
}

// Refuses `option`, which only a plan on a study's results can use.
void NeedStudy(bool given, const char* option) {
  if (given) throw InputError(std::string(option) + " needs a study's results");
}

}  // namespace

bool SimulatesCatches(const PlanSettings& s) {
  return !s.dispersion.empty() || VesselCv(s) > 0 || s.soaks_per_vessel > 1 ||
         s.design == VesselDesign::kBetween;
}

double VesselCv(const PlanSettings& s) {
  if (s.vessel_cv) return *s.vessel_cv;
  if (s.vessel_k) return 1 / std::sqrt(*s.vessel_k);
  return 0;
}

void ValidatePlanSettings(const PlanSettings& s, bool has_study) {
  if (has_study) {
    if (s.density.empty()) throw InputError("at least one density is needed");
    if (s.control_rate) {
      throw InputError("--control-rate is for a plan without a study's results");
    }
  } else {
    NeedStudy(!s.density.empty(), "--density");
    NeedStudy(s.catch_probability.has_value(), "--catch-probability");
    NeedStudy(s.observed_combination.has_value(), "--observed-combination");
    NeedStudy(s.treatment_combination.has_value(), "--treatment-combination");
    NeedStudy(!s.combination.empty(), "--combination");
    if (!s.control_rate && !s.observed_catches && !s.observed_rate) {
      throw InputError(
          "a plan without a study's results needs --control-rate, or --observed-catches with "
          "--observed-soaks");
    }
  }
  for (double d : s.density) {
    Require(d > 0 && std::isfinite(d), "density must be more than 0 animals per km²", d);
  }
  RequireSome(s.reduction, "reduction");
  for (double r : s.reduction) RequireOpenUnit(r, "reduction");
  RequireSome(s.alpha, "alpha");
  for (double a : s.alpha) RequireOpenUnit(a, "alpha");
  RequireSome(s.power, "power");
  for (double p : s.power) RequireOpenUnit(p, "power");
  for (double k : s.dispersion) {
    RequirePositive(k, "dispersion k");
    Require(k <= kMostDispersion,
            "dispersion k must be at most " + ShortestText(kMostDispersion) +
                "; beyond it the catches are Poisson: leave --dispersion out",
            k);
  }
  if (s.catch_probability) {
    Require(*s.catch_probability > 0 && *s.catch_probability <= 1,
            "catch probability must be more than 0 and at most 1", *s.catch_probability);
  }
  const bool counts = s.observed_catches || s.observed_soaks;
  Exclude(s.catch_probability.has_value(), "--catch-probability", s.observed_rate.has_value(),
          "--observed-rate");
  Exclude(s.catch_probability.has_value(), "--catch-probability", counts, "--observed-catches");
  Exclude(s.observed_rate.has_value(), "--observed-rate", counts, "--observed-catches");
  Exclude(s.control_rate.has_value(), "--control-rate", s.observed_rate.has_value(),
          "--observed-rate");
  Exclude(s.control_rate.has_value(), "--control-rate", counts, "--observed-catches");
  Need(s.observed_catches.has_value(), "--observed-catches", s.observed_soaks.has_value(),
       "--observed-soaks");
  Need(s.observed_soaks.has_value(), "--observed-soaks", s.observed_catches.has_value(),
       "--observed-catches");
  Need(s.observed_dispersion.has_value(), "--observed-dispersion", counts, "--observed-catches");
  const bool observed = counts || s.observed_rate;
  if (has_study) {
    Need(s.observed_rate.has_value(), "--observed-rate", s.observed_density.has_value(),
         "--observed-density");
    Need(counts, "--observed-catches", s.observed_density.has_value(), "--observed-density");
  }
  Need(s.observed_density.has_value(), "--observed-density", observed,
       "--observed-rate or --observed-catches");
  Need(s.observed_combination.has_value(), "--observed-combination", observed,
       "--observed-rate or --observed-catches");
  Exclude(s.vessel_cv.has_value(), "--vessel-cv", s.vessel_k.has_value(), "--vessel-k");
  Exclude(s.treatment_combination.has_value(), "--treatment-combination",
          s.treatment_soak_factor != 1, "--treatment-soak-factor");
  if (s.observed_rate) RequirePositive(*s.observed_rate, "observed rate");
  if (s.observed_catches && *s.observed_catches < 0) {
    throw InputError("observed catches must be 0 or more (got " +
                     std::to_string(*s.observed_catches) + ")");
  }
  if (s.observed_soaks && *s.observed_soaks < 1) {
    throw InputError("observed soaks must be 1 or more (got " + std::to_string(*s.observed_soaks) +
                     ")");
  }
  if (s.observed_dispersion) RequirePositive(*s.observed_dispersion, "observed dispersion k");
  if (s.observed_density) RequirePositive(*s.observed_density, "observed density");
  if (s.control_rate) RequirePositive(*s.control_rate, "control rate");
  RequirePositive(s.allocation, "allocation");
  Require(s.allocation <= kMostRatio, "allocation must be at most 1e+06", s.allocation);
  RequirePositive(s.treatment_soak_factor, "treatment soak factor");
  Require(s.treatment_soak_factor <= kMostRatio, "treatment soak factor must be at most 1e+06",
          s.treatment_soak_factor);
  if (s.soaks && *s.soaks < 1) {
    throw InputError("soaks must be 1 or more (got " + std::to_string(*s.soaks) + ")");
  }
  if (s.vessel_cv) {
    Require(*s.vessel_cv >= 0 && std::isfinite(*s.vessel_cv), "vessel cv must be 0 or more",
            *s.vessel_cv);
  }
  if (s.vessel_k) RequirePositive(*s.vessel_k, "vessel k");
  if (s.soaks_per_vessel < 1) {
    throw InputError("soaks per vessel must be 1 or more (got " +
                     std::to_string(s.soaks_per_vessel) + ")");
  }
  if (SimulatesCatches(s) && s.allocation != 1) {
    throw InputError(
        "--allocation must be 1 for negative-binomial or clustered catches (they are sized by "
        "simulation of equal arms)");
  }
  if (s.simulations < 0) throw InputError("simulations must be 0 or more");
  if (SimulatesCatches(s) && s.simulations == 0) {
    throw InputError(
        "simulations must be 1 or more for negative-binomial or clustered catches (they are "
        "sized by simulation)");
  }
}

}  // namespace zelmora::plan
