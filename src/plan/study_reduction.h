// The reduction a study's pingered arm gives, as a plan takes it for the effect: its value at
// a point of the study, and its distribution, which carries the Monte-Carlo error of the
// study's animals.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "plan/results_table.h"

namespace zelmora::plan {

// n equal-weight nodes (in rising order) of the reduction r = 1 − θ of a row with a pingered
// arm, θ the ratio of the arms' chances of a catch. Its distribution is Jeffreys'
// posterior of the paired table (a caught by both nets, b by the pingered one alone, c by the
// control alone, d by neither): Dirichlet(a + ½, b + ½, c + ½, d + ½), θ = (p_a + p_b) / (p_a
// + p_c). It is the Monte-Carlo error of the study's trials and nothing more; it is proper at
// any counts (θ > 0 even when the pingered net caught nothing). Computed as θ = 1 / (1 − u) − v,
// u ~ Beta(b + ½, a + c + 1) and v ~ Beta(c + ½, a + ½) independent (the Dirichlet's
// aggregation property), on a product grid of 128 × 128 midpoint quantiles of u and v; the
// nodes are the grid's quantiles at (i + ½) / n, within 1e-3 of the exact ones but for the
// lowest in θ's heavy upper tail (2.1e-3 where the pingered net caught nothing of 30;
// study_reduction_check.py). A millisecond's work. Requires row.treatment (as ParseResultsTable
// checks it), n ≥ 1.
[[nodiscard]] std::vector<double> PairedReductionNodes(const ResultRow& row, int n);

// The reduction at a point of draws: that of the draws' mean catches, 1 − Σ pingered catch
// area / Σ control catch area (each caught / trials × arena); a single row's 1 − treatment
// caught / control caught. None when a draw has no pingered arm or no draw's control caught
// anything.
[[nodiscard]] std::optional<double> PointReduction(const PointDraws& draws);

}  // namespace zelmora::plan
