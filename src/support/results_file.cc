#include "support/results_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/failure.h"

namespace zelmora {

namespace {

constexpr size_t kBufferSize = 64 * 1024;

[[noreturn]] void RaiseForErrno(int error) {
  RaiseIoFailure(IoNumberOf(error));
}

// What a file of this mode is when the results file must not be written there; nullptr for a
// regular file or a folder (a folder is refused by the system, as "File access denied").
const char* RefusedKind(mode_t mode) {
  if (S_ISLNK(mode)) return "symbolic link";
  if (S_ISFIFO(mode)) return "named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "device";
  if (S_ISSOCK(mode)) return "socket";
  return nullptr;
}

[[noreturn]] void RaiseNotARegularFile(const std::filesystem::path& path, const char* kind) {
  RaiseIoFailure(5, path.string() + " is a " + kind + ", not a regular file");
}

}  // namespace

int IoNumberOf(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return 5;
    case EWOULDBLOCK:
      return 32;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 112;
    default:
      return 1000 + error;
  }
}

ResultsFile::ResultsFile(const std::filesystem::path& path) {
  // Not O_TRUNC: the content is replaced only once the lock shows that no other writer holds it.
  // O_NOFOLLOW refuses a symbolic link (ELOOP) and O_NONBLOCK keeps a named pipe from waiting
  // for a reader (ENXIO when there is none); on a regular file O_NONBLOCK changes nothing.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd_ < 0) {
    const int error = errno;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0) {
      if (const char* kind = RefusedKind(entry.st_mode)) RaiseNotARegularFile(path, kind);
    }
    RaiseForErrno(error);
  }
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0) {
    const int error = errno;
    CloseQuietly();
    RaiseForErrno(error);
  }
  if (const char* kind = RefusedKind(opened.st_mode)) {
    CloseQuietly();
    RaiseNotARegularFile(path, kind);
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd_, 0) != 0) {
    const int error = errno;
    CloseQuietly();
    RaiseForErrno(error);
  }
  buffer_.reserve(kBufferSize);
}

ResultsFile::~ResultsFile() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (...) {
    // a failure is already on its way out; the first one is the one reported
  }
  CloseQuietly();
}

void ResultsFile::WriteLine(std::string_view line) {
  buffer_.append(line);
  buffer_.append("\r\n");
  if (buffer_.size() >= kBufferSize) Flush();
}

void ResultsFile::Close() {
  if (fd_ < 0) return;
  Flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) RaiseForErrno(errno);
}

void ResultsFile::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      CutToLastWholeLine(done);
      buffer_.clear();
      CloseQuietly();
      RaiseForErrno(error);
    }
    done += static_cast<size_t>(n);
  }
  whole_lines_size_ += static_cast<off_t>(buffer_.size());
  buffer_.clear();
}

void ResultsFile::CutToLastWholeLine(size_t written) noexcept {
  // The buffer holds whole lines, and the first `written` of its bytes reached the file.
  const size_t line_end = std::string_view(buffer_).substr(0, written).rfind('\n');
  const size_t kept = line_end == std::string_view::npos ? 0 : line_end + 1;
  // Shrinking a file needs no space; should it fail all the same, the write's failure is the
  // one to report.
  (void)!::ftruncate(fd_, whole_lines_size_ + static_cast<off_t>(kept));
}

void ResultsFile::CloseQuietly() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace zelmora
