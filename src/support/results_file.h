// The results file of a sweep: created anew, held against other writers while it is open,
// written through a buffer in lines ended by CR LF, and closed on every ending. The file only
// ever holds whole lines: a write that fails part way is cut back to the last whole line.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace zelmora {

class ResultsFile {
 public:
  // Opens path for writing, takes an exclusive lock on the open file and only then empties it,
  // so a file that another writer holds is refused untouched. Only a regular file is written:
  // a symbolic link (never followed, so its target stays untouched), a named pipe, a device or
  // a socket at path is refused at once, without blocking, with the I/O failure 5 and the
  // message "<path> is a <kind>, not a regular file". Otherwise raises the I/O failure: 32 when
  // another writer holds the file, else the number for the system's error (IoNumberOf).
  explicit ResultsFile(const std::filesystem::path& path);
  // Closes the file if Close() has not, writing out what is buffered; errors are dropped here,
  // since this runs when a failure is already leaving the sweep.
  ~ResultsFile();
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;

  // Appends line and CR LF. Raises the I/O failure when writing out the buffer fails; the file
  // is cut back to the last whole line that reached it and closed then.
  void WriteLine(std::string_view line);
  // Writes out the buffer and closes the file. Raises the I/O failure when either fails; the
  // file is closed all the same, holding whole lines only. Does nothing when already closed.
  void Close();

 private:
  void Flush();
  // Cuts the file back to the end of the last whole line among the first `written` bytes of
  // the buffer, after a write of the buffer failed there.
  void CutToLastWholeLine(size_t written) noexcept;
  void CloseQuietly() noexcept;

  int fd_ = -1;
  std::string buffer_;
  off_t whole_lines_size_ = 0;  // the bytes in the file, all of them whole lines
};

// The I/O error number the program reports for a system error (errno): 3 for a missing folder
// or a bad name, 4 for too many open files, 5 for no permission or a read-only file system,
// 32 for a file held by another writer, 112 for a full disk or a file beyond the size limit,
// 1000 + errno for anything else, which collides with none of those.
int IoNumberOf(int error);

}  // namespace zelmora
