#include "support/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/expect_failure.h"
#include "common/temp_dir.h"

namespace zelmora {
namespace {

using testing::ReadFile;
using testing::TempDir;

TEST(WriteFileAtomically, ReplacesTheWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  const auto path = dir / "results.csv";
  WriteFileAtomically(path, "old\n");
  WriteFileAtomically(path, "new,\r\nlines\n");
  EXPECT_EQ(ReadFile(path), "new,\r\nlines\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IROTH, 0u) << "readable like any other file";
}

TEST(WriteFileAtomically, MissingFolderIsAnIoFailureAndLeavesNothing) {
  TempDir dir;
  EXPECT_FAILURE(WriteFileAtomically(dir / "no/such.csv", "x"), "Invalid filename");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
}

}  // namespace
}  // namespace zelmora
