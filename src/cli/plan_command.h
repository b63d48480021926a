// The "plan" subcommand of zelmora-study, and the reading of a study file's [plan] table.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "plan/plan_settings.h"
#include "plan/results_table.h"

namespace zelmora::cli {

// Adds "plan" to app: `plan RESULTS.csv --density 0.5,1,2 [options]` (see its --help). When it
// runs it sets exit_code: 0 when everything was written, 1 when writing failed (the message on
// standard error), 2 for bad input (the message on standard error; nothing written).
// exit_code must outlive app.
void AddPlanCommand(CLI::App& app, int& exit_code);

// The plan settings of a study file's [plan] table: its keys are the plan command's options
// without "--" and with "_" for "-" (density, reduction, alpha, power, dispersion,
// catch_probability, observed_rate, observed_density, observed_combination, allocation,
// treatment_soak_factor, combination, simulations, seed), each with its value's text, or the
// texts of a list. Raises plan::InputError for a key it does not know or a text that is not a
// number; checks nothing else (ValidatePlanSettings does).
plan::PlanSettings PlanSettingsOf(const std::map<std::string, std::vector<std::string>>& texts);

// report::WriteCaughtPercentPlots on the disk.
std::vector<std::filesystem::path> WriteCaughtPercentPlots(const plan::ResultsTable& table,
                                                           const std::filesystem::path& folder);

}  // namespace zelmora::cli
