/*
 * Checks create_private_folders, which creates each missing folder along a path with mode 0700 and
 * reports a failure as the operating system's error text. mode_of reads a path's permission bits,
 * and ScratchFolder provides a scratch folder to build under.
 */
#include "lib/host/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_io.h"
#include "support/files.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

using testing::mode_of;
using testing::ScratchFolder;

TEST(PrivateFolders, CreatesEveryMissingFolderWithMode0700) {
  ScratchFolder scratch;
  const std::filesystem::path deep = scratch / "a" / "b" / "c";
  ASSERT_TRUE(create_private_folders(deep).ok());
  for (const auto& created : {scratch / "a", scratch / "a" / "b", deep}) EXPECT_EQ(mode_of(created), 0700u) << created;
  // Again, and with a trailing separator: existing folders are no error and keep their mode.
  ::chmod((scratch / "a").c_str(), 0755);
  EXPECT_TRUE(create_private_folders(deep).ok());
  EXPECT_TRUE(create_private_folders(scratch / "a" / "b" / "c" / "").ok());
  EXPECT_EQ(mode_of(scratch / "a"), 0755u);
}

TEST(PrivateFolders, FailuresAreTheOperatingSystemsText) {
  ScratchFolder scratch;
  ASSERT_TRUE(create_new_file(scratch / "file", "x").ok());
  struct Case {
    std::filesystem::path folder;
    const char* message;
  };
  // A file in the way answers "File exists", and any path through a file answers "Not a
  // directory", however deep. The empty path answers "No such file or directory".
  const Case cases[] = {
      {scratch / "file", "File exists"},
      {scratch / "file" / "below", "Not a directory"},
      {scratch / "file" / "below" / "deeper", "Not a directory"},
      {"", "No such file or directory"},
  };
  for (const Case& c : cases) {
    Status created = create_private_folders(c.folder);
    ASSERT_FALSE(created.ok()) << c.folder;
    EXPECT_EQ(created.error(), c.message) << c.folder;
  }
  // Root is not stopped by permission bits, so the denied case runs only for other users. Mode
  // 0500 lets the owner enter the folder but not create in it.
  if (::geteuid() != 0) {
    ASSERT_TRUE(create_private_folders(scratch / "locked").ok());
    ::chmod((scratch / "locked").c_str(), 0500);
    Status created = create_private_folders(scratch / "locked" / "inner");
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.error(), "Permission denied");
  }
}

}  // namespace
}  // namespace keyfold
