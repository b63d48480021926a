// The three standard descriptors of a command-line program.
#pragma once

namespace zelmora::cli {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the program
// opens later takes the place of standard input, output or error and receives its messages.
// Call it first thing in main.
void OpenClosedStandardStreams();

}  // namespace zelmora::cli
