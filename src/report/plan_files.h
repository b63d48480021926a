// The files a study and a trial plan leave beside results.csv: plan.csv and the charts, each
// chart as SVG and PNG. Every front end writes them through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "plan/plan_settings.h"
#include "plan/results_table.h"
#include "plan/trial_plan.h"
#include "support/file_system.h"

namespace zelmora::report {

// The most combinations whose % caught a chart shows: beyond it the points cannot be told
// apart and drawing them costs more than the study's own reading.
inline constexpr int64_t kMostChartedCombinations = 10'000;

// Whether a table of so many combinations gets no % caught charts.
[[nodiscard]] inline bool TooManyToChart(int64_t combinations) {
  return combinations > kMostChartedCombinations;
}

// What a front end says when TooManyToChart holds.
[[nodiscard]] std::string ChartsSkippedNote(int64_t combinations);

// Writes into folder (made when missing): plan.csv, the % caught charts (none when
// TooManyToChart), the expected catch chart and a power chart per plotted combination of
// trial_plan. Raises the I/O failure naming the file or folder when one cannot be written, and
// plan::PlanStopped when stop_requested holds before a chart; files written before it stay.
// Returns the files written, in order, plan.csv first.
[[nodiscard]] std::vector<std::filesystem::path> WritePlanFiles(
    FileSystem& files, const plan::ResultsTable& table, const plan::TrialPlan& trial_plan,
    const std::filesystem::path& folder, const std::function<bool()>& stop_requested = {});

// Writes the % caught charts (see plots::CaughtPercentCharts) into folder (made when missing),
// each as .svg and .png; none, and no folder made, when no numeric parameter varies or the
// table holds too many rows (TooManyToChart). Raises the I/O failure naming the file or
// folder, and plan::PlanStopped when stop_requested holds before a chart. Returns the files
// written.
[[nodiscard]] std::vector<std::filesystem::path> WriteCaughtPercentPlots(
    FileSystem& files, const plan::ResultsTable& table, const std::filesystem::path& folder,
    const std::function<bool()>& stop_requested = {});

// What a complete study leaves beside its results: its plan files when settings are given (bad
// input raises plan::InputError before anything is written), else its % caught charts. Reads
// folder/results.csv. Returns the files written. events reach the plan's making
// (plan::MakeTrialPlan); a stop request raises plan::PlanStopped there, or between charts,
// the files written before it staying whole.
[[nodiscard]] std::vector<std::filesystem::path> WriteStudyReport(
    FileSystem& files, const std::filesystem::path& folder,
    const std::optional<plan::PlanSettings>& settings, const plan::PlanEvents& events = {});

}  // namespace zelmora::report
