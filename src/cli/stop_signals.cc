#include "cli/stop_signals.h"

#include <csignal>
#include <initializer_list>

namespace zelmora::cli {

namespace {

volatile std::sig_atomic_t stop_signalled = 0;

extern "C" void OnStopSignal(int) {
  stop_signalled = 1;
}

}  // namespace

void InstallStopSignals() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool StopSignalled() {
  return stop_signalled != 0;
}

}  // namespace zelmora::cli
