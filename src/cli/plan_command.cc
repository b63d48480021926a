#include "cli/plan_command.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "cli/failure_exit.h"
#include "plan/input_error.h"
#include "plan/number_format.h"
#include "plan/trial_plan.h"
#include "report/plan_files.h"
#include "support/file_system.h"
#include "support/number_text.h"

namespace zelmora::cli {
namespace {

using plan::InputError;
using plan::ReadableText;

// The options as typed; numbers are read here, whatever the process locale.
struct PlanOptions {
  std::string results;
  std::vector<std::string> density, reduction, combination;
  std::string alpha, power, dispersion, catch_probability, observed_rate, observed_density,
      observed_combination, allocation, treatment_soak_factor, simulations, seed, out;
};

template <class T>
T NumberOf(const std::string& option, const std::string& text) {
  const std::optional<T> value = ParseNumber<T>(text);
  if (!value) {
    throw InputError(option + ": \"" + text + "\" is not " +
                     (std::is_floating_point_v<T> ? "a number" : "a whole number"));
  }
  return *value;
}

template <class T>
void ReadOptional(const std::string& option, const std::string& text, std::optional<T>& field) {
  if (!text.empty()) field = NumberOf<T>(option, text);
}

template <class T>
void ReadValue(const std::string& option, const std::string& text, T& field) {
  if (!text.empty()) field = NumberOf<T>(option, text);
}

template <class T>
void ReadList(const std::string& option, const std::vector<std::string>& texts,
              std::vector<T>& field) {
  if (texts.empty()) return;
  field.clear();
  for (const std::string& text : texts) field.push_back(NumberOf<T>(option, text));
}

plan::PlanSettings SettingsOf(const PlanOptions& o) {
  plan::PlanSettings s;
  ReadList("--density", o.density, s.density);
  ReadList("--reduction", o.reduction, s.reduction);
  ReadList("--combination", o.combination, s.combination);
  ReadValue("--alpha", o.alpha, s.alpha);
  ReadValue("--power", o.power, s.power);
  ReadOptional("--dispersion", o.dispersion, s.dispersion);
  ReadOptional("--catch-probability", o.catch_probability, s.catch_probability);
  ReadOptional("--observed-rate", o.observed_rate, s.observed_rate);
  ReadOptional("--observed-density", o.observed_density, s.observed_density);
  ReadOptional("--observed-combination", o.observed_combination, s.observed_combination);
  ReadValue("--allocation", o.allocation, s.allocation);
  ReadValue("--treatment-soak-factor", o.treatment_soak_factor, s.treatment_soak_factor);
  ReadValue("--simulations", o.simulations, s.simulations);
  ReadValue("--seed", o.seed, s.seed);
  return s;
}

}  // namespace

plan::PlanSettings PlanSettingsOf(const std::map<std::string, std::vector<std::string>>& texts) {
  PlanOptions o;
  const std::map<std::string, std::vector<std::string>*> lists = {
      {"density", &o.density}, {"reduction", &o.reduction}, {"combination", &o.combination}};
  const std::map<std::string, std::string*> values = {
      {"alpha", &o.alpha},
      {"power", &o.power},
      {"dispersion", &o.dispersion},
      {"catch_probability", &o.catch_probability},
      {"observed_rate", &o.observed_rate},
      {"observed_density", &o.observed_density},
      {"observed_combination", &o.observed_combination},
      {"allocation", &o.allocation},
      {"treatment_soak_factor", &o.treatment_soak_factor},
      {"simulations", &o.simulations},
      {"seed", &o.seed}};
  for (const auto& [key, given] : texts) {
    if (const auto list = lists.find(key); list != lists.end()) {
      *list->second = given;
    } else if (const auto value = values.find(key); value != values.end() && given.size() == 1) {
      *value->second = given.front();
    } else {
      throw InputError(value != values.end() ? key + ": one value, not a list"
                                             : key + ": not a key of a plan");
    }
  }
  return SettingsOf(o);
}

namespace {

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

int RunPlan(const PlanOptions& options) {
  return Reported(
      "zelmora-study plan",
      [&] {
        const plan::PlanSettings settings = SettingsOf(options);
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
        const plan::TrialPlan trial_plan = plan::MakeTrialPlan(table, settings);
        const std::vector<std::filesystem::path> written =
            report::WritePlanFiles(files, table, trial_plan, folder);
        PrintSummary(trial_plan);
        std::printf("wrote plan.csv and %zu charts (SVG and PNG) in %s\n", (written.size() - 1) / 2,
                    folder.c_str());
        return 0;
      },
      InputMessage::kWithFullStop);
}

}  // namespace

std::vector<std::filesystem::path> WriteCaughtPercentPlots(const plan::ResultsTable& table,
                                                           const std::filesystem::path& folder) {
  DiskFileSystem files;
  return report::WriteCaughtPercentPlots(files, table, folder);
}

void AddPlanCommand(CLI::App& app, int& exit_code) {
  auto options = std::make_shared<PlanOptions>();
  CLI::App* command = app.add_subcommand(
      "plan",
      "Expected catch per net soak and net soaks per trial arm from a study's results.csv; "
      "writes plan.csv and charts (SVG and PNG) into the results file's folder or --out.");
  command->add_option("results", options->results, "results.csv of a study")
      ->type_name("FILE")
      ->required();
  command
      ->add_option("--density", options->density,
                   "densities where the trial will run, animals per km², e.g. 0.5,1,2")
      ->type_name("D")
      ->required()
      ->delimiter(',');
  command
      ->add_option("--reduction", options->reduction,
                   "reductions of the catch rate to detect, between 0 and 1 [default: 0.5,0.75]")
      ->type_name("R")
      ->delimiter(',');
  command
      ->add_option("--alpha", options->alpha,
                   "significance level of the two-sided test, between 0 and 1 [default: 0.05]")
      ->type_name("A");
  command
      ->add_option("--power", options->power,
                   "power to detect the reduction, between 0 and 1 [default: 0.8]")
      ->type_name("P");
  command
      ->add_option("--dispersion", options->dispersion,
                   "k of negative-binomial catches per soak (variance μ + μ²/k), more than 0 "
                   "[default: Poisson catches]")
      ->type_name("K");
  command
      ->add_option("--catch-probability", options->catch_probability,
                   "q, the chance that an at-risk crossing of the net is a catch, more than 0 "
                   "and at most 1 [default: 1]")
      ->type_name("Q");
  command
      ->add_option("--observed-rate", options->observed_rate,
                   "calibrate q instead: catches per control soak observed in the field")
      ->type_name("C");
  command
      ->add_option("--observed-density", options->observed_density,
                   "animals per km² where --observed-rate was observed")
      ->type_name("D0");
  command
      ->add_option("--observed-combination", options->observed_combination,
                   "the combination whose net and soak match the observed ones (needed when "
                   "the results hold more than one)")
      ->type_name("N");
  command
      ->add_option("--allocation", options->allocation,
                   "treatment soaks per control soak [default: 1]")
      ->type_name("RHO");
  command
      ->add_option("--treatment-soak-factor", options->treatment_soak_factor,
                   "length of a treatment soak over a control soak [default: 1]")
      ->type_name("F");
  command
      ->add_option("--combination", options->combination,
                   "combinations for the density and power charts, e.g. 1,4 [default: all of "
                   "at most 4; else those of smallest, median and largest catch]")
      ->type_name("N")
      ->delimiter(',');
  command
      ->add_option("--simulations", options->simulations,
                   "simulated trials that check each trial size's power, 0 for none "
                   "[default: 10000]")
      ->type_name("N");
  command->add_option("--seed", options->seed, "seed of the simulated trials [default: 1]")
      ->type_name("S");
  command
      ->add_option("--out", options->out,
                   "folder for plan.csv and the charts [default: the results file's folder]")
      ->type_name("DIR");
  command->callback([options, &exit_code] { exit_code = RunPlan(*options); });
}

}  // namespace zelmora::cli
