// The "plan" subcommand of zelmora-study.
#pragma once

#include <filesystem>
#include <vector>

#include <CLI/CLI.hpp>

#include "plan/results_table.h"
#include "plan/trial_plan.h"

namespace zelmora::cli {

// Adds "plan" to app: `plan RESULTS.csv --density 0.5,1,2 [options]`, or `plan --control-rate C
// --out DIR [options]` without a study (see its --help). When it
// runs it sets exit_code: 0 when everything was written, 1 when writing failed (the message on
// standard error), 2 for bad input (the message on standard error; nothing written), 130 when
// a stop signal ended it (the files written before it whole).
// exit_code must outlive app.
void AddPlanCommand(CLI::App& app, int& exit_code);

// The events of a plan made for program: a line of progress on standard error at most every
// two seconds while it simulates ("program: 3 of 6 combinations planned"), and a stop request on
// a stop signal (InstallStopSignals).
plan::PlanEvents PlanProgressEvents(const char* program);

}  // namespace zelmora::cli
