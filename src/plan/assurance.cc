#include "plan/assurance.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <string>

#include "plan/closed_form_size.h"
#include "plan/incomplete_gamma_beta.h"
#include "plan/input_error.h"
#include "plan/normal_distribution.h"
#include "support/random.h"

namespace zelmora::plan {
namespace {

void Check(bool fine, const std::string& what) {
  if (!fine) throw InputError("assurance: " + what);
}

ArmsAndMeans ArmsAt(const RateComparison& c, std::optional<double> dispersion, int64_t n,
                    const Scenario& s) {
  return {s.control_mean,       s.control_mean * (1 - s.reduction) * c.treatment_exposure,
          c.treatment_exposure, n,
          c.TreatmentSoaks(n),  dispersion};
}

// The share of a group of equal-weight scenarios, in rising order of the control mean, whose
// power reaches the target: the power taken as linear in the group's running weight between
// the nodes' midpoints, flat beyond the first and the last; the nodes' plain share where the
// power does not rise with the mean.
double ShareReaching(const std::vector<double>& powers, double target) {
  const auto n = static_cast<double>(powers.size());
  const bool rising = std::is_sorted(powers.begin(), powers.end());
  if (!rising) {
    return static_cast<double>(
               std::count_if(powers.begin(), powers.end(), [&](double p) { return p >= target; })) /
           n;
  }
  if (powers.front() >= target) return 1;
  if (powers.back() < target) return 0;
  const auto above =
      static_cast<size_t>(std::lower_bound(powers.begin(), powers.end(), target) - powers.begin());
  const double low = powers[above - 1];
  const double high = powers[above];
  // The running weight at the crossing, between the midpoints of nodes above − 1 and above.
  const double crossing = (static_cast<double>(above) - 0.5 + (target - low) / (high - low)) / n;
  return 1 - crossing;
}

}  // namespace

Quantile PoissonRateQuantile(int64_t count, double exposure) {
  const double shape = static_cast<double>(count) + 0.5;
  return [shape, exposure](double p) { return GammaQuantile(p, shape) / exposure; };
}

Quantile NegativeBinomialRateQuantile(int64_t count, int64_t soaks, double dispersion) {
  const double a = static_cast<double>(count) + 0.5;
  const double b = static_cast<double>(soaks) * dispersion;
  return [a, b, dispersion](double p) {
    const double t = BetaQuantile(p, a, b);
    return dispersion * t / (1 - t);
  };
}

Quantile ShareQuantile(int64_t successes, int64_t trials) {
  const double a = static_cast<double>(successes) + 0.5;
  const double b = static_cast<double>(trials - successes) + 0.5;
  return [a, b](double p) { return BetaQuantile(p, a, b); };
}

Quantile LogNormalQuantile(double low95, double high95) {
  const double z = NormalQuantile(0.975);
  const double median = std::sqrt(low95 * high95);
  const double sigma = std::log(high95 / low95) / (2 * z);
  return [median, sigma](double p) { return median * std::exp(sigma * NormalQuantile(p)); };
}

Quantile TruncatedNormalQuantile(double mean, double sd, double below) {
  const double kept = NormalCdf((below - mean) / sd);
  return [mean, sd, kept, below](double p) {
    return std::min(std::nextafter(below, -INFINITY), mean + sd * NormalQuantile(p * kept));
  };
}

Quantile UniformQuantile(double low, double high) {
  return [low, high](double p) { return low + (high - low) * p; };
}

std::vector<double> QuantileNodes(const Quantile& quantile, int n) {
  std::vector<double> nodes;
  for (int i = 0; i < n; ++i) nodes.push_back(quantile((i + 0.5) / n));
  return nodes;
}

std::vector<double> ProductNodes(const ProductDistribution& product, int n) {
  std::vector<double> nodes(static_cast<size_t>(n), product.scale);
  std::vector<double> caps(static_cast<size_t>(n), product.cap_scale.value_or(0));
  for (size_t f = 0; f < product.factors.size(); ++f) {
    const ProductDistribution::Factor& factor = product.factors[f];
    std::vector<size_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), size_t{0});
    // A fixed Fisher–Yates shuffle of its own for every factor after the first.
    uint64_t state = f;
    for (size_t i = order.size(); f > 0 && i > 1; --i) {
      state = SplitMix64(state);
      std::swap(order[i - 1], order[static_cast<size_t>(state % i)]);
    }
    for (size_t i = 0; i < order.size(); ++i) {
      const double value = factor.quantile((static_cast<double>(order[i]) + 0.5) / n);
      nodes[i] *= factor.divides ? 1 / value : value;
      if (factor.in_cap) caps[i] *= value;
    }
  }
  if (product.cap_scale) {
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i] = std::min(nodes[i], caps[i]);
  }
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

Scenarios ScenariosOf(const std::vector<double>& control_means,
                      const std::vector<double>& reductions) {
  Scenarios scenarios;
  const double weight = 1 / static_cast<double>(control_means.size() * reductions.size());
  for (const double r : reductions) {
    for (const double m : control_means) scenarios.push_back({m, r, weight});
  }
  return scenarios;
}

Scenarios ScenariosOf(const std::vector<DrawNodes>& draws) {
  Scenarios scenarios;
  for (const DrawNodes& draw : draws) {
    for (Scenario s : ScenariosOf(draw.control_means, draw.reductions)) {
      s.weight /= static_cast<double>(draws.size());
      scenarios.push_back(s);
    }
  }
  return scenarios;
}

double AssuranceLimit(const Scenarios& scenarios) {
  double limit = 0;
  for (const Scenario& s : scenarios)
    if (s.reduction > 0) limit += s.weight;
  return limit;
}

bool ExactlySummableOver(RateTest test, const RateComparison& comparison,
                         std::optional<double> dispersion, int64_t control_soaks,
                         const Scenarios& scenarios) {
  return std::all_of(scenarios.begin(), scenarios.end(), [&](const Scenario& s) {
    return s.control_mean > 0 &&
           ExactlySummable(test, ArmsAt(comparison, dispersion, control_soaks, s));
  });
}

ExpectedPower ExactExpectedPower(RateTest test, const RateComparison& comparison,
                                 std::optional<double> dispersion, int64_t control_soaks,
                                 const Scenarios& scenarios, const WorkCheck& check) {
  ExactPowers powers(test, comparison.treatment_exposure, dispersion, comparison.alpha, check);
  return ExactExpectedPower(powers, comparison, dispersion, control_soaks, scenarios);
}

ExpectedPower ExactExpectedPower(ExactPowers& powers, const RateComparison& comparison,
                                 std::optional<double> dispersion, int64_t control_soaks,
                                 const Scenarios& scenarios) {
  Check(!scenarios.empty(), "it needs one scenario or more");
  ExpectedPower out;
  // Each reduction's scenarios as (control mean, power), with their weight.
  std::map<double, std::vector<std::pair<double, double>>> groups;
  std::map<double, double> group_weight;
  double plain_chance = 0;
  const bool equal_weights =
      std::all_of(scenarios.begin(), scenarios.end(),
                  [&](const Scenario& s) { return s.weight == scenarios.front().weight; });
  for (const Scenario& s : scenarios) {
    const double power = powers.At(ArmsAt(comparison, dispersion, control_soaks, s)).power;
    out.expected += s.weight * power;
    if (power >= comparison.power) plain_chance += s.weight;
    groups[s.reduction].emplace_back(s.control_mean, power);
    group_weight[s.reduction] += s.weight;
  }
  if (!equal_weights) {
    out.chance_reaches = plain_chance;  // weighted draws of any origin
    return out;
  }
  double chance = 0;
  for (auto& [reduction, group] : groups) {
    std::sort(group.begin(), group.end());
    std::vector<double> powers;
    for (const auto& [mean, power] : group) powers.push_back(power);
    chance += group_weight[reduction] * ShareReaching(powers, comparison.power);
  }
  out.chance_reaches = chance;
  return out;
}

AssuredSize SmallestAssuredSize(RateTest test, const RateComparison& comparison,
                                std::optional<double> dispersion, const Scenarios& scenarios,
                                double target, int64_t start, const WorkCheck& check) {
  AssuredSize out;
  if (!(target < AssuranceLimit(scenarios))) {
    out.out_of_reach = true;
    out.end = SearchEnd::kSearchBound;
    return out;
  }
  constexpr int64_t kMost = (int64_t{1} << 53) / 4;
  ExactPowers powers(test, comparison.treatment_exposure, dispersion, comparison.alpha, check);
  const Reaches reaches = [&](int64_t n) -> std::optional<bool> {
    if (n >= kMost || !ExactlySummableOver(test, comparison, dispersion, n, scenarios)) {
      return std::nullopt;
    }
    return ExactExpectedPower(powers, comparison, dispersion, n, scenarios).expected >= target;
  };
  const SizeSearch found = BisectForSize(start, 1, kMost, reaches);
  out.end = found.end;
  if (found.end != SearchEnd::kFound) return out;
  out.control_soaks = found.size;
  out.at = ExactExpectedPower(powers, comparison, dispersion, found.size, scenarios);
  return out;
}

}  // namespace zelmora::plan
