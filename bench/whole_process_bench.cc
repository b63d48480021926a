// The shipped programs timed as a user runs them, start to exit: zelmora-sweep, and
// zelmora-study on one thread over the sweep's combinations, on each turn algorithm, in ns per
// leg swum. The legs are counted in this process beforehand, by the same model code on the same
// seeds: each trial draws 3 times to start and then once a leg under the random algorithm, twice
// under the biased ones, so the draws tell the legs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "model/arena_drawing.h"
#include "model/canvas.h"
#include "model/field_rules.h"
#include "model/run_preparation.h"
#include "model/sim_params.h"
#include "model/sweep.h"
#include "model/trial.h"
#include "model/turn_algorithms.h"
#include "study/study_definition.h"
#include "study/study_file.h"
#include "study/study_grid.h"
#include "study/trial_stream.h"
#include "support/file_system.h"
#include "support/random.h"
#include "support/real.h"

namespace zelmora {
namespace {

constexpr int32_t kTrials = 2000;  // per combination; 25 combinations, as `--trials 2000`
constexpr uint64_t kSeed = 1;
// The sweep's 25 combinations as study values: soak steps of an hour from 16, and turn ranges
// grown by 5 × j from 0.
constexpr const char* kSoakHours = "16,17,18,19,20";
constexpr const char* kTurnPercents = "0,5,15,30,50";

int64_t LegsOfDraws(int64_t draws, int64_t trials, int32_t algorithm) {
  return (draws - 3 * trials) / (algorithm == TurnRandom ? 1 : 2);
}

// zelmora-sweep's host without its progress display: the fields' default texts, the trials
// and the algorithm as the command line sets them.
class CountingSweepHost final : public SweepHost {
 public:
  CountingSweepHost(SimParams& params, int32_t algorithm) : params_(params), algorithm_(algorithm) {
    for (const FieldInfo& info : kParamFields) texts_[info.field] = std::string(info.default_text);
    texts_[ParamField::kNofTrials] = std::to_string(kTrials);
  }
  void RunFieldHandler(ParamField field) override {
    if (auto normal = ApplyFieldText(field, texts_[field], params_)) texts_[field] = *normal;
  }
  int32_t SelectedTurnAlgorithm() override { return algorithm_; }
  bool TracksDisplayed() override { return false; }
  void AnimalCaught(int32_t) override {}
  void TravelDerived(float) override {}
  void DensityDerived(float) override {}
  void ShowViewer() override {}
  void HideViewer() override {}
  void SweepStarted(int32_t) override {}
  void CombinationDone(int32_t, int32_t) override {}
  void SweepFinished() override {}
  void PumpEvents() override {}
  int32_t StopRequested() override { return 0; }
  void SetStopRequested(int32_t) override {}

 private:
  SimParams& params_;
  std::map<ParamField, std::string> texts_;
  int32_t algorithm_;
};

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The legs of `zelmora-sweep --trials 2000 --seed 1 --algorithm A`: the sweep run here, and the
// draws found by stepping the seeded generator to where it ends. Nothing when its results
// differ from the program's (in folder), which would mean another sweep.
std::optional<int64_t> SweepLegs(int32_t algorithm, const std::filesystem::path& folder) {
  SetModelFloatingPointEnvironment();
  SimParams params;
  CountingSweepHost host(params, algorithm);
  NullCanvas canvas;
  RandomGenerator random;
  const std::filesystem::path results = folder / "counted.txt";
  SweepEnvironment environment{params, host, canvas, random, kSeed, results};
  PrepareRun(params, host);
  RunSweep(environment);
  if (FileText(results) != FileText(folder / kResultsFileName)) return std::nullopt;
  RandomGenerator stepping;
  stepping.SeedMixed(kSeed);
  int64_t draws = 0;
  for (; stepping.State() != random.State(); ++draws) stepping.RandomBelow(0);
  return LegsOfDraws(draws, int64_t{25} * kTrials, algorithm);
}

// A trial's stream that counts its draws (a value, so that a leg loop that takes draws back by
// copying the generator takes back their count too).
struct CountedStream {
  TrialStream stream;
  int64_t draws = 0;
  int32_t RandomBelow(int32_t n) {
    ++draws;
    return stream.RandomBelow(n);
  }
};

class QuietTrialHost final : public TrialHost {
 public:
  explicit QuietTrialHost(int32_t algorithm) : algorithm_(algorithm) {}
  int32_t SelectedTurnAlgorithm() override { return algorithm_; }
  bool TracksDisplayed() override { return false; }
  void AnimalCaught(int32_t) override {}

 private:
  int32_t algorithm_;
};

// The sweep's combinations as a study on algorithm.
StudyDefinition SweepStudy(int32_t algorithm) {
  StudyDefinition definition;
  SetStudyKey(definition, "algorithm", AlgorithmName(algorithm));
  SetStudyKey(definition, "trials", std::to_string(kTrials));
  SetStudyKey(definition, "soak_hours", kSoakHours);
  SetStudyKey(definition, "turn_percent", kTurnPercents);
  SetStudyKey(definition, "seed", std::to_string(kSeed));
  return definition;
}

// The legs of a study of a fixed number of trials: every trial of every combination swum here
// from its stream.
int64_t StudyLegs(const StudyDefinition& definition) {
  SetModelFloatingPointEnvironment();
  const StudyGrid grid(definition);
  const int64_t trials = definition.budget.trials;
  int64_t legs = 0;
  for (int64_t index = 1; index <= grid.Size(); ++index) {
    const Combination c = grid.At(index);
    NullCanvas canvas;
    ArenaDrawing drawing(canvas, c.params, c.step);
    QuietTrialHost host(c.algorithm);
    int32_t catch_count = 0;
    TrialWorld world{c.params, c.step, host, drawing, catch_count};
    int64_t draws = 0;
    for (int64_t t = 0; t < trials; ++t) {
      CountedStream stream{TrialStream(definition.seed, c.key, static_cast<uint64_t>(t))};
      RunTrial(1, world, stream);
      draws += stream.draws;
    }
    legs += LegsOfDraws(draws, trials, c.algorithm);
  }
  return legs;
}

// Times command, run in a scratch folder, and reports ns per leg of legs(folder), counted once
// after the first run.
template <class Legs>
void ProgramPerLeg(benchmark::State& state, const std::string& command, Legs legs) {
  const auto folder = std::filesystem::temp_directory_path() / "zelmora-whole-process-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string in_folder = "cd '" + folder.string() + "' && " + command + " >/dev/null 2>&1";
  std::optional<int64_t> counted;
  for (auto _ : state) {
    if (std::system(in_folder.c_str()) != 0) {
      state.SkipWithError("the program failed");
      break;
    }
    state.PauseTiming();
    if (!counted) counted = legs(folder);
    state.ResumeTiming();
    if (!counted) {
      state.SkipWithError("the legs could not be counted for this run");
      break;
    }
  }
  std::filesystem::remove_all(folder);
  if (!counted) return;
  state.counters["legs"] = static_cast<double>(*counted);
  state.counters["ns_per_leg"] = benchmark::Counter(
      static_cast<double>(*counted),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Sweep(benchmark::State& state) {
  const auto algorithm = static_cast<int32_t>(state.range(0));
  ProgramPerLeg(
      state,
      "'" ZELMORA_SWEEP_BINARY "' --trials " + std::to_string(kTrials) + " --seed " +
          std::to_string(kSeed) + " --algorithm " + std::string(AlgorithmName(algorithm)),
      [algorithm](const std::filesystem::path& folder) { return SweepLegs(algorithm, folder); });
}

void StudyOnOneThread(benchmark::State& state) {
  const auto algorithm = static_cast<int32_t>(state.range(0));
  ProgramPerLeg(state,
                "'" ZELMORA_STUDY_BINARY "' run --threads 1 --out study --overwrite --algorithm " +
                    std::string(AlgorithmName(algorithm)) + " --trials " + std::to_string(kTrials) +
                    " --soak-hours " + kSoakHours + " --turn-percent " + kTurnPercents +
                    " --seed " + std::to_string(kSeed),
                [algorithm](const std::filesystem::path&) -> std::optional<int64_t> {
                  return StudyLegs(SweepStudy(algorithm));
                });
}

// The README's example study as a user runs it, on 1 and on 2 threads: the ratio of the two
// times is what a second core gives, charts and files included.
void ExampleStudy(benchmark::State& state) {
  const int64_t threads = state.range(0);
  ProgramPerLeg(state,
                "'" ZELMORA_STUDY_BINARY "' run '" ZELMORA_EXAMPLE_STUDY
                "' --out study --overwrite --threads " +
                    std::to_string(threads),
                [](const std::filesystem::path&) -> std::optional<int64_t> {
                  DiskFileSystem files;
                  return StudyLegs(ReadStudyFile(files, ZELMORA_EXAMPLE_STUDY));
                });
}

// A few runs of a program on each algorithm: the figures are whole seconds' worth of work.
void OnEachAlgorithm(benchmark::internal::Benchmark* b) {
  b->ArgName("algorithm")
      ->Arg(TurnRandom)
      ->Arg(TurnAheadBias)
      ->Arg(TurnDirectionalBias)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(5);
}
BENCHMARK(Sweep)->Apply(OnEachAlgorithm);
BENCHMARK(StudyOnOneThread)->Apply(OnEachAlgorithm);
BENCHMARK(ExampleStudy)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace zelmora

BENCHMARK_MAIN();
