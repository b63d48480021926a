// One trial: one simulated animal swum through one soak of the net.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <type_traits>

#include "model/arena_drawing.h"
#include "model/heading_leg.h"
#include "model/heading_table.h"
#include "model/net_tests.h"
#include "model/sim_params.h"
#include "model/sweep_host.h"
#include "support/int32.h"
#include "support/real.h"

namespace zelmora {

// What a generator must offer a trial: the program's RandomGenerator, or a scripted one.
template <class R>
concept RandomSource = requires(R r, int32_t n) {
  { r.RandomBelow(n) } -> std::same_as<int32_t>;
};

// The legs of a track swum but not drawn yet. A call out of the leg loop makes the compiler
// save the loop's whole x87 register stack around it, which would cost more than the drawing
// itself; collecting the ends and drawing them in batches keeps that out of the loop. Nothing
// else reaches the canvas between the legs of a trial, so it receives the same calls in the
// same order as when every leg is drawn at once.
class PendingLegs {
 public:
  PendingLegs(ArenaDrawing& drawing, int32_t trial_number)
      : drawing_(drawing), trial_number_(trial_number) {}
  // Draws what is pending also when a failure ends the trial: what was swum before it stays
  // drawn.
  ~PendingLegs() {
    try {
      Draw();
    } catch (...) {
      // the failure that ends the trial is the one reported
    }
  }
  PendingLegs(const PendingLegs&) = delete;
  PendingLegs& operator=(const PendingLegs&) = delete;

  void Add(float xe, float ye) {
    ends_[count_++] = {xe, ye};
    if (count_ == kBatch) Draw();
  }
  // Draws every pending leg; the next drawing operation follows them.
  void Draw() {
    drawing_.DrawLegs(true, trial_number_, std::span<const LegEnd>(ends_, count_));
    count_ = 0;
  }

 private:
  static constexpr size_t kBatch = 64;
  ArenaDrawing& drawing_;
  const int32_t trial_number_;
  size_t count_ = 0;
  LegEnd ends_[kBatch];
};

// The legs of a track whose tracks are not displayed: nothing to keep.
struct UndrawnLegs {
  UndrawnLegs(ArenaDrawing&, int32_t) {}
  void Add(float, float) {}
  void Draw() {}
};

// What one trial reads and touches, all owned by the sweep that runs it.
struct TrialWorld {
  const SimParams& params;
  const SoakStepValues& step;
  TrialHost& host;
  ArenaDrawing& drawing;
  int32_t& catch_count;  // animals caught in the current combination
  BiasHeadingDirections bias_directions = {};
};

// The heading after a turn under TurnAheadBias: single(signed_turn + heading), brought back by
// 2π once when it lies above 2π. A heading that has gone below 0 is not brought back.
inline float AheadBiasHeading(float heading, Real signed_turn) {
  const float turned = ToSingle(signed_turn + heading);
  return kTwoPi < turned ? ToSingle(turned - kTwoPi) : turned;
}

namespace trial_detail {

// Where a track starts.
struct TrackStart {
  float x;
  float y;
  float heading;
};

// The start of a trial: the net drawn again, then the start point and heading drawn from the
// generator in this order, and the pen moved to the start. Raises the invalid-operation fault
// when the arena's width or height rounds beyond 32 bits.
template <RandomSource Random>
TrackStart StartTrack(TrialWorld& world, Random& random, bool displayed) {
  world.drawing.DrawNet(displayed);
  const float x = static_cast<float>(random.RandomBelow(RoundToInt(world.step.ArenaWidth)));
  const float y = static_cast<float>(random.RandomBelow(RoundToInt(world.params.Travel * 2.0L)));
  const float heading = RandomHeading(random.RandomBelow(6283));
  world.drawing.StartTrack(x, y);
  return {x, y, heading};
}

// The turn algorithms, each giving the end of the next leg from `at` from its draws. Each is
// made for the world's parameters and told every track's start heading (Begin) before its first
// leg. RandomTurn and DirectionalBiasTurn look their directions up in tables; under
// AheadBiasTurn the heading accumulates, so it has no table, and its legs end where
// LegEndAlong finds them.

struct RandomTurn {
  const RandomHeadingDirections& directions;
  SineCosine spare = {};
  void Begin(float) {}
  template <RandomSource Random, class Point>
  [[gnu::always_inline]] LegEnd operator()(Random& random, float step_len, const Point& at) {
    return LegEndIn(directions.Of(random.RandomBelow(6283), spare), step_len, at.WideX(),
                    at.WideY());
  }
};

class AheadBiasTurn {
 public:
  explicit AheadBiasTurn(int32_t turn_range) : turn_range_(turn_range) {}

  void Begin(float start_heading) { heading_ = start_heading; }

  template <RandomSource Random, class Point>
  [[gnu::always_inline]] LegEnd operator()(Random& random, float step_len, const Point& at) {
    const int32_t n = random.RandomBelow(turn_range_);
    heading_ = AheadBiasHeading(heading_, turns_.Of(n, random.RandomBelow(2)));
    return LegEndAlong(heading_, step_len, at.x, at.y);
  }

 private:
  const SignedTurns& turns_ = SignedTurns::Shared();
  const int32_t turn_range_;
  float heading_ = 0;
};

struct DirectionalBiasTurn {
  const BiasHeadingDirections& directions;
  const int32_t turn_range;
  SineCosine spare = {};
  void Begin(float) {}
  template <RandomSource Random, class Point>
  [[gnu::always_inline]] LegEnd operator()(Random& random, float step_len, const Point& at) {
    const int32_t n = random.RandomBelow(turn_range);
    return LegEndIn(directions.Of(n, random.RandomBelow(2), spare), step_len, at.WideX(),
                    at.WideY());
  }
};

// No algorithm chosen: the start heading holds, nothing is drawn.
struct NoTurn {
  SineCosine direction = {};
  void Begin(float start_heading) { direction = SinCos(start_heading); }
  template <RandomSource Random, class Point>
  [[gnu::always_inline]] LegEnd operator()(Random&, float step_len, const Point& at) const {
    return LegEndIn(direction, step_len, at.WideX(), at.WideY());
  }
};

// Calls use(turn) with the turn of `algorithm`, its tables made to fit the world's parameters,
// and returns what it returns. Each algorithm gets a use of its own, so the leg loop in it has
// no choice of algorithm per leg.
template <class Use>
decltype(auto) WithTurnOf(int32_t algorithm, TrialWorld& world, Use&& use) {
  const int32_t range = world.params.TurnRange;
  switch (algorithm) {
    case TurnRandom:
      return use(RandomTurn{RandomHeadingDirections::Shared()});
    case TurnAheadBias:
      return use(AheadBiasTurn(range));
    case TurnDirectionalBias:
      world.bias_directions.Prepare(world.step.BiasHeading, range);
      return use(DirectionalBiasTurn{world.bias_directions, range});
    default:
      return use(NoTurn{});
  }
}

// Where a track stands: the start of its next leg, as singles and as the extended values that
// hold them exactly. The next leg's sums read the extended values from x87 registers instead of
// through memory, one store and load less between one leg's end and the next.
struct TrackPoint {
  TrackPoint(float x, float y) : x(x), y(y), wide_x(x), wide_y(y) {}
  Real WideX() const { return wide_x; }
  Real WideY() const { return wide_y; }
  void MoveTo(LegEnd end) {
    x = end.x;
    y = end.y;
    wide_x = end.x;
    wide_y = end.y;
  }
  float x;
  float y;
  Real wide_x;
  Real wide_y;
};

// Where a track stands, as singles only: for a point kept in memory, where storing an extended
// copy would cost more than converting the singles.
struct SinglePoint {
  SinglePoint(float x, float y) : x(x), y(y) {}
  Real WideX() const { return x; }
  Real WideY() const { return y; }
  void MoveTo(LegEnd end) {
    x = end.x;
    y = end.y;
  }
  float x;
  float y;
};

enum class LegEnding { kSwimsOn, kOutOfReach, kCaught };

// Leg i of a track from `at` to `end`, after its turn, in the fixed order: the end handed to
// legs to draw; the one-third and two-thirds reach tests; the crossing and its phase. A leg that
// swims on moves `at` to its end; one that ends the trial leaves `at` at its start. Raises the
// integer division fault when the leg crosses the net and Risk + Safe is 0, and the overflow
// fault when its crossing point lies beyond the single range.
template <class Point, class Legs>
[[gnu::always_inline]] inline LegEnding SwimLeg(int32_t i, LegEnd end, const SimParams& p,
                                                const SoakStepValues& step, Point& at, Legs& legs) {
  legs.Add(end.x, end.y);
  if (i == step.OneThirdMark && OutOfReachAtOneThird(end.x, end.y, p.Travel, step.ArenaWidth))
    return LegEnding::kOutOfReach;
  if (i == step.TwoThirdsMark && OutOfReachAtTwoThirds(end.x, end.y, p.Travel, step.ArenaWidth))
    return LegEnding::kOutOfReach;
  if (CrossesNet(p.Length, at.x, end.x, at.y, end.y, p.Travel) &&
      Remainder(i, WrapAdd(p.Risk, p.Safe)) < p.Risk)
    return LegEnding::kCaught;
  at.MoveTo(end);
  return LegEnding::kSwimsOn;
}

// A catch by the leg from `from` to `end`: the combination's catch count grows, the host hears
// of it, and the catch is marked once the catching leg is drawn. (The leg's ends come by value:
// a point passed by reference out of the leg loop would have to live in memory all along.)
template <bool kDisplayed, class Legs>
void CountCatch(TrialWorld& world, Legs& legs, LegEnd from, LegEnd end) {
  world.catch_count = WrapAdd(world.catch_count, 1);
  world.host.AnimalCaught(world.catch_count);
  legs.Draw();  // the catching leg first: the mark takes its colour
  world.drawing.MarkCatch(kDisplayed, from.x, from.y, end.x, end.y);
}

// The leg loop of RunTrial, compiled once with drawing and once without for each turn
// algorithm, so that a sweep that does not display its tracks runs a loop with no trace of
// drawing in it and no choice of algorithm per leg.
template <bool kDisplayed, RandomSource Random, class Turn>
bool SwimTrack(int32_t trial_number, TrialWorld& world, Random& random, TrackStart start,
               Turn turn) {
  // No event is delivered during a trial, so nothing it reads can change before it ends:
  // reading the parameters once gives what reading them at every leg would, and the local
  // copies let the leg loop keep them in registers.
  const SimParams p = world.params;
  const SoakStepValues step = world.step;
  TrackPoint at(start.x, start.y);
  std::conditional_t<kDisplayed, PendingLegs, UndrawnLegs> legs(world.drawing, trial_number);
  turn.Begin(start.heading);
  for (int32_t i = 1; i <= step.SwimCount; ++i) {
    const LegEnd end = turn(random, step.StepLen, at);
    const LegEnding ending = SwimLeg(i, end, p, step, at, legs);
    if (ending == LegEnding::kSwimsOn) [[likely]]
      continue;
    if (ending == LegEnding::kCaught) CountCatch<kDisplayed>(world, legs, {at.x, at.y}, end);
    return ending == LegEnding::kCaught;
  }
  return false;
}

}  // namespace trial_detail

// Swims one animal from a random start: SwimCount legs of StepLen metres, its heading turned
// at every interval by the selected turn algorithm, with the reach checks at the one-third and
// two-thirds marks. A leg that crosses the net in an at-risk interval of the dive cycle catches
// the animal: the catch count grows, the host hears of it and the catch is marked. Returns
// whether the animal was caught. trial_number (from 1) only selects the track's colour.
//
// The random draws are, in order: start x, start y, start heading; then per interval the new
// heading (TurnRandom) or the turn size and its sign (the two biased algorithms), every draw
// made even when its bound is 0 or 1.
//
// Raises the integer division fault when a leg crosses the net and Risk + Safe is 0, the
// invalid-operation fault when the arena's width or height rounds beyond 32 bits, and the
// overflow fault when a position leaves the single range.
template <RandomSource Random>
bool RunTrial(int32_t trial_number, TrialWorld& world, Random& random) {
  // The box and the algorithm choice cannot change during a trial (no event is delivered):
  // reading them once gives what reading them at every leg would.
  const bool displayed = world.host.TracksDisplayed();
  const int32_t algorithm = world.host.SelectedTurnAlgorithm();

  const trial_detail::TrackStart start = trial_detail::StartTrack(world, random, displayed);
  return trial_detail::WithTurnOf(algorithm, world, [&](auto turn) {
    return displayed ? trial_detail::SwimTrack<true>(trial_number, world, random, start, turn)
                     : trial_detail::SwimTrack<false>(trial_number, world, random, start, turn);
  });
}

}  // namespace zelmora
