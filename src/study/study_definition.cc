#include "study/study_definition.h"

#include "model/sim_params.h"
#include "study/catch_interval.h"

namespace zelmora {

namespace {

constexpr std::array<std::string_view, 3> kAlgorithmNames = {"random", "ahead", "directional"};

}  // namespace

std::string_view AlgorithmName(int32_t algorithm) {
  return kAlgorithmNames.at(static_cast<size_t>(algorithm));
}

int32_t AlgorithmByName(std::string_view name) {
  for (size_t i = 0; i < kAlgorithmNames.size(); ++i)
    if (kAlgorithmNames[i] == name) return static_cast<int32_t>(i);
  return -1;
}

bool TrialPlan::Satisfied(int64_t caught, int64_t run) const {
  if (run >= MostTrials()) return true;
  if (!HasPrecisionTarget() || run == 0) return false;
  const ShareInterval interval = WilsonInterval(caught, run);
  const double half_points = interval.HalfWidth() * 100;
  if (half_width_points > 0 && half_points <= half_width_points) return true;
  return relative_half_width > 0 && caught > 0 &&
         interval.HalfWidth() <= relative_half_width * interval.share;
}

StudyDefinition::StudyDefinition() {
  for (const StudyParameterInfo& info : kStudyParameters)
    ValuesOf(info.parameter) = {std::string(InfoOf(info.field).default_text)};
}

}  // namespace zelmora
