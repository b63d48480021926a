#include "model/sweep.h"

#include <algorithm>
#include <cstdint>

#include "model/arena_drawing.h"
#include "model/run_preparation.h"
#include "model/soak_step.h"
#include "model/trial.h"
#include "support/failure.h"
#include "support/int32.h"
#include "support/number_text.h"
#include "support/real.h"
#include "support/results_file.h"

namespace zelmora {

namespace {

// The number of combinations, (steps + 1)², refused when it does not fit 32 bits.
int32_t CombinationCount(int32_t steps) {
  const int64_t side = int64_t{steps} + 1;
  if (side * side > INT32_MAX) {
    RaiseLimit("Too many steps: (Steps + 1) x (Steps + 1) combinations must stay within " +
               IntText(INT32_MAX));
  }
  return static_cast<int32_t>(side * side);
}

// The soak step's SoakMins, SoakMins + 60 × k, refused beyond what a sweep can count in
// seconds.
int32_t GrownSoakMinutes(int32_t soak_mins, int64_t k) {
  constexpr int64_t kMostMinutes = INT32_MAX / 60;
  const int64_t grown = soak_mins + 60 * k;
  if (grown > kMostMinutes) {
    RaiseLimit("Soak time too long: a sweep counts at most " + IntText(kMostMinutes) +
               " minutes, " + IntText(kMostMinutes * 60) + " seconds");
  }
  return static_cast<int32_t>(grown);
}

}  // namespace

std::string ResultLine(const CombinationResult& result) {
  const SimParams& p = result.params;
  const Real percent_caught = Divide(result.caught, p.NofTrials * 0.01L);
  std::string line;
  for (const int32_t field :
       {p.Risk, p.Safe, p.TurnInt, p.TurnRange, result.step.SwimCount, p.Length}) {
    line += IntText(field);
    line += ',';
  }
  line += RealText(p.SoakMins, ".") + ',';
  line += RealText(p.Density, ".") + ',';
  line += RealText(p.Speed, ".") + ',';
  line += RealText(percent_caught, ".");
  return line;
}

SweepEnding RunSweep(SweepEnvironment& env) {
  SimParams& p = env.params;
  SweepHost& host = env.host;

  host.SweepStarted(CombinationCount(p.Steps));
  host.SetStopRequested(0);
  ResultsFile results(env.results_path);
  results.WriteLine(kResultsHeader);
  if (env.seed) {
    env.random.SeedMixed(*env.seed);
  } else {
    env.random.SeedFromClock();
  }
  int32_t runs_left = CombinationCount(p.Steps);

  SoakStepValues step;
  ArenaDrawing drawing(env.canvas, p, step);
  int32_t catch_count = 0;
  TrialWorld world{p, step, host, drawing, catch_count};

  // Each loop's count is fixed when the loop starts; a field edited during the sweep changes
  // the counts of loops that start later.
  const int64_t soak_steps = int64_t{p.Steps} + 1;
  for (int64_t k = 0; k < soak_steps; ++k) {
    if (!host.TracksDisplayed()) host.HideViewer();
    p.SoakMins = GrownSoakMinutes(p.SoakMins, k);
    DeriveSoakStep(p, step);
    host.RunFieldHandler(ParamField::kTurnRange);

    const int64_t turn_steps = int64_t{p.Steps} + 1;
    for (int64_t j = 0; j < turn_steps; ++j) {
      p.TurnRange = WrapAdd(p.TurnRange, WrapMul(5, static_cast<int32_t>(j)));
      if (p.TurnRange > 100) p.TurnRange = 100;
      catch_count = 0;
      drawing.ClearArena(host.TracksDisplayed());

      const int32_t trials = p.NofTrials;
      for (int32_t t = 1; t <= trials; ++t) {
        RunTrial(t, world, env.random);
        host.PumpEvents();
        if (host.StopRequested() == 1) {
          results.Close();
          return SweepEnding::kStopped;
        }
      }
      runs_left = WrapSub(runs_left, 1);
      host.CombinationDone(runs_left, CombinationCount(p.Steps));
      results.WriteLine(
          ResultLine({host.SelectedTurnAlgorithm(), p, step, std::max(trials, 0), catch_count}));
      // Events arrive only between trials, so on the desktop a request seen here was already
      // seen after the last trial; a host whose stop comes from outside (a signal) is heard
      // here even when a combination runs no trial.
      if (host.StopRequested() == 1) {
        results.Close();
        return SweepEnding::kStopped;
      }
    }
  }
  results.Close();
  host.SweepFinished();
  return SweepEnding::kFinished;
}

}  // namespace zelmora
