#include "support/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "support/atomic_file.h"
#include "support/failure.h"
#include "support/input_error.h"
#include "support/results_file.h"

namespace zelmora {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void RaiseFor(const fs::path& path, int error) {
  const int number = IoNumberOf(error);
  RaiseIoFailure(number, path.string() + ": " + IoMessage(number));
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

class DiskFolderLock final : public FolderLock {
 public:
  explicit DiskFolderLock(int fd) : fd_(fd) {}

 private:
  Descriptor fd_;
};

}  // namespace

std::optional<std::string> DiskFileSystem::Read(const fs::path& path) {
  // Opened without blocking, so that a named pipe with no writer does not hold the program.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    RaiseFor(path, errno);
  }
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) RaiseFor(path, errno);
  if (!S_ISREG(status.st_mode))
    throw InputError(path.string() + ": " + KindOf(status.st_mode) + ", not a file");
  const auto too_large = [&path] {
    return InputError(path.string() + ": larger than " + std::to_string(kMostReadBytes >> 20) +
                      " MiB, more than any study's file");
  };
  if (status.st_size > kMostReadBytes) throw too_large();
  std::string text(static_cast<size_t>(status.st_size), '\0');
  size_t done = 0;
  for (;;) {
    if (done == text.size()) {
      // The file may have grown since: read on in steps, within the bound.
      if (static_cast<int64_t>(text.size()) >= kMostReadBytes) {
        char probe;
        const ssize_t n = ::read(fd.Get(), &probe, 1);
        if (n > 0) throw too_large();
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseFor(path, errno);
        break;
      }
      text.resize(std::min<size_t>(text.size() + 65536, static_cast<size_t>(kMostReadBytes)));
    }
    const ssize_t n = ::read(fd.Get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) RaiseFor(path, errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  text.resize(done);
  return text;
}

void DiskFileSystem::WriteAtomically(const fs::path& path, std::string_view contents) {
  try {
    WriteFileAtomically(path, contents);
  } catch (const Failure& failure) {
    throw Failure(failure.Kind(), path.string() + ": " + failure.what(), failure.IoNumber());
  }
}

void DiskFileSystem::Remove(const fs::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) RaiseFor(path, errno);
}

std::vector<std::string> DiskFileSystem::List(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error))
    names.push_back(entry->path().filename().string());
  if (error) RaiseFor(folder, error.value());
  std::sort(names.begin(), names.end());
  return names;
}

void DiskFileSystem::MakeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) RaiseFor(folder, error.value());
}

std::unique_ptr<FolderLock> DiskFileSystem::LockFolder(const fs::path& folder,
                                                       std::string_view lock_name) {
  const fs::path lock_path = folder / lock_name;
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) RaiseFor(folder, errno);
  auto lock = std::make_unique<DiskFolderLock>(fd);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK)
      RaiseIoFailure(32, folder.string() + ": another run or merge is writing in this folder");
    RaiseFor(folder, errno);
  }
  return lock;
}

}  // namespace zelmora
