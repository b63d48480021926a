// What a soak time and the animal's swimming make of the arena, once per soak step.
#pragma once

#include "model/sim_params.h"

namespace zelmora {

// Derives step from params for a soak of params.SoakMins: SwimCount (whole turn intervals in
// the soak), the two reach checkpoints, BiasHeading, StepLen and ArenaWidth, ViewScale; and
// writes the step's Travel (SwimCount legs) and Density into params. SoakMins × 60 must fit in
// 32 bits.
//
// Raises the invalid-operation fault for no turn interval and no soak (0 / 0), the
// division-by-zero fault for no turn interval, or for an arena of no width or no area (a soak
// shorter than one turn interval), and the overflow fault beyond the single range.
void DeriveSoakStep(SimParams& params, SoakStepValues& step);

}  // namespace zelmora
