// zelmora-study: studies over any parameter grid, with 95 % intervals, on every core and on a
// cluster, on the same simulation core as the desktop program.
//
//   zelmora-study run [STUDY.toml] [--net-length 1000,2500,5000] [--soak-hours 12:24:4] …
//   zelmora-study merge FOLDER
//   zelmora-study plan FOLDER/results.csv --density 0.5,1,2 …
//
// Exit status: 0 done, 1 failed, 2 bad input (nothing written), 130 stopped by a signal.
#include <CLI/CLI.hpp>

#include <string>

#include "cli/plan_command.h"
#include "cli/standard_streams.h"
#include "cli/study_run.h"
#include "study/study_definition.h"

namespace zelmora::cli {
namespace {

constexpr const char* kValuesHelp =
    " — one value, a list a,b,c or a range from:to:step [default: the settings window's]";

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
      "the file's keys), and writes results.csv and study.json into a folder.");
  run->add_option("study", run_options.study_file, "study file (TOML)")->check(CLI::ExistingFile);
  for (const StudyParameterInfo& info : kStudyParameters) {
    const std::string key(info.key);
    run->add_option_function<std::string>(
        std::string(info.option),
        [&run_options, key](const std::string& text) { run_options.keys[key] = text; },
        std::string(info.help) + kValuesHelp);
  }
  const auto add_key = [&](const char* option, const std::string& key, const char* help) {
    run->add_option_function<std::string>(
        option, [&run_options, key](const std::string& text) { run_options.keys[key] = text; },
        help);
  };
  add_key("--algorithm", "algorithm",
          "turn algorithm, or a list: random, ahead, directional [default: ahead]");
  add_key("--trials", "trials", "animals per combination, a fixed number [default: 10000]");
  add_key("--half-width", "half_width",
          "precision target instead of a fixed number: run blocks of trials until the 95 % "
          "interval's half-width is at most this many percentage points");
  add_key("--relative-half-width", "relative_half_width",
          "precision target: half-width at most this share of % caught (0.05 = 5 %)");
  add_key("--max-trials", "max_trials",
          "the most trials per combination under a precision target [default: 10000000]");
  add_key("--block", "block",
          "trials per block, the unit of work and of the precision check [default: 1000]");
  add_key("--seed", "seed", "the study's seed, 0 to 18446744073709551615 [default: 1]");
  run->add_option("--threads", run_options.threads, "threads [default: one per core]")
      ->check(CLI::PositiveNumber);
  run->add_option("--out", run_options.out,
                  "folder for the results [default: the study file's name without .toml, or "
                  "'study']");
  run->add_option("--shard", run_options.shard,
                  "run only shard K of N (K/N): every N-th combination from the K-th; "
                  "'merge' joins the shards");
  run->add_flag("--resume", run_options.resume,
                "continue a stopped study in the folder, keeping its completed combinations");
  run->callback([&] { exit_code = RunStudyCommand(run_options); });

  std::string merge_folder;
  CLI::App* merge = app.add_subcommand(
      "merge", "Joins the shards of a study in a folder into results.csv and study.json.");
  merge->add_option("folder", merge_folder, "the folder the shards wrote into")
      ->required()
      ->check(CLI::ExistingDirectory);
  merge->callback([&] { exit_code = MergeStudyCommand(merge_folder); });

  AddPlanCommand(app, exit_code);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }
  return exit_code;
}

}  // namespace
}  // namespace zelmora::cli

int main(int argc, char** argv) {
  zelmora::cli::OpenClosedStandardStreams();
  return zelmora::cli::Run(argc, argv);
}
