#include "plan/exact_power.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plan/closed_form_size.h"
#include "plan/input_error.h"
#include "plan/normal_distribution.h"

namespace zelmora::plan {
namespace {

// The probability each truncated tail may leave out.
constexpr double kTail = 1e-13;

// Probabilities of first, first + 1, … of a discrete distribution, and a bound on what lies
// outside them.
struct Window {
  int64_t first = 0;
  std::vector<double> mass;
  double neglected = 0;
  int64_t Last() const { return first + static_cast<int64_t>(mass.size()) - 1; }
};

// Fills w.mass from the log-probability at `mode` by the ratio of neighbouring terms.
template <typename Ratio>
void FillFromMode(Window& w, int64_t last, int64_t mode, double log_at_mode, Ratio up_ratio) {
  w.mass.assign(static_cast<size_t>(last - w.first + 1), 0.0);
  const auto at = [&](int64_t k) -> double& { return w.mass[static_cast<size_t>(k - w.first)]; };
  at(mode) = std::exp(log_at_mode);
  for (int64_t k = mode; k < last; ++k) at(k + 1) = at(k) * up_ratio(k);
  for (int64_t k = mode; k > w.first; --k) at(k - 1) = at(k) / up_ratio(k - 1);
}

// ln of the Chernoff bound e^−μ (eμ/k)^k on P(X ≥ k) for k > μ and on P(X ≤ k) for k < μ.
double LogChernoff(double mean, double k) {
  return k == 0 ? -mean : -mean + k * (1 + std::log(mean / k));
}

// Poisson(mean) on the counts whose tails beyond are each below kTail by the Chernoff bound.
Window PoissonWindow(double mean) {
  Window w;
  if (mean == 0) {
    w.mass = {1.0};
    return w;
  }
  const double log_tail = std::log(kTail);
  // The bound falls as k moves away from the mean on either side: bisect for the cuts.
  int64_t below = static_cast<int64_t>(std::floor(mean)) + 1;
  int64_t beyond = below;  // the first count beyond the mean whose bound is at most kTail
  while (LogChernoff(mean, static_cast<double>(beyond)) > log_tail) beyond *= 2;
  while (beyond - below > 0) {
    const int64_t mid = below + (beyond - below) / 2;
    if (LogChernoff(mean, static_cast<double>(mid)) > log_tail) {
      below = mid + 1;
    } else {
      beyond = mid;
    }
  }
  const int64_t upper_cut = beyond;  // the first count left out above
  w.neglected += std::exp(LogChernoff(mean, static_cast<double>(upper_cut)));

  if (-mean <= log_tail) {
    int64_t low = 0;  // the bound at low is at most kTail
    int64_t high = static_cast<int64_t>(std::ceil(mean)) - 1;
    while (high > low) {
      const int64_t mid = low + (high - low + 1) / 2;
      if (LogChernoff(mean, static_cast<double>(mid)) <= log_tail) {
        low = mid;
      } else {
        high = mid - 1;
      }
    }
    w.first = low + 1;
    w.neglected += std::exp(LogChernoff(mean, static_cast<double>(low)));
  }
  const int64_t last = upper_cut - 1;
  const int64_t mode = std::clamp(static_cast<int64_t>(std::floor(mean)), w.first, last);
  const double m = static_cast<double>(mode);
  FillFromMode(w, last, mode, -mean + m * std::log(mean) - std::lgamma(m + 1),
               [mean](int64_t k) { return mean / static_cast<double>(k + 1); });
  return w;
}

// Binomial(trials, p) on the counts within Hoeffding's bound: each tail beyond is below kTail.
void FillBinomialWindow(Window& w, int64_t trials, double p) {
  w.neglected = 0;
  if (p == 0 || trials == 0) {
    w.first = 0;
    w.mass.assign(1, 1.0);
    return;
  }
  const double n = static_cast<double>(trials);
  const double reach = std::sqrt(n * std::log(1 / kTail) / 2);
  w.first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(n * p - reach)));
  const int64_t last = std::min<int64_t>(trials, static_cast<int64_t>(std::ceil(n * p + reach)));
  w.neglected = (w.first > 0 ? kTail : 0) + (last < trials ? kTail : 0);
  const int64_t mode = std::clamp(static_cast<int64_t>(std::floor((n + 1) * p)), w.first, last);
  const double k = static_cast<double>(mode);
  const double log_at_mode = std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1) +
                             k * std::log(p) + (n - k) * std::log1p(-p);
  const double odds = p / (1 - p);
  FillFromMode(w, last, mode, log_at_mode, [&](int64_t j) {
    return static_cast<double>(trials - j) / static_cast<double>(j + 1) * odds;
  });
}

// The conditional test's cuts at sum s, leaving Binomial(s, p0) in `counts`.
ConditionalCuts CutsOfWindow(Window& counts, int64_t s, double p0, double alpha) {
  FillBinomialWindow(counts, s, p0);
  ConditionalCuts cuts{counts.first - 1, counts.Last() + 1};
  for (double tail = 0; cuts.lower < counts.Last(); ++cuts.lower) {
    tail += counts.mass[static_cast<size_t>(cuts.lower + 1 - counts.first)];
    if (tail > alpha / 2) break;
  }
  for (double tail = 0; cuts.upper > counts.first; --cuts.upper) {
    tail += counts.mass[static_cast<size_t>(cuts.upper - 1 - counts.first)];
    if (tail > alpha / 2) break;
  }
  return cuts;
}

void Check(bool fine, const std::string& what) {
  if (!fine) throw InputError("exact power: " + what);
}

bool Finite(double x) {
  return std::isfinite(x);
}

// Expected catch of both arms together under the alternative and under the null, the larger.
double ExpectedCatches(const ArmsAndMeans& t) {
  const double nc = static_cast<double>(t.control_soaks);
  const double nt = static_cast<double>(t.treatment_soaks);
  return nc * t.control_mean +
         nt * std::max(t.treatment_mean, t.treatment_exposure * t.control_mean);
}

// The rejection rule of the score and Wald tests for totals yc, yt: -1 towards a lower treatment
// rate, +1 towards a higher one, 0 none.
class StatisticRule {
 public:
  StatisticRule(RateTest test, const ArmsAndMeans& t, double alpha)
      : test_(test),
        z_(NormalQuantile(1 - alpha / 2)),
        p0_(static_cast<double>(t.treatment_soaks) * t.treatment_exposure /
            (static_cast<double>(t.control_soaks) +
             static_cast<double>(t.treatment_soaks) * t.treatment_exposure)),
        log_exposure_ratio_(std::log(static_cast<double>(t.treatment_soaks) * t.treatment_exposure /
                                     static_cast<double>(t.control_soaks))) {}

  int Side(int64_t control, int64_t treatment) const {
    double yc = static_cast<double>(control);
    double yt = static_cast<double>(treatment);
    if (test_ == RateTest::kScore) {
      const double s = yc + yt;
      if (s == 0) return 0;
      const double d = yt - s * p0_;
      if (d * d < z_ * z_ * s * p0_ * (1 - p0_)) return 0;
      return d < 0 ? -1 : 1;
    }
    if (yc == 0 || yt == 0) {
      yc += 0.5;
      yt += 0.5;
    }
    const double log_ratio = std::log(yc) - std::log(yt) + log_exposure_ratio_;
    if (log_ratio * log_ratio < z_ * z_ * (1 / yc + 1 / yt)) return 0;
    return log_ratio > 0 ? -1 : 1;
  }

 private:
  RateTest test_;
  double z_;
  double p0_;
  double log_exposure_ratio_;
};

// Sums over both totals: P(rejects towards lower treatment rate) and P(rejects either way) for
// the totals' distributions given.
struct Rejections {
  double lower = 0;
  double either = 0;
};

Rejections SumOverTotals(const StatisticRule& rule, const Window& control,
                         const Window& treatment) {
  Rejections r;
  for (size_t i = 0; i < control.mass.size(); ++i) {
    const int64_t yc = control.first + static_cast<int64_t>(i);
    double lower = 0;
    double upper = 0;
    for (size_t j = 0; j < treatment.mass.size(); ++j) {
      const int side = rule.Side(yc, treatment.first + static_cast<int64_t>(j));
      if (side < 0) lower += treatment.mass[j];
      if (side > 0) upper += treatment.mass[j];
    }
    r.lower += control.mass[i] * lower;
    r.either += control.mass[i] * (lower + upper);
  }
  return r;
}

PowerAndSize StatisticPower(RateTest test, const ArmsAndMeans& t, double alpha) {
  const StatisticRule rule(test, t, alpha);
  const double nc = static_cast<double>(t.control_soaks);
  const double nt = static_cast<double>(t.treatment_soaks);
  const Window control = PoissonWindow(nc * t.control_mean);
  const Window treatment = PoissonWindow(nt * t.treatment_mean);
  const Window null_treatment = PoissonWindow(nt * t.treatment_exposure * t.control_mean);
  PowerAndSize out;
  out.power = SumOverTotals(rule, control, treatment).lower;
  out.size = SumOverTotals(rule, control, null_treatment).either;
  out.neglected = control.neglected + std::max(treatment.neglected, null_treatment.neglected);
  return out;
}

// The conditional exact test: given the sum s, reject towards a lower treatment rate when
// P0(X ≤ yt) ≤ α/2, towards a higher one when P0(X ≥ yt) ≤ α/2, X ~ Binomial(s, p0).
PowerAndSize ConditionalPower(const ArmsAndMeans& t, double alpha) {
  const double nc = static_cast<double>(t.control_soaks);
  const double nt = static_cast<double>(t.treatment_soaks);
  const double p0 = nt * t.treatment_exposure / (nc + nt * t.treatment_exposure);
  const double alternative_total = nc * t.control_mean + nt * t.treatment_mean;
  const double p1 = nt * t.treatment_mean / alternative_total;
  const Window sums = PoissonWindow(alternative_total);
  const Window null_sums =
      PoissonWindow(nc * t.control_mean + nt * t.treatment_exposure * t.control_mean);

  PowerAndSize out;
  out.neglected = std::max(sums.neglected, null_sums.neglected) + 2 * kTail;
  Window null_counts;
  Window counts;
  const auto for_sums = [&](const Window& s_window, auto&& add) {
    for (size_t i = 0; i < s_window.mass.size(); ++i) {
      const int64_t s = s_window.first + static_cast<int64_t>(i);
      const ConditionalCuts cuts = CutsOfWindow(null_counts, s, p0, alpha);
      add(s_window.mass[i], s, cuts.lower, cuts.upper);
    }
  };
  const auto mass_through = [](const Window& w, int64_t cut) {
    double sum = 0;
    for (int64_t k = w.first; k <= std::min(cut, w.Last()); ++k) {
      sum += w.mass[static_cast<size_t>(k - w.first)];
    }
    return sum;
  };
  for_sums(sums, [&](double weight, int64_t s, int64_t low_cut, int64_t) {
    FillBinomialWindow(counts, s, p1);
    out.power += weight * mass_through(counts, low_cut);
  });
  for_sums(null_sums, [&](double weight, int64_t, int64_t low_cut, int64_t high_cut) {
    out.size +=
        weight * (mass_through(null_counts, low_cut) + 1 - mass_through(null_counts, high_cut - 1));
  });
  return out;
}

void CheckComparison(const RateComparison& c) {
  Check(c.control_mean > 0 && Finite(c.control_mean), "the control mean must be more than 0");
  Check(c.reduction > 0 && c.reduction < 1, "the reduction must be between 0 and 1");
  Check(c.treatment_exposure > 0 && Finite(c.treatment_exposure),
        "the treatment soak length ratio must be more than 0");
  Check(c.allocation > 0 && Finite(c.allocation), "the allocation must be more than 0");
  Check(c.alpha > 0 && c.alpha < 1, "alpha must be between 0 and 1");
  Check(c.power > 0 && c.power < 1, "the power must be between 0 and 1");
}

ArmsAndMeans AtSize(const RateComparison& c, int64_t control_soaks) {
  return {c.control_mean, c.TreatmentMean(), c.treatment_exposure, control_soaks,
          c.TreatmentSoaks(control_soaks)};
}

}  // namespace

ConditionalCuts ConditionalTestCuts(int64_t sum, double p0, double alpha) {
  Window counts;
  return CutsOfWindow(counts, sum, p0, alpha);
}

PowerAndSize ExactPower(RateTest test, const ArmsAndMeans& trial, double alpha) {
  Check(trial.control_mean > 0 && Finite(trial.control_mean),
        "the control mean must be more than 0");
  Check(trial.treatment_mean >= 0 && Finite(trial.treatment_mean),
        "the treatment mean must be 0 or more");
  Check(trial.treatment_exposure > 0 && Finite(trial.treatment_exposure),
        "the treatment soak length ratio must be more than 0");
  Check(trial.control_soaks >= 1 && trial.treatment_soaks >= 1, "each arm needs 1 soak or more");
  Check(alpha > 0 && alpha < 1, "alpha must be between 0 and 1");
  Check(ExpectedCatches(trial) <= kMostExactCatches,
        "more than a million expected catches; use a closed form");
  return test == RateTest::kConditionalExact ? ConditionalPower(trial, alpha)
                                             : StatisticPower(test, trial, alpha);
}

std::optional<ExactTrialSize> SmallestExactSize(RateTest test, const RateComparison& comparison) {
  CheckComparison(comparison);
  const auto reachable = [&](int64_t n) {
    return n < (int64_t{1} << 53) / 4 &&
           ExpectedCatches(AtSize(comparison, n)) <= kMostExactCatches;
  };
  const auto power = [&](int64_t n) {
    return ExactPower(test, AtSize(comparison, n), comparison.alpha);
  };
  const auto reaches = [&](int64_t n) { return power(n).power >= comparison.power; };

  const double start = ClosedFormControlSoaks(ClosedForm::kMethod2, comparison, std::nullopt);
  int64_t high = Finite(start) && start < 1e15
                     ? std::max<int64_t>(1, static_cast<int64_t>(std::ceil(start)))
                     : 1;
  if (!reachable(high)) return std::nullopt;
  int64_t low = 0;  // 0 stands for a size that falls short
  if (reaches(high)) {
    for (low = high / 2; low >= 1 && reaches(low); low /= 2) high = low;
  } else {
    do {
      low = high;
      high *= 2;
      if (!reachable(high)) return std::nullopt;
    } while (!reaches(high));
  }
  while (high - low > 1) {
    const int64_t mid = low + (high - low) / 2;
    (reaches(mid) ? high : low) = mid;
  }
  int64_t smallest = high;
  for (int64_t n = high - 1; n >= std::max<int64_t>(1, high - 32); --n) {
    if (reaches(n)) smallest = n;
  }
  return ExactTrialSize{smallest, comparison.TreatmentSoaks(smallest), power(smallest)};
}

std::optional<double> SmallestDetectableReduction(RateTest test, const RateComparison& comparison,
                                                  int64_t control_soaks) {
  RateComparison c = comparison;
  c.reduction = 0.5;
  CheckComparison(c);
  const auto reaches = [&](double reduction) {
    c.reduction = reduction;
    return ExactPower(test, AtSize(c, control_soaks), c.alpha).power >= c.power;
  };
  if (!reaches(1)) return std::nullopt;
  double low = 0;
  double high = 1;
  while (high - low > 1e-4) {
    const double mid = (low + high) / 2;
    (reaches(mid) ? high : low) = mid;
  }
  return high;
}

}  // namespace zelmora::plan
