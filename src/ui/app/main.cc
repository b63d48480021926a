// The desktop program: the settings window, the track viewer and the notes window.

#include <QApplication>
#include <csignal>

#include "ui/app/program.h"

int main(int argc, char** argv) {
  // A results file beyond the file-size limit is reported as an I/O failure, its lines whole,
  // instead of the program being killed half way through a line.
  std::signal(SIGXFSZ, SIG_IGN);
  // The program reads no command line; Qt is given the program's name only.
  int qt_argc = argc > 0 ? 1 : 0;
  QApplication application(qt_argc, argv);
  zelmora::SetUpApplication();
  zelmora::Program program;
  return zelmora::RunEventLoop(program);
}
