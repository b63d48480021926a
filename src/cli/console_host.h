// The sweep's host for zelmora-sweep: parameter texts from the command line, no viewer, the
// run's progress on standard error, and a stop asked for by a stop signal.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "cli/progress_display.h"
#include "cli/stop_signals.h"
#include "model/field_rules.h"
#include "model/sim_params.h"
#include "model/sweep_host.h"

namespace zelmora::cli {

class ConsoleHost final : public SweepHost {
 public:
  // texts holds each parameter field's text; the algorithm is a TurnAlgorithm index.
  ConsoleHost(SimParams& params, std::map<ParamField, std::string> texts, int32_t algorithm);

  void RunFieldHandler(ParamField field) override;
  int32_t SelectedTurnAlgorithm() override { return algorithm_; }
  bool TracksDisplayed() override { return false; }
  void AnimalCaught(int32_t) override { ++figures_.caught; }
  void TravelDerived(float travel) override { travel_ = travel; }
  void DensityDerived(float density) override { density_ = density; }
  void ShowViewer() override {}
  void HideViewer() override {}
  void SweepStarted(int32_t combinations) override;
  void CombinationDone(int32_t combinations_left, int32_t combinations) override;
  void SweepFinished() override {}
  void PumpEvents() override;
  // A stop signal counts at once, also between the trials' pumps.
  int32_t StopRequested() override { return StopSignalled() ? 1 : stop_requested_; }
  void SetStopRequested(int32_t value) override { stop_requested_ = value; }

  std::optional<float> Travel() const { return travel_; }
  std::optional<float> Density() const { return density_; }
  const RunProgress& Figures() const { return figures_; }
  // Ends the progress display before other output follows.
  void EndProgress() { progress_.End(); }

 private:
  SimParams& params_;
  std::map<ParamField, std::string> texts_;
  int32_t algorithm_;
  int32_t stop_requested_ = 0;
  std::optional<float> travel_, density_;
  RunProgress figures_;
  ProgressDisplay progress_;
};

}  // namespace zelmora::cli
