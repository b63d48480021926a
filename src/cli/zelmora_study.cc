// zelmora-study: studies over any parameter grid, with 95 % intervals, on every core and on a
// cluster, on the same simulation core as the desktop program.
//
//   zelmora-study run [STUDY.toml] [--net-length 1000,2500,5000] [--soak-hours 12:24:4] …
//   zelmora-study merge FOLDER
//   zelmora-study plan FOLDER/results.csv --density 0.5,1,2 …
//
// Exit status: 0 done, 1 failed, 2 bad input (nothing written), 130 stopped by a signal.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/plan_command.h"
#include "cli/standard_streams.h"
#include "cli/study_run.h"
#include "study/study_definition.h"
#include "support/nearest_name.h"

namespace zelmora::cli {
namespace {

// What a parameter option takes, and its default: the settings field's initial text.
std::string ValuesHelp(const StudyParameterInfo& info) {
  return std::string(info.help) + " — one value, a list a,b,c or a range from:to:step [default: " +
         std::string(InfoOf(info.field).default_text) + "]";
}

// The long names of the options of command, for a suggestion.
std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// The first option of the command line that its subcommand does not know, with the nearest
// one it does; nothing when every option is known (or no subcommand is named).
std::optional<std::string> UnknownOption(const CLI::App& app, int argc, char** argv) {
  const CLI::App* command = nullptr;
  for (int at = 1; at < argc; ++at) {
    const std::string arg = argv[at];
    if (arg == "--") return std::nullopt;
    if (!command) {
      if (!arg.starts_with("-")) {
        const std::vector<const CLI::App*> named =
            app.get_subcommands([&arg](const CLI::App* sub) { return sub->get_name() == arg; });
        if (named.empty()) return std::nullopt;
        command = named.front();
      }
      continue;
    }
    if (!arg.starts_with("--")) continue;
    const std::string name = arg.substr(0, arg.find('='));
    std::vector<std::string> known = OptionNames(*command);
    known.push_back("--help");
    if (std::find(known.begin(), known.end(), name) == known.end())
      return name + ": not an option of " + command->get_name() + DidYouMean(name, known);
  }
  return std::nullopt;
}

int Run(int argc, char** argv) {
  CLI::App app{
      "Studies of the bycatch simulation: a grid over any of the animal's and the net's "
      "parameters, many animals per combination, the share caught with its 95 % interval and "
      "the effective catch area per net soak, on every core, or in shards on a cluster."};
  app.require_subcommand(1);
  int exit_code = 0;

  StudyRunOptions run_options;
  CLI::App* run = app.add_subcommand(
      "run",
      "Runs a study defined in a TOML file (see examples/) and/or by options (which override "
      "the file's keys), a grid of at most 1000000 combinations, and writes results.csv and "
      "study.json into a folder. A study file's [uncertain] table gives real-valued parameters "
      "(speed, the pingers' and response's numbers) a distribution instead of values: "
      "draws = N and, say, response_level50 = { distribution = \"uniform\", low = 85, "
      "high = 120 } (normal: mean, sd; lognormal: median, sdlog or low95, high95; triangular: "
      "low, mode, high), each cut to the parameter's range; every grid point then runs the same "
      "N draws, a Latin hypercube from the seed, the draws varying fastest.");
  run->add_option("study", run_options.study_file, "study file (TOML)")->check(CLI::ExistingFile);
  for (const StudyParameterInfo& info : kStudyParameters) {
    const std::string key(info.key);
    run->add_option_function<std::string>(
        std::string(info.option),
        [&run_options, key](const std::string& text) { run_options.keys[key] = text; },
        ValuesHelp(info));
  }
  for (const DeterrentParameterInfo& info : kDeterrentParameters) {
    const std::string key(info.key);
    std::string help(info.help);
    if (!info.default_text.empty()) help += " [default: " + std::string(info.default_text) + "]";
    if (info.parameter != DeterrentParameter::kPingerPositions)
      help += " — one value, a list a,b,c or a range from:to:step";
    run->add_option_function<std::string>(
        std::string(info.option),
        [&run_options, key](const std::string& text) { run_options.keys[key] = text; }, help);
  }
  const auto add_key = [&](const char* option, const std::string& key, const char* help) {
    run->add_option_function<std::string>(
        option, [&run_options, key](const std::string& text) { run_options.keys[key] = text; },
        help);
  };
  add_key("--algorithm", "algorithm",
          "turn algorithm, or a list: random, ahead, directional [default: ahead]");
  add_key("--trials", "trials",
          "animals per combination, a fixed number, 1 to 1000000000000 [default: 10000]");
  add_key("--half-width", "half_width",
          "precision target instead of a fixed number: run blocks of trials until the 95 % "
          "interval's half-width is at most this many percentage points");
  add_key("--relative-half-width", "relative_half_width",
          "precision target: half-width at most this share of % caught (0.05 = 5 %)");
  add_key("--max-trials", "max_trials",
          "the most trials per combination under a precision target, at most 1000000000000 "
          "[default: 10000000]");
  add_key("--block", "block",
          "trials per block, the unit of work and of the precision check, 1 to 1000000000000 "
          "[default: 1000]");
  add_key("--seed", "seed", "the study's seed, 0 to 18446744073709551615 [default: 1]");
  run->add_option("--threads", run_options.threads,
                  "threads, at most 256 are used [default: one per core]")
      ->check(CLI::PositiveNumber);
  run->add_option("--out", run_options.out,
                  "folder for the results [default: the study file's name without .toml, or "
                  "'study']");
  run->add_option("--shard", run_options.shard,
                  "run only shard K of N (K/N): every N-th combination from the K-th; "
                  "'merge' joins the shards");
  run->add_flag("--resume", run_options.resume,
                "continue a stopped study in the folder, keeping its completed combinations "
                "(a folder without a study starts it)");
  run->add_flag("--overwrite", run_options.overwrite,
                "replace the files of an earlier study in the folder (results, records, plan "
                "and charts, as its records list them) instead of refusing them; files of "
                "others are never touched");
  run->callback([&] { exit_code = RunStudyCommand(run_options); });

  std::string merge_folder;
  CLI::App* merge = app.add_subcommand(
      "merge", "Joins the shards of a study in a folder into results.csv and study.json.");
  merge->add_option("folder", merge_folder, "the folder the shards wrote into")
      ->required()
      ->check(CLI::ExistingDirectory);
  merge->callback([&] { exit_code = MergeStudyCommand(merge_folder); });

  AddPlanCommand(app, exit_code);

  if (const std::optional<std::string> unknown = UnknownOption(app, argc, argv)) {
    std::fprintf(stderr, "zelmora-study: %s\n", unknown->c_str());
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::RequiredError& error) {
    if (!app.get_subcommands().empty()) return app.exit(error) == 0 ? 0 : 2;
    std::fprintf(stderr,
                 "zelmora-study: a subcommand is required: run, merge or plan (see "
                 "--help)\n");
    return 2;
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }
  return WithStandardOutputWritten("zelmora-study", exit_code);
}

}  // namespace
}  // namespace zelmora::cli

int main(int argc, char** argv) {
  zelmora::cli::OpenClosedStandardStreams();
  return zelmora::cli::Run(argc, argv);
}
