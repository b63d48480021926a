// Trials that share no generator, swum side by side on one core.
#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "model/trial.h"

namespace zelmora {

namespace trial_detail {

// One trial under way in a lane of SwimSideBySide.
template <class Random, class Turn>
struct Lane {
  int64_t trial;
  Random random;
  Turn turn;
  SinglePoint at;
  int32_t leg;  // the next leg to swim
};

// RunIndependentTrials with the turn of the host's algorithm, kLanes trials at a time. The
// lanes swim a leg each in turn, so that the work of one lane's leg runs while another's waits
// for the results it needs.
template <int kLanes, class MakeRandom, class OnTrial, class Turn>
void SwimSideBySide(TrialWorld& world, int64_t count, MakeRandom& make_random, OnTrial& on_trial,
                    const Turn& turn) {
  using Random = std::invoke_result_t<MakeRandom&, int64_t>;
  using TrialLane = Lane<Random, Turn>;
  const SimParams p = world.params;
  const SoakStepValues step = world.step;
  UndrawnLegs legs(world.drawing, 0);
  int64_t next = 0;

  // Starts trial `next` in the lane; false when none is left.
  const auto start = [&](std::optional<TrialLane> & lane) __attribute__((always_inline)) {
    if (next == count) {
      lane.reset();
      return false;
    }
    Random random = make_random(next);
    const TrackStart from = StartTrack(world, random, false);
    lane.emplace(TrialLane{next++, std::move(random), turn, SinglePoint(from.x, from.y), 1});
    lane->turn.Begin(from.heading);
    return true;
  };
  // Swims the lane's next leg, or ends its trial when the soak is over. Returns whether the
  // trial has ended, reported to on_trial.
  const auto swim = [&](TrialLane & lane) __attribute__((always_inline)) {
    if (lane.leg <= step.SwimCount) [[likely]] {
      const LegEnd end = lane.turn(lane.random, step.StepLen, lane.at);
      const LegEnding ending = SwimLeg(lane.leg++, end, p, step, lane.at, legs);
      if (ending == LegEnding::kSwimsOn) [[likely]]
        return false;
      const bool caught = ending == LegEnding::kCaught;
      if (caught) CountCatch<false>(world, legs, {lane.at.x, lane.at.y}, end);
      on_trial(lane.trial, caught);
      return true;
    }
    on_trial(lane.trial, false);
    return true;
  };

  std::optional<TrialLane> lanes[kLanes];
  bool full = true;
  for (std::optional<TrialLane>& lane : lanes) full = start(lane) && full;
  // Every lane swims a leg in turn, until a trial ends with none left to start in its lane.
  while (full) {
#pragma GCC unroll 8
    for (std::optional<TrialLane>& lane : lanes) {
      if (swim(*lane)) [[unlikely]]
        full = start(lane);
    }
  }
  // The trials still under way, one after another.
  for (std::optional<TrialLane>& lane : lanes) {
    if (lane)
      while (!swim(*lane)) {
      }
  }
}

}  // namespace trial_detail

// Swims trials 0 … count - 1 of one combination, trial t from its own generator make_random(t),
// and calls on_trial(t, caught) as each ends: in the order they end, which need not be trial
// order. Each trial makes exactly the draws and legs, and ends exactly as, RunTrial with the
// same generator would: its own numbers are untouched by the others'.
//
// Trials that share no generator need not be swum one after another: the legs of a few are
// interleaved, so that one trial's turn, rounding and net tests run while another's leg waits
// for its sine and cosine, and the core is kept busy.
//
// Draws nothing (interleaved tracks have no order to be drawn in) and reads the host's turn
// algorithm once, for every trial. A catch counts in world.catch_count and the host hears of it,
// as in RunTrial. Raises the failures of RunTrial; the first one raised ends the run, and the
// trials under way with it.
template <class MakeRandom, class OnTrial>
void RunIndependentTrials(TrialWorld& world, int64_t count, MakeRandom&& make_random,
                          OnTrial&& on_trial) {
  trial_detail::WithTurnOf(world.host.SelectedTurnAlgorithm(), world, [&](const auto& turn) {
    trial_detail::SwimSideBySide<2>(world, count, make_random, on_trial, turn);
  });
}

}  // namespace zelmora
