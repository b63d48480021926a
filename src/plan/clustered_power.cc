#include "plan/clustered_power.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plan/count_distributions.h"
#include "plan/exact_power.h"
#include "plan/input_error.h"
#include "study/trial_stream.h"

namespace zelmora::plan {
namespace {

void Check(bool fine, const std::string& what) {
  if (!fine) throw InputError("clustered power: " + what);
}

void CheckTrial(const ClusteredTrial& t) {
  const RateComparison& r = t.rates;
  Check(r.control_mean > 0 && std::isfinite(r.control_mean),
        "the control mean must be more than 0");
  Check(r.reduction >= 0 && r.reduction < 1, "the reduction must be from 0 to below 1");
  Check(r.treatment_exposure > 0 && std::isfinite(r.treatment_exposure),
        "the treatment soak length ratio must be more than 0");
  Check(r.allocation == 1, "both arms must have the same soaks");
  Check(r.alpha > 0 && r.alpha < 1, "alpha must be between 0 and 1");
  Check(r.power > 0 && r.power < 1, "the power must be between 0 and 1");
  Check(!t.dispersion || (*t.dispersion > 0 && *t.dispersion <= 1e300),
        "the dispersion must be more than 0");
  Check(t.vessel_cv >= 0 && t.vessel_cv <= 1e6, "the vessel CV must be from 0 to 1e6");
  Check(t.soaks_per_vessel >= 1, "each vessel needs 1 soak or more");
  Check(t.simulations >= 1, "it needs 1 simulation or more");
}

// Draws of one vessel's totals.
class VesselDraws {
 public:
  explicit VesselDraws(const ClusteredTrial& t)
      : soaks_(static_cast<double>(t.soaks_per_vessel)),
        dispersion_(t.dispersion ? std::optional<double>(*t.dispersion * soaks_) : std::nullopt),
        effect_shape_(t.vessel_cv > 0 ? 1 / (t.vessel_cv * t.vessel_cv) : 0) {}

  // The vessel effect: a gamma of mean 1 and the design's CV, or 1.
  double Effect(TrialStream& stream) const {
    return effect_shape_ > 0 ? GammaDraw(stream, effect_shape_) / effect_shape_ : 1.0;
  }

  // A vessel's total over its soaks of one arm, catching `mean` per soak times `effect`.
  int64_t Total(TrialStream& stream, double effect, double mean) const {
    const double total_mean = effect * mean * soaks_;
    return dispersion_ ? NegativeBinomialDraw(stream, total_mean, *dispersion_)
                       : PoissonDraw(stream, total_mean);
  }

 private:
  double soaks_;
  std::optional<double> dispersion_;
  double effect_shape_;
};

// Each simulated trial's side of rejection (−1 lower treatment rate, +1 higher, 0 none).
class WithinVessels {
 public:
  WithinVessels(const ClusteredTrial& t, int64_t vessels)
      : trial_(t),
        draws_(t),
        vessels_(vessels),
        p0_(t.rates.treatment_exposure / (1 + t.rates.treatment_exposure)) {}

  int Side(int64_t simulation, double treatment_mean) {
    int64_t control = 0;
    int64_t treatment = 0;
    for (int64_t v = 0; v < vessels_; ++v) {
      TrialStream stream(trial_.seed, static_cast<uint64_t>(simulation), static_cast<uint64_t>(v));
      const double effect = draws_.Effect(stream);
      control += draws_.Total(stream, effect, trial_.rates.control_mean);
      treatment += draws_.Total(stream, effect, treatment_mean);
    }
    const ConditionalCuts cuts = Cuts(control + treatment);
    return treatment <= cuts.lower ? -1 : treatment >= cuts.upper ? 1 : 0;
  }

 private:
  // The cuts of each sum met so far, found once.
  ConditionalCuts Cuts(int64_t sum) {
    const auto index = static_cast<size_t>(sum);
    if (index >= known_.size()) known_.resize(index + 1, ConditionalCuts{-2, 0});
    if (known_[index].lower == -2)
      known_[index] = ConditionalTestCuts(sum, p0_, trial_.rates.alpha);
    return known_[index];
  }

  const ClusteredTrial& trial_;
  VesselDraws draws_;
  int64_t vessels_;
  double p0_;
  std::vector<ConditionalCuts> known_;
};

class BetweenVessels {
 public:
  BetweenVessels(const ClusteredTrial& t, int64_t vessels)
      : trial_(t),
        draws_(t),
        vessels_(vessels),
        critical_(StudentTQuantile(1 - t.rates.alpha / 2, static_cast<double>(2 * vessels - 2))),
        control_(static_cast<size_t>(vessels)),
        treatment_(static_cast<size_t>(vessels)) {}

  int Side(int64_t simulation, double treatment_mean) {
    const auto arm = [&](std::vector<double>& totals, uint64_t key, double mean) {
      double sum = 0;
      for (int64_t v = 0; v < vessels_; ++v) {
        TrialStream stream(trial_.seed, key, static_cast<uint64_t>(v));
        const double effect = draws_.Effect(stream);
        totals[static_cast<size_t>(v)] = static_cast<double>(draws_.Total(stream, effect, mean));
        sum += totals[static_cast<size_t>(v)];
      }
      return sum;
    };
    const auto s = static_cast<uint64_t>(simulation);
    double yc = arm(control_, 2 * s, trial_.rates.control_mean);
    double yt = arm(treatment_, 2 * s + 1, treatment_mean);
    const double pearson = Pearson(control_, yc) + Pearson(treatment_, yt);
    const double phi = std::max(1.0, pearson / static_cast<double>(2 * vessels_ - 2));
    if (yc == 0 || yt == 0) {
      yc += 0.5;
      yt += 0.5;
    }
    const double log_ratio =
        std::log(yc) - std::log(yt) + std::log(trial_.rates.treatment_exposure);
    const double z = log_ratio / std::sqrt(phi * (1 / yc + 1 / yt));
    return z >= critical_ ? -1 : z <= -critical_ ? 1 : 0;
  }

 private:
  // Σ (y − ȳ)² / ȳ over one arm's vessels; 0 for an arm that caught nothing.
  double Pearson(const std::vector<double>& totals, double sum) const {
    if (sum == 0) return 0;
    const double mean = sum / static_cast<double>(vessels_);
    double statistic = 0;
    for (const double y : totals) statistic += (y - mean) * (y - mean) / mean;
    return statistic;
  }

  const ClusteredTrial& trial_;
  VesselDraws draws_;
  int64_t vessels_;
  double critical_;
  std::vector<double> control_;
  std::vector<double> treatment_;
};

SimulatedShare Share(int64_t rejections, int64_t simulations) {
  return {rejections, simulations,
          static_cast<double>(rejections) / static_cast<double>(simulations),
          BinomialShareInterval(rejections, simulations, 0.05)};
}

// Rejections towards a lower treatment rate at the design's reduction and, when with_size,
// either way with none.
template <typename Analysis>
ClusteredPower Simulate(const ClusteredTrial& t, int64_t vessels, bool with_size) {
  Analysis analysis(t, vessels);
  const double null_mean = t.rates.control_mean * t.rates.treatment_exposure;
  int64_t power = 0;
  int64_t size = 0;
  for (int64_t i = 0; i < t.simulations; ++i) {
    if (analysis.Side(i, t.rates.TreatmentMean()) < 0) ++power;
    if (with_size && analysis.Side(i, null_mean) != 0) ++size;
  }
  return {Share(power, t.simulations), with_size ? Share(size, t.simulations) : SimulatedShare{}};
}

ClusteredPower Run(const ClusteredTrial& t, int64_t vessels, bool with_size) {
  if (t.design == VesselDesign::kWithin) return Simulate<WithinVessels>(t, vessels, with_size);
  Check(vessels >= 2, "the between-vessel design needs 2 vessels per arm or more");
  return Simulate<BetweenVessels>(t, vessels, with_size);
}

}  // namespace

ClusteredPower SimulateClusteredPower(const ClusteredTrial& trial, int64_t vessels) {
  CheckTrial(trial);
  Check(vessels >= 1, "it needs 1 vessel or more");
  return Run(trial, vessels, true);
}

std::optional<ClusteredSize> SmallestClusteredSize(const ClusteredTrial& trial,
                                                   int64_t most_vessels) {
  CheckTrial(trial);
  Check(trial.rates.reduction > 0, "the reduction must be more than 0");
  const auto reaches = [&](int64_t vessels) {
    return Run(trial, vessels, false).power.share >= trial.rates.power;
  };
  int64_t low = trial.design == VesselDesign::kWithin ? 0 : 1;  // falls short (or is no trial)
  int64_t high = low + 1;
  while (!reaches(high)) {
    if (high >= most_vessels) return std::nullopt;
    low = high;
    high = std::min(2 * high, most_vessels);
  }
  while (high - low > 1) {
    const int64_t mid = low + (high - low) / 2;
    (reaches(mid) ? high : low) = mid;
  }
  return ClusteredSize{high, high * trial.soaks_per_vessel, Run(trial, high, true)};
}

}  // namespace zelmora::plan
