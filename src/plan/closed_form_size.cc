#include "plan/closed_form_size.h"

#include <cmath>

#include "plan/normal_distribution.h"

namespace zelmora::plan {
namespace {

struct Variances {
  double null;
  double alternative;
};

Variances LogRatioVariances(ClosedForm method, const RateComparison& c,
                            std::optional<double> dispersion) {
  const double r = c.allocation;
  const double f = c.treatment_exposure;
  const double extra = dispersion ? (1 + 1 / r) / *dispersion : 0;
  const double control = c.control_mean;
  const double treatment = c.TreatmentMean();
  const double alternative = 1 / control + 1 / (r * treatment) + extra;
  const auto null_at = [&](double rate) { return 1 / rate + 1 / (r * f * rate) + extra; };
  switch (method) {
    case ClosedForm::kMethod1:
      return {null_at(control), alternative};
    case ClosedForm::kMethod2:
      return {alternative, alternative};
    case ClosedForm::kMethod3:
      break;
  }
  return {null_at((control + r * treatment) / (1 + r * f)), alternative};
}

}  // namespace

double ClosedFormControlSoaks(ClosedForm method, const RateComparison& comparison,
                              std::optional<double> dispersion) {
  const Variances v = LogRatioVariances(method, comparison, dispersion);
  const double effect = std::log1p(-comparison.reduction);
  const double z = NormalQuantile(1 - comparison.alpha / 2) * std::sqrt(v.null) +
                   NormalQuantile(comparison.power) * std::sqrt(v.alternative);
  return z * z / (effect * effect);
}

double ClosedFormPower(ClosedForm method, const RateComparison& comparison,
                       std::optional<double> dispersion, double control_soaks) {
  const Variances v = LogRatioVariances(method, comparison, dispersion);
  const double effect = std::fabs(std::log1p(-comparison.reduction));
  return NormalCdf((std::sqrt(control_soaks) * effect -
                    NormalQuantile(1 - comparison.alpha / 2) * std::sqrt(v.null)) /
                   std::sqrt(v.alternative));
}

}  // namespace zelmora::plan
