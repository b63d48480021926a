#include "plan/plan_settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "plan/number_format.h"
#include "plan/settings_problem.h"

namespace zelmora::plan {
namespace {

// A negative-binomial k beyond which its catches cannot be told from Poisson ones, the largest
// ratio of the arms' soak counts or lengths, and the largest coefficient of variation of a
// vessel's effects: bounds that keep every simulated mean finite.
constexpr double kMostDispersion = 1e9;
constexpr double kMostRatio = 1e6;
constexpr double kMostCv = 100;

[[noreturn]] void Refuse(const char* field, const std::string& text) {
  throw SettingsProblem(field, text);
}

std::string Got(double x) {
  return " (got " + ShortestText(x) + ")";
}

std::string Got(int64_t n) {
  return " (got " + std::to_string(n) + ")";
}

// "{field} must …": refused unless holds.
void Require(bool holds, const char* field, const std::string& rule, double got) {
  if (!holds) Refuse(field, "{" + std::string(field) + "} " + rule + Got(got));
}

void RequirePositive(double x, const char* field) {
  Require(x > 0 && std::isfinite(x), field, "must be more than 0", x);
}

void RequireOpenUnit(double x, const char* field) {
  Require(x > 0 && x < 1, field, "must lie between 0 and 1, both excluded", x);
}

void RequireCount(int64_t n, const char* field, int64_t least, int64_t most) {
  if (n < least || n > most) {
    Refuse(field, "{" + std::string(field) + "} must be " + std::to_string(least) +
                      " or more and at most " + std::to_string(most) + Got(n));
  }
}

template <class Values>
void RequireList(const Values& values, const char* field) {
  if (values.size() > kMostListValues) {
    Refuse(field, "{" + std::string(field) + "} takes at most " + std::to_string(kMostListValues) +
                      " values" + Got(static_cast<int64_t>(values.size())));
  }
}

void RequireSome(const std::vector<double>& values, const char* field) {
  if (values.empty()) Refuse(field, "{" + std::string(field) + "} needs at least one value");
  RequireList(values, field);
}

// Refuses `field` given together with `other`.
void Exclude(bool given, const char* field, bool other_given, const char* other) {
  if (given && other_given) {
    Refuse(field, "{" + std::string(field) + "} and {" + other + "} exclude each other");
  }
}

// Refuses `field` given without `needed` (a text naming settings as {key}).
void Need(bool given, const char* field, bool needed_given, const std::string& needed) {
  if (given && !needed_given) Refuse(field, "{" + std::string(field) + "} needs " + needed);
}

// Refuses `field`, which only a plan on a study's results can use.
void NeedStudy(bool given, const char* field) {
  if (given) Refuse(field, "{" + std::string(field) + "} needs a study's results");
}

void CheckRange(const std::optional<ValueRange>& range, const char* field, double least,
                double below) {
  if (!range) return;
  if (!(range->low >= least && range->high < below && range->low < range->high)) {
    Refuse(field, "{" + std::string(field) + "} must be a low and a high end from " +
                      ShortestText(least) + " to below " + ShortestText(below) +
                      ", the low one the smaller (got " + ShortestText(range->low) + " and " +
                      ShortestText(range->high) + ")");
  }
}

void CheckSurvey(const std::optional<DensitySurvey>& survey, const char* field) {
  if (!survey) return;
  if (survey->animals < 1 || survey->animals > kMostSurveyAnimals ||
      !(survey->area_km2 > 0 && std::isfinite(survey->area_km2))) {
    Refuse(field, "{" + std::string(field) + "} must be the animals counted, 1 to " +
                      std::to_string(kMostSurveyAnimals) +
                      ", and the area surveyed in km², more than 0 (got " +
                      std::to_string(survey->animals) + " and " + ShortestText(survey->area_km2) +
                      ")");
  }
}

void CheckDensities(const PlanSettings& s, bool has_study) {
  const bool interval = s.density_interval.has_value();
  const bool survey = s.density_survey.has_value();
  if (!has_study) {
    NeedStudy(!s.density.empty(), "density");
    NeedStudy(interval, "density_interval");
    NeedStudy(survey, "density_survey");
    NeedStudy(s.observed_density_interval.has_value(), "observed_density_interval");
    NeedStudy(s.observed_density_survey.has_value(), "observed_density_survey");
    return;
  }
  Exclude(interval, "density_interval", !s.density.empty(), "density");
  Exclude(survey, "density_survey", !s.density.empty(), "density");
  Exclude(interval, "density_interval", survey, "density_survey");
  if (!interval && !survey) RequireSome(s.density, "density");
  for (double d : s.density) {
    Require(d > 0 && std::isfinite(d), "density", "must be more than 0 animals per km²", d);
  }
  CheckRange(s.density_interval, "density_interval", 0, INFINITY);
  if (interval) RequirePositive(s.density_interval->low, "density_interval");
  CheckSurvey(s.density_survey, "density_survey");
  Exclude(s.observed_density_interval.has_value(), "observed_density_interval",
          s.observed_density.has_value(), "observed_density");
  Exclude(s.observed_density_survey.has_value(), "observed_density_survey",
          s.observed_density.has_value(), "observed_density");
  Exclude(s.observed_density_interval.has_value(), "observed_density_interval",
          s.observed_density_survey.has_value(), "observed_density_survey");
  CheckRange(s.observed_density_interval, "observed_density_interval", 0, INFINITY);
  if (s.observed_density_interval) {
    RequirePositive(s.observed_density_interval->low, "observed_density_interval");
  }
  CheckSurvey(s.observed_density_survey, "observed_density_survey");
}

void CheckReductions(const PlanSettings& s) {
  if (s.reduction_from_study) {
    const std::pair<bool, const char*> typed[] = {
        {!s.reduction.empty(), "reduction"},
        {s.reduction_sd.has_value(), "reduction_sd"},
        {s.reduction_range.has_value(), "reduction_range"}};
    for (const auto& [given, field] : typed) {
      if (given) {
        Refuse(field, "{" + std::string(field) +
                          "} and {reduction_source} study exclude each other: the study's rows "
                          "give the reduction and its uncertainty");
      }
    }
    return;
  }
  RequireSome(s.reduction, "reduction");
  for (double r : s.reduction) RequireOpenUnit(r, "reduction");
  if (s.reduction_sd) {
    Require(s.reduction_sd > 0 && std::isfinite(*s.reduction_sd) && *s.reduction_sd <= 10,
            "reduction_sd", "must be more than 0 and at most 10", *s.reduction_sd);
  }
  Exclude(s.reduction_sd.has_value(), "reduction_sd", s.reduction_range.has_value(),
          "reduction_range");
  CheckRange(s.reduction_range, "reduction_range", -1, 1);
  if (s.reduction_range) {
    for (double r : s.reduction) {
      if (r < s.reduction_range->low || r > s.reduction_range->high) {
        Refuse("reduction", "{reduction} " + ShortestText(r) + " lies outside {reduction_range} (" +
                                ShortestText(s.reduction_range->low) + " to " +
                                ShortestText(s.reduction_range->high) +
                                "): give the reductions to size for inside it");
      }
    }
  }
}

void CheckObservation(const PlanSettings& s, bool has_study) {
  const bool counts = s.observed_catches || s.observed_soaks;
  const bool density = ObservedDensity(s).has_value();
  Exclude(s.catch_probability.has_value(), "catch_probability", s.observed_rate.has_value(),
          "observed_rate");
  Exclude(s.catch_probability.has_value(), "catch_probability", counts, "observed_catches");
  Exclude(s.observed_rate.has_value(), "observed_rate", counts, "observed_catches");
  Exclude(s.control_rate.has_value(), "control_rate", s.observed_rate.has_value(), "observed_rate");
  Exclude(s.control_rate.has_value(), "control_rate", counts, "observed_catches");
  Need(s.observed_catches.has_value(), "observed_catches", s.observed_soaks.has_value(),
       "{observed_soaks}");
  Need(s.observed_soaks.has_value(), "observed_soaks", s.observed_catches.has_value(),
       "{observed_catches}");
  Need(s.observed_dispersion.has_value(), "observed_dispersion", counts, "{observed_catches}");
  const bool observed = counts || s.observed_rate;
  if (has_study) {
    Need(s.observed_rate.has_value(), "observed_rate", density, "{observed_density}");
    Need(counts, "observed_catches", density, "{observed_density}");
  }
  const std::string needed = "{observed_rate} or {observed_catches}";
  Need(s.observed_density.has_value(), "observed_density", observed, needed);
  Need(s.observed_density_interval.has_value(), "observed_density_interval", observed, needed);
  Need(s.observed_density_survey.has_value(), "observed_density_survey", observed, needed);
  Need(s.observed_combination.has_value(), "observed_combination", observed, needed);
  if (s.observed_rate) RequirePositive(*s.observed_rate, "observed_rate");
  if (s.observed_catches)
    RequireCount(*s.observed_catches, "observed_catches", 0, kMostObservedCount);
  if (s.observed_soaks) RequireCount(*s.observed_soaks, "observed_soaks", 1, kMostObservedCount);
  if (s.observed_dispersion) RequirePositive(*s.observed_dispersion, "observed_dispersion");
  if (s.observed_density) RequirePositive(*s.observed_density, "observed_density");
  if (s.control_rate) RequirePositive(*s.control_rate, "control_rate");
}

void CheckDesign(const PlanSettings& s) {
  RequirePositive(s.allocation, "allocation");
  Require(s.allocation <= kMostRatio, "allocation", "must be at most 1e+06", s.allocation);
  RequirePositive(s.treatment_soak_factor, "treatment_soak_factor");
  Require(s.treatment_soak_factor <= kMostRatio, "treatment_soak_factor", "must be at most 1e+06",
          s.treatment_soak_factor);
  Exclude(s.treatment_combination.has_value(), "treatment_combination",
          s.treatment_soak_factor != 1, "treatment_soak_factor");
  if (s.soaks) RequireCount(*s.soaks, "soaks", 1, kMostSoaks);
  Exclude(s.vessel_cv.has_value(), "vessel_cv", s.vessel_k.has_value(), "vessel_k");
  if (s.vessel_cv) {
    Require(*s.vessel_cv >= 0 && *s.vessel_cv <= kMostCv, "vessel_cv",
            "must be 0 or more and at most 100", *s.vessel_cv);
  }
  if (s.vessel_k) {
    Require(*s.vessel_k >= 1 / (kMostCv * kMostCv) && std::isfinite(*s.vessel_k), "vessel_k",
            "must be at least 0.0001 (a CV of at most 100)", *s.vessel_k);
  }
  if (s.vessel_treatment_cv) {
    Require(*s.vessel_treatment_cv >= 0 && *s.vessel_treatment_cv <= kMostCv, "vessel_treatment_cv",
            "must be 0 or more and at most 100", *s.vessel_treatment_cv);
  }
  RequireCount(s.soaks_per_vessel, "soaks_per_vessel", 1, kMostSoaksPerVessel);
  RequireCount(s.simulations, "simulations", 0, kMostSimulations);
  if (s.test == RateTest::kSignFlip) {
    if (s.design == VesselDesign::kBetween) {
      Refuse("test",
             "{test} sign-flip compares the arms within vessels; whole vessels per arm ({design} "
             "between) are analysed by quasi-poisson");
    }
    if (!ArmsExchangeable(s)) {
      Refuse("test",
             "{test} sign-flip needs both arms alike in each vessel: one treatment soak per "
             "control soak ({allocation} 1) of the same length (no {treatment_soak_factor} or "
             "{treatment_combination})");
    }
  }
  if (s.test == RateTest::kNegativeBinomialConditional) {
    Need(true, "test", !s.dispersion.empty(),
         "{dispersion}: nb-conditional is the conditional test of negative-binomial catches");
    if (s.design == VesselDesign::kBetween) {
      Refuse("test",
             "{test} nb-conditional compares the arms within vessels; whole vessels per arm "
             "({design} between) are analysed by quasi-poisson");
    }
  }
  if (s.combination.size() > static_cast<size_t>(kMostPlanRows)) {
    Refuse("combination", "{combination} takes at most " + std::to_string(kMostPlanRows) +
                              " values" + Got(static_cast<int64_t>(s.combination.size())));
  }
}

}  // namespace

bool ArmsExchangeable(const PlanSettings& s) {
  return s.allocation == 1 && s.treatment_soak_factor == 1 && !s.treatment_combination;
}

RateTest PlannedTest(const PlanSettings& s) {
  if (s.test) return *s.test;
  if (s.design == VesselDesign::kBetween) return RateTest::kQuasiPoisson;
  if (s.vessel_treatment_cv.value_or(0) > 0) {
    return ArmsExchangeable(s) ? RateTest::kSignFlip : RateTest::kQuasiPoisson;
  }
  if (!s.dispersion.empty()) return RateTest::kNegativeBinomialConditional;
  return RateTest::kConditionalExact;
}

bool Clustered(const PlanSettings& s) {
  return VesselCv(s) > 0 || s.soaks_per_vessel > 1 || s.design == VesselDesign::kBetween ||
         s.vessel_treatment_cv.value_or(0) > 0;
}

bool SimulatesCatches(const PlanSettings& s) {
  return Clustered(s) || !DependsOnTotalsOnly(PlannedTest(s));
}

double VesselCv(const PlanSettings& s) {
  if (s.vessel_cv) return *s.vessel_cv;
  if (s.vessel_k) return 1 / std::sqrt(*s.vessel_k);
  return 0;
}

std::optional<double> DensityGiven(const PlanSettings& s) {
  if (s.density_interval) return std::sqrt(s.density_interval->low * s.density_interval->high);
  if (s.density_survey) {
    return static_cast<double>(s.density_survey->animals) / s.density_survey->area_km2;
  }
  return std::nullopt;
}

std::optional<double> ObservedDensity(const PlanSettings& s) {
  if (s.observed_density) return s.observed_density;
  if (s.observed_density_interval) {
    return std::sqrt(s.observed_density_interval->low * s.observed_density_interval->high);
  }
  if (s.observed_density_survey) {
    return static_cast<double>(s.observed_density_survey->animals) /
           s.observed_density_survey->area_km2;
  }
  return std::nullopt;
}

void ValidatePlanSettings(const PlanSettings& s, bool has_study) {
  if (has_study) {
    if (s.control_rate) {
      Refuse("control_rate", "{control_rate} is for a plan without a study's results");
    }
  } else {
    NeedStudy(s.catch_probability.has_value(), "catch_probability");
    NeedStudy(s.observed_combination.has_value(), "observed_combination");
    NeedStudy(s.treatment_combination.has_value(), "treatment_combination");
    NeedStudy(!s.combination.empty(), "combination");
    NeedStudy(s.reduction_from_study, "reduction_source");
    if (!s.control_rate && !s.observed_catches && !s.observed_rate) {
      Refuse("control_rate",
             "a plan without a study's results needs {control_rate}, or {observed_catches} with "
             "{observed_soaks}");
    }
  }
  CheckDensities(s, has_study);
  CheckReductions(s);
  RequireSome(s.alpha, "alpha");
  for (double a : s.alpha) RequireOpenUnit(a, "alpha");
  RequireSome(s.power, "power");
  for (double p : s.power) RequireOpenUnit(p, "power");
  RequireList(s.dispersion, "dispersion");
  for (double k : s.dispersion) {
    RequirePositive(k, "dispersion");
    Require(k <= kMostDispersion, "dispersion",
            "must be at most " + ShortestText(kMostDispersion) +
                "; beyond it the catches are Poisson: leave {dispersion} out",
            k);
  }
  RequireOpenUnit(s.assurance, "assurance");
  if (s.catch_probability) {
    Require(*s.catch_probability > 0 && *s.catch_probability <= 1, "catch_probability",
            "must be more than 0 and at most 1", *s.catch_probability);
  }
  CheckObservation(s, has_study);
  CheckDesign(s);
}

}  // namespace zelmora::plan
