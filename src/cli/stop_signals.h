// How a command-line run is asked to stop, and the signals that must not end it by themselves.
#pragma once

namespace zelmora::cli {

// SIGINT, SIGTERM and SIGHUP (a closed terminal or a dropped remote session) ask the run to
// stop at its next safe point, keeping what it completed. SIGPIPE is ignored, so a reader of the
// progress output that goes away makes those writes fail instead of killing the run; SIGXFSZ is
// ignored, so a file beyond the size limit is reported as an I/O failure.
void InstallStopSignals();

// Whether one of the stop signals has arrived.
bool StopSignalled();

// The exit status of a run that a stop signal ended.
inline constexpr int kStoppedExitCode = 130;

}  // namespace zelmora::cli
