// How far a run of many combinations has got: a sweep's or a study's, as every front end shows
// it.
#pragma once

#include <cstdint>

namespace zelmora {

struct RunProgress {
  int64_t combinations_done = 0;  // with a final result (a study's kept rows included)
  int64_t combinations_kept = 0;  // a resumed study's rows of earlier runs, among those done
  int64_t combinations = 0;       // of the run (a study's: of its share of the grid)
  int64_t trials_done = 0;        // by this run
  int64_t trials_expected = 0;    // by this run; 0 when not known (a precision target)
  int64_t caught = 0;             // by this run
};

}  // namespace zelmora
