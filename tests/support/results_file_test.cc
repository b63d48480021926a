#include "support/results_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "common/expect_failure.h"
#include "common/open_descriptors.h"
#include "common/temp_dir.h"

namespace zelmora {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Line k of `length` bytes with its CR LF: "line 7 ......\r\n".
std::string NumberedLine(int k, size_t length) {
  std::string line = "line " + std::to_string(k) + ' ';
  line.resize(length - 2, '.');
  return line + "\r\n";
}

std::string NumberedLines(int count, size_t length) {
  std::string lines;
  for (int k = 0; k < count; ++k) lines += NumberedLine(k, length);
  return lines;
}

// Writes `count` numbered lines to a results file at path and closes it; gives the message of
// the failure raised on the way, "" when there is none.
std::string WriteNumberedLines(const std::filesystem::path& path, int count, size_t length) {
  try {
    ResultsFile file(path);
    for (int k = 0; k < count; ++k) {
      const std::string line = NumberedLine(k, length);
      file.WriteLine(std::string_view(line).substr(0, length - 2));
    }
    file.Close();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

// Runs body in a child process and gives its exit code, so that a test can change process-wide
// limits or mounts without touching the test process.
int ExitCodeInChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ResultsFile, AWriteBeyondTheFileSizeLimitLeavesOnlyWholeLines) {
  const struct {
    rlim_t limit;
    int lines;
    size_t length;
    int kept_lines;
  } cases[] = {
      {121, 10, 30, 4},         // the last of the lines written at the close is torn
      {120, 10, 30, 4},         // a write that stops exactly at a line's end
      {20, 10, 30, 0},          // not even the first line fits
      {70050, 1000, 100, 700},  // 655 lines written out whole before, 45 more at the close
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::filesystem::path path = dir / "results.txt";
    const int code = ExitCodeInChild([&] {
      std::signal(SIGXFSZ, SIG_IGN);  // report the write's error instead of being killed
      const rlimit limit{c.limit, c.limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      return WriteNumberedLines(path, c.lines, c.length) == "I/O error 112" ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << "limit " << c.limit << ": 1 is another message, 2 no limit";
    const std::string content = ReadFile(path);
    EXPECT_EQ(content.size(), c.kept_lines * c.length) << "limit " << c.limit;
    EXPECT_TRUE(content == NumberedLines(c.kept_lines, c.length)) << "limit " << c.limit;
  }
}

TEST(ResultsFile, AFullDiskLeavesOnlyWholeLines) {
  TempDir dir;
  const std::filesystem::path path = dir / "results.txt";
  constexpr int kLines = 2000;
  constexpr size_t kLength = 100;
  // In a mount namespace of its own, so that the small file system vanishes with the child
  // whatever happens to it.
  const int code = ExitCodeInChild([&] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("zelmora-test", dir.Path().c_str(), "tmpfs", 0, "size=64k") != 0)
      return 77;
    if (WriteNumberedLines(path, kLines, kLength) != "I/O error 112") return 1;
    const std::string content = ReadFile(path);
    const std::string all = NumberedLines(kLines, kLength);
    if (content.size() % kLength != 0 || all.compare(0, content.size(), content) != 0) return 2;
    if (content.size() < 32 * 1024) return 3;
    return 0;
  });
  if (code == 77) GTEST_SKIP() << "cannot mount a small file system here";
  EXPECT_EQ(code, 0) << "1: another message, 2: not the first lines whole, 3: too few lines";
}

using testing::OpenDescriptors;

TEST(ResultsFile, RefusesAnythingButARegularFileWithoutFollowingOrWaiting) {
  TempDir dir;
  const std::filesystem::path path = dir / "results.txt";
  const std::filesystem::path chosen = dir / "another user's file";
  int reader = -1;
  const struct {
    const char* what;
    std::function<bool()> make;  // false when this machine cannot make it
    const char* kind;
  } cases[] = {
      {"a named pipe without a reader", [&] { return mkfifo(path.c_str(), 0666) == 0; },
       "named pipe"},
      {"a named pipe with a reader",
       [&] {
         if (mkfifo(path.c_str(), 0666) != 0) return false;
         reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         return reader >= 0;
       },
       "named pipe"},
      {"a link to another file",
       [&] {
         WriteFile(chosen, "chosen content\r\n");
         std::filesystem::create_symlink(chosen, path);
         return true;
       },
       "symbolic link"},
      {"a link to a device",
       [&] {
         std::filesystem::create_symlink("/dev/null", path);
         return true;
       },
       "symbolic link"},
      {"a link to nothing",
       [&] {
         std::filesystem::create_symlink(dir / "missing", path);
         return true;
       },
       "symbolic link"},
      {"a device", [&] { return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       "device"},
      {"a socket",
       [&] {
         const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         close(fd);
         return bound;
       },
       "socket"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(path);
    if (!c.make()) {  // a device needs a privilege that a test may not have
      std::cerr << "skipped: cannot make " << c.what << " here\n";
      continue;
    }
    const int descriptors = OpenDescriptors();
    alarm(20);  // a deadline: opening a named pipe for writing may wait for a reader
    try {
      ResultsFile file(path);
      ADD_FAILURE() << c.what << " accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Kind(), FailureKind::kIo) << c.what;
      EXPECT_EQ(failure.IoNumber(), 5) << c.what;
      EXPECT_EQ(std::string(failure.what()),
                path.string() + " is a " + c.kind + ", not a regular file")
          << c.what;
    }
    alarm(0);
    EXPECT_EQ(OpenDescriptors(), descriptors) << c.what;
  }
  if (reader >= 0) close(reader);
  EXPECT_EQ(ReadFile(chosen), "chosen content\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace zelmora
