// How one row of a trial plan is sized: by the exact power of its test for catches without
// vessels, by simulation for clustered catches or a test that is not a function of the totals,
// with the closed forms beside it, the trial of a given size, and its assurance where something
// is known only up to a distribution.
#pragma once

#include "plan/assurance.h"
#include "plan/plan_settings.h"
#include "plan/trial_plan.h"
#include "plan/work_check.h"

namespace zelmora::plan {

// The most vessels (or soaks, for a simulated trial without vessels) a simulated search tries.
inline constexpr int64_t kMostSimulatedVessels = 1'000'000;

// The nodes the assurance averages over: of λc, and of a reduction known only up to a
// distribution. The midpoint rule in their quantiles errs by about 0.03 / nodes in the expected
// power (2e-4 with 128 nodes for the worked example's λ, 1e-3 with 24 for a reduction of sd 0.15;
// against adaptive quadrature in overdispersion_check.py).
inline constexpr int kCatchNodes = 128;
inline constexpr int kReductionNodes = 24;

// The reduction's nodes for a row planned at `reduction`: the reduction itself, or
// kReductionNodes quantiles of its normal (settings.reduction_sd, cut off at 1) or of the range.
[[nodiscard]] std::vector<double> ReductionNodes(const PlanSettings& settings, double reduction);

// The one draw of a row planned at per_soak and reduction whose λc has catch_nodes (kCatchNodes
// equal-weight nodes of its distribution, ProductNodes of CatchModel::Distribution; empty where
// λc is taken as exact) and whose reduction is typed (ReductionNodes); none where both are exact.
[[nodiscard]] std::optional<DrawNodes> TypedDraw(const PlanSettings& settings,
                                                 const std::vector<double>& catch_nodes,
                                                 double per_soak, double reduction);

// Sizes row (its λc, reduction, level, power, count model and treatment exposure set) for
// settings; draws are what the assurance averages over (each draw's nodes of λc and of the
// reduction), empty where everything is taken as exact. A reduction that is not in (0, 1) (the
// study's, none or a rise, or the pingered net catching nothing; NaN where the study gives none)
// gives no size at it, only the assurance over the draws, and a warning. simulate: whether a
// simulated size may be searched for on this row (else it carries kNotSimulated). Raises
// PlanStopped when check does.
void SizePlanRow(const PlanSettings& settings, const std::vector<DrawNodes>& draws, bool simulate,
                 const WorkCheck& check, PlanRow& row);

}  // namespace zelmora::plan
