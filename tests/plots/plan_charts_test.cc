#include "plots/plan_charts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plan/results_fixture.h"

namespace zelmora::plots {
namespace {

using plan::ResultRow;
using plan::ResultsTable;

// A grid of algorithm × soak time (× turn percentage when turns has more than one value), catch
// percentages made up so that each point is recognisable: 10 × soak + turn / 10 + algorithm.
ResultsTable Grid(const std::vector<double>& turns, const std::vector<std::string>& algorithms) {
  const ResultRow base =
      plan::ParseResultsTable(plan::testing::kThreeRows, "results.csv").rows.front();
  ResultsTable table;
  for (size_t a = 0; a < algorithms.size(); ++a) {
    for (const double soak : {24.0, 6.0, 12.0}) {
      for (const double turn : turns) {
        ResultRow row = base;
        row.combination = static_cast<int64_t>(table.rows.size()) + 1;
        row.algorithm = algorithms[a];
        row.soak_hours = soak;
        row.turn_percent = turn;
        row.caught_percent = 10 * soak + turn / 10 + static_cast<double>(a);
        row.caught_percent_low95 = row.caught_percent - 1;
        row.caught_percent_high95 = row.caught_percent + 2;
        table.rows.push_back(row);
      }
    }
  }
  return table;
}

std::vector<std::string> Names(const Chart& chart) {
  std::vector<std::string> names;
  for (const ChartSeries& s : chart.series) names.push_back(s.name);
  return names;
}

// The % caught charts of StudyCharts.
std::vector<Chart> CaughtPercentCharts(const ResultsTable& table) {
  std::vector<Chart> charts;
  for (Chart& chart : StudyCharts(table))
    if (chart.file_stem.starts_with("caught_percent_vs_")) charts.push_back(std::move(chart));
  return charts;
}

// The catch area per soak comes first, one chart per varied number, with its band.
TEST(StudyCharts, TheCatchAreaPerSoakFirstThenPercentCaught) {
  const std::vector<Chart> charts = StudyCharts(Grid({0}, {"random", "ahead"}));
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_EQ(charts[0].file_stem, "catch_area_vs_soak_hours");
  EXPECT_EQ(charts[0].title, "Catch area per soak against soak time");
  EXPECT_EQ(charts[0].y_label, "catch area per soak (km²: animals caught at 1 per km²)");
  EXPECT_EQ(charts[0].series[0].points[0].y, 5.9);
  EXPECT_EQ(charts[0].series[0].points[0].low, 4.6);
  EXPECT_EQ(charts[1].file_stem, "caught_percent_vs_soak_hours");
}

TEST(CaughtPercentCharts, OneLinePerAlgorithmAgainstEachVariedNumber) {
  const std::vector<Chart> charts = CaughtPercentCharts(Grid({0}, {"random", "ahead"}));
  ASSERT_EQ(charts.size(), 1u);
  const Chart& chart = charts[0];
  EXPECT_EQ(chart.file_stem, "caught_percent_vs_soak_hours");
  EXPECT_EQ(chart.title, "Animals caught against soak time");
  EXPECT_EQ(chart.x_label, "soak time (h)");
  EXPECT_EQ(chart.y_label, "animals caught (%)");
  EXPECT_EQ(chart.subtitle, "95 % Wilson intervals shaded; one line per algorithm");
  EXPECT_EQ(Names(chart), (std::vector<std::string>{"algorithm random", "algorithm ahead"}));
  // Sorted by soak time, with the interval as the band.
  const std::vector<ChartPoint>& ahead = chart.series[1].points;
  ASSERT_EQ(ahead.size(), 3u);
  EXPECT_EQ(ahead[0].x, 6);
  EXPECT_EQ(ahead[0].y, 61);
  EXPECT_EQ(ahead[0].low, 60);
  EXPECT_EQ(ahead[0].high, 63);
  EXPECT_EQ(ahead[2].x, 24);
  EXPECT_EQ(ahead[2].y, 241);
}

TEST(CatchAreaCharts, TheCatchAreaWithItsBandAgainstEachVariedNumber) {
  ResultsTable table = Grid({0}, {"ahead"});
  for (ResultRow& row : table.rows) {
    row.catch_area_km2 = row.soak_hours / 100;
    row.catch_area_low95_km2 = row.catch_area_km2 / 2;
    row.catch_area_high95_km2 = row.catch_area_km2 * 2;
  }
  const std::vector<Chart> charts = CatchAreaCharts(table);
  ASSERT_EQ(charts.size(), 1u);
  const Chart& chart = charts[0];
  EXPECT_EQ(chart.file_stem, "catch_area_vs_soak_hours");
  EXPECT_EQ(chart.title, "Catch area per soak against soak time");
  ASSERT_EQ(chart.series.size(), 1u);
  const std::vector<ChartPoint>& points = chart.series[0].points;
  ASSERT_EQ(points.size(), 3u);
  for (size_t i = 0; i < points.size(); ++i) {  // in order of soak time: 6, 12, 24 h
    const double soak = std::vector<double>{6, 12, 24}[i];
    EXPECT_EQ(points[i].x, soak);
    EXPECT_EQ(points[i].y, soak / 100);
    EXPECT_EQ(points[i].low, soak / 200);
    EXPECT_EQ(points[i].high, soak / 50);
  }
}

TEST(CaughtPercentCharts, HoldsAThirdVariedParameterAtItsFirstValue) {
  const std::vector<Chart> charts = CaughtPercentCharts(Grid({20, 50}, {"random", "ahead"}));
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_EQ(charts[0].file_stem, "caught_percent_vs_turn_percent");
  EXPECT_EQ(charts[0].subtitle,
            "95 % Wilson intervals shaded; one line per algorithm; held at soak time 24\u00a0h");
  ASSERT_EQ(charts[0].series.size(), 2u);
  ASSERT_EQ(charts[0].series[0].points.size(), 2u);
  EXPECT_EQ(charts[0].series[0].points[1].y, 245);  // random, 24 h, 50 %
  EXPECT_EQ(charts[1].file_stem, "caught_percent_vs_soak_hours");
  EXPECT_EQ(charts[1].subtitle,
            "95 % Wilson intervals shaded; one line per algorithm; held at turn percentage "
            "20\u00a0%");
  EXPECT_EQ(charts[1].series[0].points[0].y, 62);  // random, 6 h, 20 %
}

TEST(CaughtPercentCharts, WithoutAlgorithmsOneLinePerValueOfTheNextParameter) {
  const std::vector<Chart> charts = CaughtPercentCharts(Grid({20, 50}, {"ahead"}));
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_EQ(Names(charts[0]), (std::vector<std::string>{"soak time 24\u00a0h", "soak time 6\u00a0h",
                                                        "soak time 12\u00a0h"}));
  EXPECT_EQ(Names(charts[1]),
            (std::vector<std::string>{"turn percentage 20\u00a0%", "turn percentage 50\u00a0%"}));
  // Only the algorithm varies: no number to plot against.
  ResultsTable algorithms_only = Grid({0}, {"random", "ahead"});
  algorithms_only.rows.resize(1);
  algorithms_only.rows.push_back(Grid({0}, {"ahead"}).rows.front());
  EXPECT_TRUE(CaughtPercentCharts(algorithms_only).empty());
}

plan::TrialPlan PlanOf(const ResultsTable& table) {
  plan::PlanSettings settings;
  settings.density = {2, 0.5};
  settings.reduction = {0.5, 0.75};
  settings.simulations = 0;
  return plan::MakeTrialPlan(table, settings);
}

TEST(ExpectedCatchChart, LinesFromZeroThroughEachDensity) {
  const ResultsTable table = plan::ParseResultsTable(plan::testing::kThreeRows, "results.csv");
  const Chart chart = ExpectedCatchChart(table, PlanOf(table));
  EXPECT_EQ(chart.file_stem, "expected_catch_vs_density");
  EXPECT_EQ(chart.x_label, "density (animals per km²)");
  EXPECT_EQ(chart.y_label, "expected animals caught per soak");
  EXPECT_EQ(chart.subtitle,
            "assumes every at-risk crossing is a catch (q = 1); 95 % interval of the catch area "
            "shaded");
  ASSERT_EQ(chart.series.size(), 3u);
  EXPECT_EQ(chart.series[0].name, "combination 1: algorithm random, turn percentage 0\u00a0%");
  const std::vector<ChartPoint>& first = chart.series[0].points;  // catch area 5.9 (4.6 to 7.54)
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].x, 0);
  EXPECT_EQ(first[0].y, 0);
  EXPECT_EQ(first[1].x, 0.5);
  EXPECT_DOUBLE_EQ(first[1].y, 2.95);
  EXPECT_DOUBLE_EQ(*first[2].low, 9.2);
  EXPECT_DOUBLE_EQ(*first[2].high, 15.08);
}

TEST(PowerCharts, ACurvePerReductionAndDensityThroughTheTarget) {
  const ResultsTable table = plan::ParseResultsTable(plan::testing::kThreeRows, "results.csv");
  const plan::TrialPlan trial_plan = PlanOf(table);
  const std::vector<Chart> charts = PowerCharts(table, trial_plan);
  ASSERT_EQ(charts.size(), 2u);  // combination 2 caught nothing
  const Chart& chart = charts[0];
  EXPECT_EQ(chart.file_stem, "power_vs_soaks_c1");
  EXPECT_EQ(chart.title, "Power against net soaks per arm");
  EXPECT_EQ(chart.x_label, "net soaks per arm");
  EXPECT_EQ(chart.y_label, "power (chance of detecting the reduction)");
  EXPECT_EQ(chart.reference_y, 0.8);
  EXPECT_EQ(chart.reference_label, "target power 0.8");
  EXPECT_EQ(charts[1].file_stem, "power_vs_soaks_c3");
  ASSERT_EQ(chart.series.size(), 4u);
  // λ = 0.5 × 5.9 = 2.95 per soak: 50 % fewer needs 17 soaks by the conditional test.
  const ChartSeries& half = chart.series[2];
  EXPECT_EQ(half.name.rfind("50\u00a0% fewer at 0.5\u00a0per km²: 17\u00a0soaks, power 0.8", 0),
            0u);
  for (size_t i = 0; i < chart.series.size(); ++i) EXPECT_EQ(chart.series[i].colour, i);
  // The widest curve runs to 1.5 × its size, where the power is beyond the target.
  EXPECT_GT(half.points.back().y, 0.9);
}

// On the study's reductions: a row sized at its reduction has all three lines, one whose
// pingered net caught nothing (no size at a reduction of 1) its assurance and chance alone; the
// soaks chart marks the study's reduction.
TEST(AssuranceCharts, DrawTheStudysReductionsWhetherSizedOrAssuredOnly) {
  const ResultsTable table = plan::ParseResultsTable(
      plan::testing::PingeredRowsText({{60, 15, 12}, {30, 0, 0}}), "results.csv");
  plan::PlanSettings settings;
  settings.density = {0.5};
  settings.reduction.clear();
  settings.reduction_from_study = true;
  const plan::TrialPlan trial_plan = plan::MakeTrialPlan(table, settings);
  const std::vector<Chart> charts = AssuranceCharts(table, trial_plan);
  ASSERT_EQ(charts.size(), 2u);
  EXPECT_EQ(charts[0].series.size(), 3u);
  ASSERT_EQ(charts[1].series.size(), 2u);
  EXPECT_EQ(charts[1].series[0].name,
            "100\u00a0% fewer at 0.5\u00a0per km²: assurance (expected power) 0.802679 at "
            "6\u00a0soaks");
  EXPECT_GT(charts[1].series[0].points.size(), 10u);
  const std::vector<Chart> soaks = SoaksCharts(table, trial_plan);
  ASSERT_FALSE(soaks.empty());
  EXPECT_EQ(soaks[0].series[0].marks.size(), 1u);
  EXPECT_EQ(soaks[0].series[0].marks[0].x, 75);
}

}  // namespace
}  // namespace zelmora::plots
