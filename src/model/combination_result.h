// One combination of parameters and what its animals did: the row of values that each results
// file (a sweep's BC.txt, a study's results.csv) formats in its own way.
#pragma once

#include <cstdint>

#include "model/sim_params.h"

namespace zelmora {

struct CombinationResult {
  int32_t algorithm = TurnAheadBias;  // TurnAlgorithm
  SimParams params;                   // as used, with the Travel and Density of its soak
  SoakStepValues step;                // as derived for its soak
  int64_t trials = 0;                 // animals swum
  int64_t caught = 0;                 // animals caught
};

}  // namespace zelmora
