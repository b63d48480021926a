#include "planner/quick_stop_block.h"

#include <algorithm>

#include "study/study_grid.h"

namespace zelmora::planner {

int64_t QuickStopBlock(const StudyDefinition& definition) {
  // The legs of a trial follow from its soak time and turn interval alone: a grid of those two
  // (every other parameter at one value) holds every swim count of the study.
  StudyDefinition legs_only;
  legs_only.algorithms = {definition.algorithms.front()};
  for (const StudyParameterInfo& info : kStudyParameters) {
    const std::vector<std::string>& values = definition.ValuesOf(info.parameter);
    const bool sets_legs = info.parameter == StudyParameter::kSoakHours ||
                           info.parameter == StudyParameter::kTurnInterval;
    legs_only.ValuesOf(info.parameter) =
        sets_legs ? values : std::vector<std::string>{values.front()};
  }
  const StudyGrid grid(legs_only);
  int64_t most_legs = 1;
  for (int64_t i = 1; i <= grid.Size(); ++i)
    most_legs = std::max<int64_t>(most_legs, grid.At(i).step.SwimCount);
  return std::clamp<int64_t>(kLegsPerBlock / most_legs, 1, 1000);
}

}  // namespace zelmora::planner
