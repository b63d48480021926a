#include "cli/console_host.h"

#include <algorithm>
#include <cstdio>

namespace zelmora::cli {

ConsoleHost::ConsoleHost(SimParams& params, std::map<ParamField, std::string> texts,
                         int32_t algorithm)
    : params_(params), texts_(std::move(texts)), algorithm_(algorithm), progress_(stderr) {}

void ConsoleHost::RunFieldHandler(ParamField field) {
  if (auto normal = ApplyFieldText(field, texts_[field], params_)) texts_[field] = *normal;
}

void ConsoleHost::SweepStarted(int32_t combinations) {
  figures_ = {};
  figures_.combinations = combinations;
  // The grid has the same number of trials in every combination.
  figures_.trials_expected = int64_t{combinations} * std::max<int32_t>(params_.NofTrials, 0);
  progress_.Start();
  progress_.Show(figures_, true);
}

void ConsoleHost::CombinationDone(int32_t, int32_t combinations) {
  ++figures_.combinations_done;
  figures_.combinations = combinations;
  char line[96];
  std::snprintf(line, sizeof line, "%lld/%lld combinations done, %lld caught",
                static_cast<long long>(figures_.combinations_done),
                static_cast<long long>(figures_.combinations),
                static_cast<long long>(figures_.caught));
  progress_.CombinationDone(figures_, line);
}

void ConsoleHost::PumpEvents() {
  ++figures_.trials_done;
  if (StopSignalled()) stop_requested_ = 1;
  progress_.Show(figures_);
}

}  // namespace zelmora::cli
