// A command-line program of the project run for real in a scratch folder, as a user runs it.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_dir.h"

namespace zelmora::testing {

struct Outcome {
  int exit_code = -1;  // -1 when a signal ended it
  std::string out, err;
};

// Starts binary with args in folder, standard output and error into stdout.txt and stderr.txt
// there; in_child then runs in the child just before the program starts.
inline pid_t StartProgram(const char* binary, const TempDir& folder,
                          const std::vector<std::string>& args,
                          const std::function<void()>& in_child = {}) {
  const pid_t child = fork();
  if (child != 0) return child;
  std::filesystem::current_path(folder.Path());
  if (!freopen("stdout.txt", "w", stdout) || !freopen("stderr.txt", "w", stderr)) _exit(126);
  if (in_child) in_child();
  std::vector<char*> argv = {const_cast<char*>(binary)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Waits for the program to end and collects what it printed.
// Waits up to two minutes for child to end; past that it is killed and the outcome's exit code
// is -1, so that a program that does not stop fails its test instead of hanging it.
inline Outcome FinishProgram(const TempDir& folder, pid_t child) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(folder / "stdout.txt"),
          ReadFile(folder / "stderr.txt")};
}

// Waits up to ten seconds for path to exist.
inline bool AppearsSoon(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace zelmora::testing
