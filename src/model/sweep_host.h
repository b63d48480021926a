// What a run tells and asks of its surroundings: the settings window implements it for the
// desktop program, the command line for zelmora-sweep, the tests with scripted hosts. The
// host hears of values; turning them into texts, repaints or progress lines is its own affair.
#pragma once

#include <cstdint>

#include "model/field_rules.h"

namespace zelmora {

// What one trial reads from and reports to its surroundings.
class TrialHost {
 public:
  virtual ~TrialHost() = default;

  // The index of the chosen turn algorithm (TurnAlgorithm), or -1 when none is chosen.
  virtual int32_t SelectedTurnAlgorithm() = 0;
  // Whether tracks are drawn.
  virtual bool TracksDisplayed() = 0;
  // An animal was caught: catch_count animals so far in the current combination. A display of
  // it is redrawn at once, without delivering any other event.
  virtual void AnimalCaught(int32_t catch_count) = 0;
};

class SweepHost : public TrialHost {
 public:
  // Runs the change rule of one parameter field on the field's current text, as a text change
  // would, writing a normalised text back where the rule says so. May raise what the rule
  // raises.
  virtual void RunFieldHandler(ParamField field) = 0;

  // The Run preparation derived the travel distance (metres) and then the density (animals per
  // square kilometre). A host that shows the travel in whole kilometres may raise what
  // TravelText raises.
  virtual void TravelDerived(float travel) = 0;
  virtual void DensityDerived(float density) = 0;
  virtual void ShowViewer() = 0;
  virtual void HideViewer() = 0;

  // A sweep of `combinations` combinations starts: nothing caught yet, its results file not
  // complete. Displays of it are redrawn at once.
  virtual void SweepStarted(int32_t combinations) = 0;
  // A combination is done (its result line follows): combinations_left of combinations remain,
  // the total as Steps gives it now.
  virtual void CombinationDone(int32_t combinations_left, int32_t combinations) = 0;
  // The sweep ran to its end and its results file is complete and closed.
  virtual void SweepFinished() = 0;

  // Delivers every pending window event and returns when none is left; handlers run nested.
  virtual void PumpEvents() = 0;
  // The stop request: 1 asks the running sweep to stop after the current trial.
  virtual int32_t StopRequested() = 0;
  virtual void SetStopRequested(int32_t value) = 0;
};

}  // namespace zelmora
