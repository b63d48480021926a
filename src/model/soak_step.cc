#include "model/soak_step.h"

#include "model/arena_drawing.h"
#include "model/run_preparation.h"
#include "support/real.h"

namespace zelmora {

void DeriveSoakStep(SimParams& p, SoakStepValues& step) {
  // The division is real: for these operands it equals the truncated integer quotient.
  step.SwimCount = TruncToInt(Divide(p.SoakMins * 60, p.TurnInt));
  step.OneThirdMark = TruncToInt(step.SwimCount * kOneThird);
  step.TwoThirdsMark = TruncToInt(step.SwimCount * kTwoThirds);
  step.BiasHeading = ToSingle(p.Compass * kPi * kOne180th);
  step.StepLen = ToSingle(static_cast<Real>(p.TurnInt) * p.Speed);
  p.Travel = ToSingle(step.SwimCount * Real{step.StepLen});
  step.ArenaWidth = ToSingle(2 * Real{p.Travel} + p.Length);
  step.ViewScale = ToSingle(Divide(kViewSize, step.ArenaWidth));
  p.Density = DensityFor(p.Length, p.Travel);
}

}  // namespace zelmora
