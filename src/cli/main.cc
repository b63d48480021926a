// zelmora-sweep: one sweep without windows, on the same simulation core as the desktop program.
// Each parameter option takes the text a user would type into the settings window's field and
// goes through the same field rule; the Run preparation runs first, then the sweep, which writes
// BC.txt in the current folder.
//
// Exit status: 0 when the sweep finished, 1 on a failure (its message on standard error, or a
// summary that could not be written), 2 for a command-line error (among them no trials and a
// negative number of steps), 130 when SIGINT, SIGTERM or SIGHUP stopped it after the current
// trial.
#include <CLI/CLI.hpp>

#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/console_host.h"
#include "cli/failure_exit.h"
#include "cli/standard_streams.h"
#include "cli/stop_signals.h"
#include "model/canvas.h"
#include "model/field_rules.h"
#include "model/run_preparation.h"
#include "model/sweep.h"
#include "model/turn_algorithms.h"
#include "support/failure.h"
#include "support/number_text.h"
#include "support/random.h"
#include "support/real.h"

namespace zelmora::cli {
namespace {

struct FieldOption {
  ParamField field;
  const char* name;
  const char* help;
  // The least value the command line takes, as the field's rule reads the text: a sweep of no
  // trials or of a negative number of steps has no result to write. (The desktop program runs
  // them as its fields' rules say.)
  std::optional<int32_t> least = std::nullopt;
};

// A check that the field's rule reads text as at least least.
CLI::Validator AtLeastByFieldRule(ParamField field, int32_t least) {
  return CLI::Validator(
      [field, least](const std::string& text) {
        SimParams params;
        (void)ApplyFieldText(field, text, params);
        const int32_t value = field == ParamField::kNofTrials ? params.NofTrials : params.Steps;
        return value >= least
                   ? std::string()
                   : "'" + text + "' runs as " + IntText(value) + "; at least " + IntText(least);
      },
      "");
}

constexpr FieldOption kFieldOptions[] = {
    {ParamField::kSpeed, "--speed", "swimming speed, metres per second"},
    {ParamField::kTurnInt, "--turn-interval", "turn interval, seconds (2 to 28800)"},
    {ParamField::kCompass, "--bias-direction", "bias direction, whole degrees"},
    {ParamField::kTurnRange, "--turn-percent", "turn percentage, per cent of half a turn"},
    {ParamField::kRisk, "--risk", "intervals at risk per dive cycle"},
    {ParamField::kSafe, "--safe", "safe intervals per dive cycle"},
    {ParamField::kNetLength, "--net-length", "net length, metres (100 to 25000)"},
    {ParamField::kSoakHours, "--soak-hours", "soak time, hours"},
    {ParamField::kNofTrials, "--trials", "trials (animals) per combination", 1},
    {ParamField::kSteps, "--steps", "sweep steps: (steps + 1)^2 combinations", 0},
};

// The regional decimal separator, as the C library's LC_NUMERIC gives it.
std::string DecimalSeparator() {
  std::setlocale(LC_NUMERIC, "");
  const char* point = std::localeconv()->decimal_point;
  std::string separator = point && *point ? point : ".";
  std::setlocale(LC_NUMERIC, "C");
  return separator;
}

int Run(int argc, char** argv) {
  CLI::App app{
      "Runs one sweep of the bycatch simulation without windows and writes BC.txt in the "
      "current folder: one line per combination of soak time and turn percentage, with the "
      "density one animal stands for and the percentage caught."};
  std::map<ParamField, std::string> texts;
  for (const FieldOption& option : kFieldOptions) {
    texts[option.field] = std::string(InfoOf(option.field).default_text);
    CLI::Option* added =
        app.add_option(option.name, texts[option.field], option.help)->capture_default_str();
    if (option.least) added->check(AtLeastByFieldRule(option.field, *option.least), "");
  }
  std::string algorithm(AlgorithmName(TurnAheadBias));
  std::vector<std::string> algorithm_names;
  std::string algorithm_help = "turn algorithm:";
  for (const TurnAlgorithmInfo& info : kTurnAlgorithms) {
    algorithm_names.emplace_back(info.name);
    algorithm_help += std::string(algorithm_names.size() == 1                        ? " "
                                  : algorithm_names.size() == kTurnAlgorithms.size() ? " or "
                                                                                     : ", ") +
                      std::string(info.name);
    if (info.help != info.name) algorithm_help += " (" + std::string(info.help) + ")";
  }
  app.add_option("--algorithm", algorithm, algorithm_help)
      ->check(CLI::IsMember(algorithm_names))
      ->capture_default_str();
  std::optional<uint64_t> seed;
  app.add_option_function<std::string>(
         "--seed", [&seed](const std::string& text) { seed = ParseNumber<uint64_t>(text); },
         "seed of the random generator (0 to 18446744073709551615), for a repeatable run "
         "[default: from the clock, printed at the end]")
      ->check(
          [](const std::string& text) {
            return ParseNumber<uint64_t>(text) ? std::string()
                                               : "a seed is a whole number from 0 to "
                                                 "18446744073709551615, not '" +
                                                     text + "'";
          },
          "SEED");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : 2;
  }

  const TurnAlgorithm turn_algorithm = *AlgorithmByName(algorithm);
  const uint64_t used_seed = seed.value_or(MillisecondsSinceMidnightUtc());
  InstallStopSignals();
  SetModelFloatingPointEnvironment();

  SimParams params;
  ConsoleHost host(params, texts, turn_algorithm);
  NullCanvas canvas;
  RandomGenerator random;
  SweepEnvironment environment{params, host, canvas, random, used_seed};
  const auto started = std::chrono::steady_clock::now();
  try {
    PrepareRun(params, host);
    std::fprintf(stderr, "Travel to net %s km; one animal stands for %s animals / sq km\n",
                 TravelText(*host.Travel()).c_str(),
                 RealText(*host.Density(), DecimalSeparator()).c_str());
    const SweepEnding ending = RunSweep(environment);
    host.EndProgress();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const RunProgress& figures = host.Figures();
    std::printf(
        "%s: %lld of %lld combinations, %lld trials, %lld caught, seed %llu, %.1f s; "
        "results in %s\n",
        ending == SweepEnding::kFinished ? "Finished" : "Stopped",
        static_cast<long long>(figures.combinations_done),
        static_cast<long long>(figures.combinations), static_cast<long long>(figures.trials_done),
        static_cast<long long>(figures.caught), static_cast<unsigned long long>(used_seed), seconds,
        kResultsFileName);
    return WithStandardOutputWritten("zelmora-sweep",
                                     ending == SweepEnding::kFinished ? 0 : kStoppedExitCode);
  } catch (...) {
    host.EndProgress();
    return ReportFailure("zelmora-sweep", std::current_exception());
  }
}

}  // namespace
}  // namespace zelmora::cli

int main(int argc, char** argv) {
  zelmora::cli::OpenClosedStandardStreams();
  return zelmora::cli::Run(argc, argv);
}
