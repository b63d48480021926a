#include "cli/plan_command.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/failure_exit.h"
#include "cli/stop_signals.h"
#include "plan/input_error.h"
#include "plan/number_format.h"
#include "plan/plan_options.h"
#include "plan/plan_text.h"
#include "plan/planned_study.h"
#include "plan/settings_problem.h"
#include "plan/trial_plan.h"
#include "report/plan_files.h"
#include "report/plan_report.h"
#include "study/study_folder.h"
#include "support/file_system.h"

namespace zelmora::cli {
namespace {

using plan::InputError;
using plan::ReadableText;

// The options as typed: the plan's by key (kPlanOptions), read whatever the process locale.
struct PlanCommandOptions {
  std::string results;
  std::map<std::string, std::vector<std::string>> plan;
  std::optional<std::string> out;
  std::optional<std::string> report;  // a PDF report of the plan, when named
  bool allow_incomplete = false;
  bool overwrite = false;  // replace an earlier plan's files in the folder
};

// The study at results, as a plan reads it; the refusal of an incomplete study says how to
// plan on it all the same.
plan::PlannedStudy ReadStudy(FileSystem& files, const std::filesystem::path& results,
                             bool allow_incomplete) {
  try {
    return plan::ReadPlannedStudy(
        files, results,
        allow_incomplete ? plan::IncompleteStudy::kAllow : plan::IncompleteStudy::kRefuse);
  } catch (const plan::StudyNotComplete& refusal) {
    throw InputError(std::string(refusal.what()) +
                     ": finish it with zelmora-study run, or plan on the combinations run so far "
                     "with --allow-incomplete");
  }
}

std::string Range(const plan::Estimate& e) {
  return ReadableText(e.value) + " (" + ReadableText(e.low95) + " to " + ReadableText(e.high95) +
         ")";
}

// Why a search found no size, in words.
std::string Unsized(const std::optional<plan::SearchLimit>& limit) {
  if (!limit) return "no size reaches the target within reach";
  if (limit->end == plan::SearchEnd::kSearchBound) {
    return "no size reaches the target up to " + std::to_string(limit->control_soaks) +
           " control soaks, where the search stops";
  }
  return "no size reaches the target within reach (more catches than the exact sums or the "
         "simulations take)";
}

std::string ExpectedText(const plan::ExpectedPower& e, double power) {
  std::string text = "expected power " + ReadableText(e.expected);
  if (e.expected95) {
    text +=
        " (" + ReadableText(e.expected95->low) + " to " + ReadableText(e.expected95->high) + ")";
  }
  if (e.chance_reaches) {
    text += ", chance " + ReadableText(*e.chance_reaches) + " that the power reaches " +
            ReadableText(power);
  }
  return text;
}

void PrintAssurance(const plan::PlanRow& row) {
  const plan::RowAssurance& a = *row.assurance;
  std::string line = "    assurance:";
  if (a.at_size) line += " at that size " + ExpectedText(*a.at_size, row.power) + ";";
  if (a.assured && a.assured_at) {
    line += " " + ReadableText(a.target) + " assured with " +
            std::to_string(a.assured->control_soaks) + " control and " +
            std::to_string(a.assured->treatment_soaks) + " treatment soaks" +
            (a.assured->vessels > 0 ? " (" + std::to_string(a.assured->vessels) + " vessels)"
                                    : std::string()) +
            " (" + ExpectedText(*a.assured_at, row.power) + ")";
  } else if (a.out_of_reach) {
    line += " " + ReadableText(a.target) + " cannot be reached: at most " + ReadableText(a.limit) +
            " however large the trial";
  } else {
    line += " " + ReadableText(a.target) + ": " + Unsized(a.unassured);
  }
  std::printf("%s\n", line.c_str());
}

void PrintRow(const plan::TrialPlan& plan, const plan::PlanRow& row) {
  const plan::PlanSettings& s = plan.settings;
  std::string head = std::isnan(row.reduction)
                         ? "  no reduction from the study"
                         : "  " + ReadableText(row.reduction * 100) + " % fewer";
  if (row.reduction95) {
    head += " (the study's; " + ReadableText(row.reduction95->low * 100) + " to " +
            ReadableText(row.reduction95->high * 100) + " %)";
  }
  if (s.alpha.size() > 1) head += ", alpha " + ReadableText(row.alpha);
  if (s.power.size() > 1) head += ", power " + ReadableText(row.power);
  std::printf("%s: ", head.c_str());
  if (row.soaks) {
    const std::string by = std::string(plan::SimulatesCatches(s) ? "by simulation of " : "by ") +
                           plan::AnalysisText(s);
    std::printf("%s %s", plan::SizeText(*row.soaks).c_str(), by.c_str());
    if (row.soaks_at_high95 || row.soaks_at_low95) {
      std::printf(
          "; %s to %s control soaks over the catch's interval",
          row.soaks_at_high95 ? std::to_string(*row.soaks_at_high95).c_str() : "?",
          row.soaks_at_low95 ? std::to_string(*row.soaks_at_low95).c_str() : "beyond reach");
    }
    if (row.soaks->first_control_soaks > 0 &&
        row.soaks->first_control_soaks < row.soaks->control_soaks) {
      std::printf(
          "\n    the first size to reach the target is %lld control soaks, but a larger "
          "one falls short; every size from %lld to %lld reaches it",
          static_cast<long long>(row.soaks->first_control_soaks),
          static_cast<long long>(row.soaks->control_soaks),
          static_cast<long long>(row.soaks->checked_through));
    }
    std::printf("\n    expected catches: %s control, %s treatment\n",
                ReadableText(row.ExpectedControlCatches()).c_str(),
                ReadableText(row.ExpectedTreatmentCatches()).c_str());
  } else if (row.per_soak.value == 0) {
    std::printf("nothing is expected caught: no trial size\n");
    return;
  } else if (!(row.reduction > 0 && row.reduction < 1)) {
    std::printf("no trial size at this reduction\n");
  } else {
    std::printf("%s\n", Unsized(row.unsized).c_str());
  }
  if (row.assurance) PrintAssurance(row);
  const std::string exact = plan::ExactSizesText(row);
  if (!exact.empty()) std::printf("    %s\n", exact.c_str());
  std::printf("    %s\n", plan::QuickLooksText(row).c_str());
  if (row.at_given_soaks) {
    std::printf("    with %lld control soaks: %s", static_cast<long long>(*s.soaks),
                plan::SizeText(*row.at_given_soaks).c_str());
    if (row.smallest_detectable_reduction) {
      std::printf("; smallest detectable reduction %s %%",
                  ReadableText(*row.smallest_detectable_reduction * 100).c_str());
    }
    if (row.assurance && row.assurance->at_given_soaks) {
      std::printf("; %s", ExpectedText(*row.assurance->at_given_soaks, row.power).c_str());
    }
    std::printf("\n");
  }
  for (plan::PlanWarning w : row.warnings) {
    std::printf("    warning: %s\n", plan::WarningText(w).c_str());
  }
}

void PrintSummary(const plan::TrialPlan& plan) {
  for (const std::string& said : plan::PlanAssumptions(plan)) {
    std::printf("note: this plan %s\n", said.c_str());
  }
  if (plan.source == plan::CatchSource::kFieldCount ||
      plan.source == plan::CatchSource::kFieldRate) {
    std::printf("catch probability q = %s, solved on combination %lld\n",
                Range(plan.catch_probability).c_str(),
                static_cast<long long>(plan.calibration_combination));
  }
  std::optional<int64_t> combination;
  double density = -1;
  std::optional<double> dispersion = -1;
  for (const plan::PlanRow& row : plan.rows) {
    if (row.result) {
      const int64_t c = row.result->combination;
      if (std::find(plan.plotted_combinations.begin(), plan.plotted_combinations.end(), c) ==
          plan.plotted_combinations.end()) {
        continue;
      }
      if (combination != c || row.density != density) {
        combination = c;
        density = row.density;
        dispersion = -1;
        std::printf(
            "combination %lld%s at %s per km2: %s caught per soak, P(>=1) %s\n",
            static_cast<long long>(c),
            row.draws > 1
                ? (" (a point of " + std::to_string(row.draws) + " draws, their mean)").c_str()
                : "",
            ReadableText(density).c_str(), Range(row.per_soak).c_str(),
            ReadableText(row.at_least_one.value).c_str());
      }
    } else if (density != 0) {
      density = 0;
      std::printf("%s caught per control soak, P(>=1) %s\n", Range(row.per_soak).c_str(),
                  ReadableText(row.at_least_one.value).c_str());
    }
    if (row.dispersion != dispersion) {
      dispersion = row.dispersion;
      if (dispersion) {
        std::printf(" negative-binomial catches, k = %s:\n", ReadableText(*dispersion).c_str());
      }
    }
    PrintRow(plan, row);
  }
}

// Runs work that may raise a plan::SettingsProblem, raising it again as an InputError that names
// the settings by their options ("--observed-catches needs --observed-soaks").
void WithOptionNames(const std::function<void()>& work) {
  try {
    work();
  } catch (const plan::SettingsProblem& problem) {
    throw InputError(problem.Said([](std::string_view key) {
      const plan::PlanOption* option = plan::FindPlanOption(key);
      return option ? std::string(option->option) : std::string(key);
    }));
  }
}

// Says before it starts that a plan will take more than an hour.
void SayLongWork(const plan::PlanWork& work) {
  if (work.seconds <= 3600) return;
  std::fprintf(stderr,
               "zelmora-study plan: this plan is expected to take about %s hours (%lld rows, "
               "%lld of them simulated); Ctrl-C stops it\n",
               ReadableText(std::round(work.seconds / 360) / 10).c_str(),
               static_cast<long long>(work.rows), static_cast<long long>(work.simulated_rows));
}

int RunPlan(const PlanCommandOptions& options) {
  InstallStopSignals();
  return Reported(
      "zelmora-study plan",
      [&]() -> int {
        const plan::PlanSettings settings = plan::PlanSettingsOf(options.plan);
        const bool has_study = !options.results.empty();
        WithOptionNames([&] { plan::ValidatePlanSettings(settings, has_study); });
        if (options.out && options.out->empty())
          throw InputError("--out: an empty name; name the folder for the plan");
        if (options.report && options.report->empty())
          throw InputError("--report: an empty name; name the file for the report");
        DiskFileSystem files;
        if (options.report && !options.overwrite && files.Read(*options.report)) {
          throw InputError("--report: " + *options.report +
                           " exists; name another file, or replace it with --overwrite");
        }
        std::optional<plan::ResultsTable> table;
        report::PlanSource source;
        const std::filesystem::path results(options.results);
        if (has_study) {
          plan::PlannedStudy study = ReadStudy(files, results, options.allow_incomplete);
          table = std::move(study.table);
          source.results = results.string();
          source.study_complete = study.complete;
        }
        if (!has_study && !options.out) {
          throw InputError("--out is needed for a plan without a study's results");
        }
        const std::filesystem::path folder = options.out ? std::filesystem::path(*options.out)
                                             : results.has_parent_path()
                                                 ? results.parent_path()
                                                 : std::filesystem::path(".");
        const plan::PlanEvents events = PlanProgressEvents("zelmora-study plan");
        plan::TrialPlan trial_plan;
        std::vector<std::filesystem::path> written;
        SayLongWork(plan::EstimatePlanWork(table, settings));
        try {
          WithOptionNames([&] { trial_plan = plan::MakeTrialPlan(table, settings, events); });
          trial_plan.study_complete = source.study_complete;
          written = report::WritePlanFiles(
              files, table, trial_plan, source, folder, events.stop_requested,
              options.overwrite ? report::EarlierPlan::kReplace : report::EarlierPlan::kRefuse);
          if (options.report) {
            report::WritePlanReport(files, *options.report, table, trial_plan, source,
                                    report::DefaultQuestion(settings), events.stop_requested);
          }
        } catch (const plan::PlanStopped& stopped) {
          std::fprintf(stderr, "zelmora-study plan: %s\n", stopped.what());
          return kStoppedExitCode;
        } catch (const EarlierFilesInTheWay& refusal) {
          throw InputError(std::string(refusal.what()) + " with --overwrite");
        }
        const auto combinations = table ? static_cast<int64_t>(table->rows.size()) : 0;
        if (report::TooManyToChart(combinations)) {
          std::fprintf(stderr, "zelmora-study plan: %s\n",
                       report::ChartsSkippedNote(combinations).c_str());
        }
        PrintSummary(trial_plan);
        std::printf("wrote plan.csv, plan.json and %zu charts (SVG and PNG) in %s\n",
                    (written.size() - 2) / 2, folder.c_str());
        if (options.report) std::printf("wrote the report %s\n", options.report->c_str());
        return 0;
      },
      InputMessage::kWithFullStop);
}

}  // namespace

plan::PlanEvents PlanProgressEvents(const char* program) {
  using Clock = std::chrono::steady_clock;
  auto last = std::make_shared<Clock::time_point>(Clock::now());
  plan::PlanEvents events;
  events.progress = [program, last](const plan::PlanProgress& p) {
    if (Clock::now() - *last < std::chrono::seconds(2)) return;
    *last = Clock::now();
    std::string line = std::to_string(p.combinations_done) + " of " +
                       std::to_string(p.combinations) + " combinations planned (row " +
                       std::to_string(std::min(p.rows_done + 1, p.rows)) + " of " +
                       std::to_string(p.rows);
    if (p.simulated_trials > 0) {
      line += ", " + std::to_string(p.simulated_trials) + " trials simulated";
    }
    std::fprintf(stderr, "%s: %s)\n", program, line.c_str());
  };
  events.stop_requested = [] { return StopSignalled(); };
  return events;
}

void AddPlanCommand(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<PlanCommandOptions>();
  CLI::App* command = app.add_subcommand(
      "plan",
      "Expected catch per net soak and net soaks per trial arm from a study's results.csv; "
      "writes plan.csv and charts (SVG and PNG) into the results file's folder or --out.");
  command
      ->add_option("results", options->results,
                   "results.csv of a study; none with --control-rate or field counts alone")
      ->type_name("FILE");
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
  }
  command
      ->add_option("--out", options->out,
                   "folder for plan.csv and the charts [default: the results file's folder]")
      ->type_name("DIR");
  command->add_option("--report", options->report, "a PDF report of the plan to hand on")
      ->type_name("FILE");
  command->add_flag("--allow-incomplete", options->allow_incomplete,
                    "plan on a study that has not finished, or whose study.json is missing (its "
                    "files say so)");
  command->add_flag("--overwrite", options->overwrite,
                    "replace an earlier plan's files in the folder (those its plan.json lists) "
                    "and the --report file instead of refusing them; files of others are never "
                    "touched");
  command->callback([options, &exit_code] { exit_code = RunPlan(*options); });
}

}  // namespace zelmora::cli
