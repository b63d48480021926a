// The charts of a study and its trial plan.
#pragma once

#include <vector>

#include "plan/results_table.h"
#include "plan/trial_plan.h"
#include "plots/chart.h"

namespace zelmora::plots {

// One chart per numeric parameter that takes more than one value in the table: % caught with
// its 95 % band against that parameter, one line per algorithm when the algorithm varies, else
// one per value of the next varied parameter. Parameters that vary beyond those two are held at
// their values in the table's first row (the subtitle says which). File stems
// "caught_percent_vs_<column>", e.g. "caught_percent_vs_soak_hours". None when no numeric
// parameter varies.
std::vector<Chart> CaughtPercentCharts(const plan::ResultsTable& table);

// The same charts of the catch area per soak (km², the expected catch per soak at one animal per
// km²) with its 95 % band. File stems "catch_area_vs_<column>".
std::vector<Chart> CatchAreaCharts(const plan::ResultsTable& table);

// Expected catch per soak with its band against density, from 0 to the largest planned
// density, one line per plotted combination of the plan. File stem "expected_catch_vs_density".
Chart ExpectedCatchChart(const plan::ResultsTable& table, const plan::TrialPlan& plan);

// One chart per plotted combination: the power of the test against control soaks for every
// planned reduction (colour) and density (dash), with the target power marked. File stems
// "power_vs_soaks_c<combination>". A combination that caught nothing gets no chart.
std::vector<Chart> PowerCharts(const plan::ResultsTable& table, const plan::TrialPlan& plan);

}  // namespace zelmora::plots
