#include "support/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/expect_input_error.h"
#include "common/temp_dir.h"

namespace zelmora {
namespace {

using testing::TempDir;

// What is not a regular file is refused at once: a named pipe without a writer would block a
// read for ever, and a device such as /dev/zero never ends.
TEST(DiskFileSystem, ReadsOnlyRegularFilesAndNeverBlocks) {
  TempDir folder;
  DiskFileSystem files;
  testing::WriteFile(folder / "f", "whole");
  EXPECT_EQ(files.Read(folder / "f"), "whole");
  EXPECT_EQ(files.Read(folder / "missing"), std::nullopt);
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  EXPECT_INPUT_ERROR((void)files.Read(folder / "pipe"),
                     (folder / "pipe").string() + ": a named pipe, not a file");
  EXPECT_INPUT_ERROR((void)files.Read("/dev/zero"), "/dev/zero: a device, not a file");
  EXPECT_INPUT_ERROR((void)files.Read(folder.Path()),
                     folder.Path().string() + ": a folder, not a file");
}

TEST(DiskFileSystem, HoldsAFoldersLockAgainstEveryOtherHolder) {
  TempDir folder;
  DiskFileSystem files;
  {
    const std::unique_ptr<FolderLock> held = files.LockFolder(folder.Path(), ".l");
    EXPECT_FAILURE((void)files.LockFolder(folder.Path(), ".l"),
                   folder.Path().string() + ": another run or merge is writing in this folder");
  }
  EXPECT_NE(files.LockFolder(folder.Path(), ".l"), nullptr);
  testing::WriteFile(folder / "f", "x");
  files.Remove(folder / "f");
  files.Remove(folder / "f");
  EXPECT_FALSE(std::filesystem::exists(folder / "f"));
}

}  // namespace
}  // namespace zelmora
