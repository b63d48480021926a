// The three standard descriptors of a command-line program.
#pragma once

namespace zelmora::cli {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the program
// opens later takes the place of standard input, output or error and receives its messages.
// Call it first thing in main.
void OpenClosedStandardStreams();

// A command's exit status once what it printed on standard output is written out: status when
// it is, else 1 with "program: standard output: <the I/O failure's message>" on standard error
// (a summary sent to a full disk is lost, and the command must not claim success).
[[nodiscard]] int WithStandardOutputWritten(const char* program, int status);

}  // namespace zelmora::cli
