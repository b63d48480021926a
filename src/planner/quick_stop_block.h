// The block of trials a window's study runs in, so that Stop takes effect quickly.
#pragma once

#include <cstdint>

#include "study/study_definition.h"

namespace zelmora::planner {

// The legs (turn intervals) swum in one block at most: about a tenth of a second of work on one
// core at some 50 ns a leg, so that a stop, which waits for the blocks in flight, ends a run
// within half a second.
inline constexpr int64_t kLegsPerBlock = 2'000'000;

// The trials per block for definition: kLegsPerBlock over the most legs any of its
// combinations swims, at least 1 and at most 1000 (the command line's default block). Raises
// InputError as StudyGrid does when a soak time or turn interval cannot be used.
[[nodiscard]] int64_t QuickStopBlock(const StudyDefinition& definition);

}  // namespace zelmora::planner
