#include "plan/study_reduction.h"

#include <algorithm>
#include <cmath>

#include "plan/incomplete_gamma_beta.h"

namespace zelmora::plan {
namespace {

// The grid's side: 128 × 128 midpoint quantiles of u and v.
constexpr int kGridSide = 128;

std::vector<double> MidpointQuantiles(double a, double b) {
  std::vector<double> nodes;
  for (int i = 0; i < kGridSide; ++i) nodes.push_back(BetaQuantile((i + 0.5) / kGridSide, a, b));
  return nodes;
}

}  // namespace

std::vector<double> PairedReductionNodes(const ResultRow& row, int n) {
  const TreatmentArm& arm = *row.treatment;
  const auto a = static_cast<double>(arm.caught_both);
  const auto b = static_cast<double>(arm.caught - arm.caught_both);
  const auto c = static_cast<double>(row.caught - arm.caught_both);
  const std::vector<double> u = MidpointQuantiles(b + 0.5, a + c + 1);
  const std::vector<double> v = MidpointQuantiles(c + 0.5, a + 0.5);
  std::vector<double> ratios;
  ratios.reserve(u.size() * v.size());
  for (const double ui : u)
    for (const double vj : v) ratios.push_back(1 / (1 - ui) - vj);
  std::sort(ratios.begin(), ratios.end());
  // r's quantile at p is 1 − θ's at 1 − p: θ's nodes from the top down.
  std::vector<double> nodes;
  const auto size = static_cast<double>(ratios.size());
  for (int i = n - 1; i >= 0; --i) {
    const auto at = static_cast<size_t>((i + 0.5) / n * size);
    nodes.push_back(1 - ratios[std::min(at, ratios.size() - 1)]);
  }
  return nodes;
}

std::optional<double> PointReduction(const PointDraws& draws) {
  if (draws.size() == 1) {
    const ResultRow& row = *draws.front();
    if (!row.treatment || row.caught == 0) return std::nullopt;
    return 1 - static_cast<double>(row.treatment->caught) / static_cast<double>(row.caught);
  }
  double control = 0;
  double treatment = 0;
  for (const ResultRow* row : draws) {
    if (!row->treatment) return std::nullopt;
    const double per_trial = row->arena_km2 / static_cast<double>(row->trials);
    control += static_cast<double>(row->caught) * per_trial;
    treatment += static_cast<double>(row->treatment->caught) * per_trial;
  }
  if (!(control > 0)) return std::nullopt;
  return 1 - treatment / control;
}

}  // namespace zelmora::plan
