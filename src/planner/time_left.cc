#include "planner/time_left.h"

#include <cmath>

namespace zelmora::planner {

std::optional<double> SecondsLeft(const RunProgress& start, const RunProgress& now,
                                  double elapsed_seconds) {
  if (elapsed_seconds <= 0) return std::nullopt;
  double done = 0;
  double left = 0;
  if (now.trials_expected > 0) {
    done = static_cast<double>(now.trials_done - start.trials_done);
    left = static_cast<double>(now.trials_expected - now.trials_done);
  } else {
    done = static_cast<double>(now.combinations_done - start.combinations_done);
    left = static_cast<double>(now.combinations - now.combinations_done);
  }
  if (left <= 0) return 0.0;
  if (done <= 0) return std::nullopt;
  return elapsed_seconds * left / done;
}

std::string TimeLeftText(double seconds) {
  if (seconds < 1) return "less than 1 s left";
  const auto whole = static_cast<long long>(std::llround(seconds));
  if (whole < 60) return "about " + std::to_string(whole) + " s left";
  if (whole < 3600) {
    return "about " + std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s left";
  }
  return "about " + std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) +
         " min left";
}

}  // namespace zelmora::planner
