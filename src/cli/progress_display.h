// Progress of a long command-line run on standard error: a bar redrawn in place on a terminal,
// one line per finished combination anywhere else (a log file, a cluster job's output).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "model/run_progress.h"

namespace zelmora::cli {

class ProgressDisplay {
 public:
  // Draws on out, as a bar when out is a terminal. Write errors are ignored: a reader that has
  // gone away never ends the run.
  explicit ProgressDisplay(std::FILE* out);

  // Starts the clock from which the time left is estimated.
  void Start();
  // Redraws the bar, at most five times a second unless forced. Nothing off a terminal.
  void Show(const RunProgress& figures, bool force = false);
  // A combination finished: the bar is redrawn, or else line (without its line end) is written.
  void CombinationDone(const RunProgress& figures, std::string_view line);
  // Ends the bar's line before other output follows.
  void End();

 private:
  std::FILE* out_;
  bool terminal_;
  bool bar_shown_ = false;
  RunProgress last_ = {};
  std::chrono::steady_clock::time_point started_, last_drawn_;
};

}  // namespace zelmora::cli
