#include "cli/plan_command.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/failure_exit.h"
#include "cli/stop_signals.h"
#include "plan/input_error.h"
#include "plan/number_format.h"
#include "plan/plan_options.h"
#include "plan/trial_plan.h"
#include "report/plan_files.h"
#include "support/file_system.h"

namespace zelmora::cli {
namespace {

using plan::InputError;
using plan::ReadableText;

// The options as typed: the plan's by key (kPlanOptions), read whatever the process locale.
struct PlanCommandOptions {
  std::string results;
  std::map<std::string, std::vector<std::string>> plan;
  std::string out;
};

void PrintSummary(const plan::TrialPlan& plan) {
  if (plan.calibrated) {
    std::printf("catch probability q = %s (%s to %s), solved on combination %lld\n",
                ReadableText(plan.catch_probability.value).c_str(),
                ReadableText(plan.catch_probability.low95).c_str(),
                ReadableText(plan.catch_probability.high95).c_str(),
                static_cast<long long>(plan.calibration_combination));
  }
  for (int64_t combination : plan.plotted_combinations) {
    double density = -1;
    for (const plan::PlanRow& row : plan.rows) {
      if (row.result.combination != combination) continue;
      if (row.density != density) {
        density = row.density;
        const plan::Estimate& lambda = row.expected.per_soak;
        std::printf("combination %lld at %s per km2: %s (%s to %s) caught per soak\n",
                    static_cast<long long>(combination), ReadableText(density).c_str(),
                    ReadableText(lambda.value).c_str(), ReadableText(lambda.low95).c_str(),
                    ReadableText(lambda.high95).c_str());
      }
      if (!row.soaks) continue;
      std::printf("  %s %% fewer: %lld control and %lld treatment soaks",
                  ReadableText(row.reduction * 100).c_str(),
                  static_cast<long long>(row.soaks->control),
                  static_cast<long long>(row.soaks->treatment));
      if (row.simulated_power) {
        std::printf(" (simulated power %s)", ReadableText(*row.simulated_power).c_str());
      }
      std::printf("\n");
    }
  }
}

int RunPlan(const PlanCommandOptions& options) {
  InstallStopSignals();
  return Reported(
      "zelmora-study plan",
      [&]() -> int {
        const plan::PlanSettings settings = plan::PlanSettingsOf(options.plan);
        plan::ValidatePlanSettings(settings);
        const std::filesystem::path results(options.results);
        DiskFileSystem files;
        const std::optional<std::string> text = files.Read(results);
        if (!text) throw InputError("cannot read the results file " + results.string());
        const plan::ResultsTable table = plan::ParseResultsTable(*text, results.string());
        const std::filesystem::path folder =
            !options.out.empty()        ? std::filesystem::path(options.out)
            : results.has_parent_path() ? results.parent_path()
                                        : std::filesystem::path(".");
        const plan::PlanEvents events = PlanProgressEvents("zelmora-study plan");
        plan::TrialPlan trial_plan;
        std::vector<std::filesystem::path> written;
        try {
          trial_plan = plan::MakeTrialPlan(table, settings, events);
          written = report::WritePlanFiles(files, table, trial_plan, folder, events.stop_requested);
        } catch (const plan::PlanStopped& stopped) {
          std::fprintf(stderr, "zelmora-study plan: %s\n", stopped.what());
          return kStoppedExitCode;
        }
        const auto combinations = static_cast<int64_t>(table.rows.size());
        if (report::TooManyToChart(combinations)) {
          std::fprintf(stderr, "zelmora-study plan: %s\n",
                       report::ChartsSkippedNote(combinations).c_str());
        }
        PrintSummary(trial_plan);
        std::printf("wrote plan.csv and %zu charts (SVG and PNG) in %s\n", (written.size() - 1) / 2,
                    folder.c_str());
        return 0;
      },
      InputMessage::kWithFullStop);
}

}  // namespace

plan::PlanEvents PlanProgressEvents(const char* program) {
  using Clock = std::chrono::steady_clock;
  auto last = std::make_shared<Clock::time_point>(Clock::now());
  plan::PlanEvents events;
  events.progress = [program, last](int64_t done, int64_t combinations) {
    if (Clock::now() - *last < std::chrono::seconds(2)) return;
    *last = Clock::now();
    std::fprintf(stderr, "%s: %lld of %lld combinations planned\n", program,
                 static_cast<long long>(done), static_cast<long long>(combinations));
  };
  events.stop_requested = [] { return StopSignalled(); };
  return events;
}

std::vector<std::filesystem::path> WriteCaughtPercentPlots(const plan::ResultsTable& table,
                                                           const std::filesystem::path& folder) {
  DiskFileSystem files;
  return report::WriteCaughtPercentPlots(files, table, folder);
}

void AddPlanCommand(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<PlanCommandOptions>();
  CLI::App* command = app.add_subcommand(
      "plan",
      "Expected catch per net soak and net soaks per trial arm from a study's results.csv; "
      "writes plan.csv and charts (SVG and PNG) into the results file's folder or --out.");
  command->add_option("results", options->results, "results.csv of a study")
      ->type_name("FILE")
      ->required();
  for (const plan::PlanOption& option : plan::kPlanOptions) {
    const std::string key(option.key);
    CLI::Option* added =
        option.list ? command->add_option_function<std::vector<std::string>>(
                          std::string(option.option),
                          [options, key](const std::vector<std::string>& texts) {
                            options->plan[key] = texts;
                          },
                          std::string(option.help))
                    : command->add_option_function<std::string>(
                          std::string(option.option),
                          [options, key](const std::string& text) { options->plan[key] = {text}; },
                          std::string(option.help));
    added->type_name(std::string(option.value_name));
    if (option.list) added->delimiter(',');
    if (option.required) added->required();
  }
  command
      ->add_option("--out", options->out,
                   "folder for plan.csv and the charts [default: the results file's folder]")
      ->type_name("DIR");
  command->callback([options, &exit_code] { exit_code = RunPlan(*options); });
}

}  // namespace zelmora::cli
