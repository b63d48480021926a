#include "report/plan_files.h"

#include "plots/chart_render.h"
#include "plots/plan_charts.h"

namespace zelmora::report {
namespace {

namespace fs = std::filesystem;

void WriteCharts(FileSystem& files, const std::vector<plots::Chart>& charts, const fs::path& folder,
                 const std::function<bool()>& stop_requested, std::vector<fs::path>& written) {
  for (const plots::Chart& chart : charts) {
    if (stop_requested && stop_requested()) throw plan::PlanStopped();
    const fs::path svg = folder / (chart.file_stem + ".svg");
    files.WriteAtomically(svg, plots::ChartSvg(chart));
    written.push_back(svg);
    const fs::path png = folder / (chart.file_stem + ".png");
    files.WriteAtomically(png, plots::ChartPng(chart));
    written.push_back(png);
  }
}

// The % caught charts of table, none when it has too many rows to chart.
std::vector<plots::Chart> CaughtPercentChartsOf(const plan::ResultsTable& table) {
  if (TooManyToChart(static_cast<int64_t>(table.rows.size()))) return {};
  return plots::CaughtPercentCharts(table);
}

}  // namespace

std::string ChartsSkippedNote(int64_t combinations) {
  return "no % caught charts: " + std::to_string(combinations) + " combinations are more than " +
         std::to_string(kMostChartedCombinations) + " that a chart can show apart";
}

std::vector<fs::path> WritePlanFiles(FileSystem& files, const plan::ResultsTable& table,
                                     const plan::TrialPlan& trial_plan, const fs::path& folder,
                                     const std::function<bool()>& stop_requested) {
  std::vector<plots::Chart> charts = CaughtPercentChartsOf(table);
  charts.push_back(plots::ExpectedCatchChart(table, trial_plan));
  for (plots::Chart& chart : plots::PowerCharts(table, trial_plan))
    charts.push_back(std::move(chart));
  files.MakeFolder(folder);
  std::vector<fs::path> written;
  const fs::path csv = folder / "plan.csv";
  files.WriteAtomically(csv, plan::PlanCsvText(trial_plan));
  written.push_back(csv);
  WriteCharts(files, charts, folder, stop_requested, written);
  return written;
}

std::vector<fs::path> WriteCaughtPercentPlots(FileSystem& files, const plan::ResultsTable& table,
                                              const fs::path& folder,
                                              const std::function<bool()>& stop_requested) {
  const std::vector<plots::Chart> charts = CaughtPercentChartsOf(table);
  std::vector<fs::path> written;
  if (charts.empty()) return written;
  files.MakeFolder(folder);
  WriteCharts(files, charts, folder, stop_requested, written);
  return written;
}

std::vector<fs::path> WriteStudyReport(FileSystem& files, const fs::path& folder,
                                       const std::optional<plan::PlanSettings>& settings,
                                       const plan::PlanEvents& events) {
  const plan::ResultsTable table = plan::ReadResultsTable(files, folder / "results.csv");
  if (!settings) return WriteCaughtPercentPlots(files, table, folder, events.stop_requested);
  return WritePlanFiles(files, table, plan::MakeTrialPlan(table, *settings, events), folder,
                        events.stop_requested);
}

}  // namespace zelmora::report
