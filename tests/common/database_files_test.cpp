#include "common/database_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;
using testing::put_file;
using testing::ScratchFolder;

// A data folder holding the database, reached also through a linked folder, beside a folder of
// links and files that lead to it in every way a chosen path can.
class DatabaseFileTarget : public ::testing::Test {
 protected:
  DatabaseFileTarget() {
    fs::create_directories(data_ / "sub");
    fs::create_directories(other_);
    put_file(database_, "SQLite format 3");
    put_file(data_ / "keyfold.sqlite-wal", "wal");
    fs::create_directory_symlink(data_, scratch_ / "data-link");
    fs::create_directory_symlink(data_ / "sub", other_ / "to-sub");
    fs::create_symlink(database_, other_ / "to-database");
    fs::create_symlink(data_ / "keyfold.sqlite-journal", other_ / "to-missing-journal");  // dangles
    fs::create_symlink(other_ / "to-database", other_ / "chain");
    fs::create_hard_link(database_, other_ / "hard-link");
    fs::create_hard_link(data_ / "keyfold.sqlite-wal", other_ / "wal-hard-link");
  }

  ScratchFolder scratch_;
  fs::path data_ = scratch_ / "data";
  fs::path other_ = scratch_ / "other";
  fs::path database_ = data_ / "keyfold.sqlite";
};

TEST_F(DatabaseFileTarget, EverySpellingOfTheDatabaseAndItsCompanionsIsRefused) {
  const fs::path refused[] = {
      database_,
      data_ / "keyfold.sqlite-journal",
      data_ / "keyfold.sqlite-wal",
      data_ / "keyfold.sqlite-shm",
      other_ / ".." / "data" / "keyfold.sqlite-journal",
      // The kernel follows the link before "..": this is the data folder, not `other_`.
      other_ / "to-sub" / ".." / "keyfold.sqlite-journal",
      other_ / "to-sub" / ".." / "keyfold.sqlite",
      data_ / "." / "keyfold.sqlite",
      scratch_ / "data-link" / "keyfold.sqlite-shm",
      other_ / "to-database",
      other_ / "to-missing-journal",
      other_ / "chain",
      other_ / "hard-link",
      other_ / "wal-hard-link",
  };
  for (const fs::path& target : refused) {
    SCOPED_TRACE(target);
    const Status checked = refuse_database_file_target(target, database_);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), database_file_target_message);
    // Reached through the linked folder, the database names the same files.
    EXPECT_FALSE(refuse_database_file_target(target, scratch_ / "data-link" / "keyfold.sqlite").ok());
  }
}

TEST_F(DatabaseFileTarget, OtherFilesBesideItAreWritable) {
  const fs::path allowed[] = {
      data_ / "before-restore-1.zip",
      data_ / "keyfold.sqlite-journal.zip",
      data_ / "keyfold.sqlite2",
      other_ / "to-sub" / ".." / "keyfold-copy.zip",
      data_ / "sub" / "keyfold.sqlite-journal",
      other_ / "keyfold.sqlite",
      other_ / "keyfold.sqlite-journal",
      scratch_ / "missing" / ".." / "keyfold.sqlite",
  };
  for (const fs::path& target : allowed) {
    SCOPED_TRACE(target);
    const Status checked = refuse_database_file_target(target, database_);
    EXPECT_TRUE(checked.ok()) << checked.error();
  }
  // An in-memory database has no files to guard.
  EXPECT_TRUE(refuse_database_file_target(database_, fs::path()).ok());
}

TEST_F(DatabaseFileTarget, ASaveIsCheckedOnTheFileItWouldReplace) {
  // The link led elsewhere when the file was chosen; by the time the bytes are saved it leads
  // to the journal. The save checks the file it is about to replace, and writes nothing.
  fs::create_symlink(data_ / "keyfold.sqlite-journal", other_ / "latest.zip");
  const Status saved = replace_file_whole(other_ / "latest.zip", "archive", database_file_check(database_));
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), database_file_target_message);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(data_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"keyfold.sqlite", "keyfold.sqlite-wal", "sub"}));
  // A neighbour is saved as any file.
  EXPECT_TRUE(replace_file_whole(other_ / "to-sub" / ".." / "keyfold-copy.zip", "x", database_file_check(database_)).ok());
  EXPECT_TRUE(fs::exists(data_ / "keyfold-copy.zip"));
}

// Changes the process's working folder for one scope.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST_F(DatabaseFileTarget, PathsThroughProcLinksAreResolvedByTheKernel) {
  const WorkingFolder inside(data_ / "sub");
  const std::string descriptor = std::to_string(::open((data_ / "sub").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  const fs::path refused[] = {
      "/proc/self/cwd/../keyfold.sqlite-journal",
      "/proc/self/fd/" + descriptor + "/../keyfold.sqlite-wal",
      "../keyfold.sqlite-shm",
  };
  for (const fs::path& target : refused) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(refuse_database_file_target(target, database_).ok());
  }
  EXPECT_TRUE(refuse_database_file_target("/proc/self/cwd/../keyfold-copy.zip", database_).ok());
  EXPECT_TRUE(refuse_database_file_target("keyfold.sqlite-journal", database_).ok());  // in sub/
  ::close(std::stoi(descriptor));
}

// Mounts `folder` a second time at `mount_point` in a mount namespace of this process's own
// (a user namespace too where the process may not mount); false when the system allows neither.
bool mount_again(const fs::path& folder, const fs::path& mount_point) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(folder.c_str(), mount_point.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

TEST_F(DatabaseFileTarget, ASecondMountOfTheDataFolderLeadsToTheSameFiles) {
  const fs::path bound = scratch_ / "bound";
  fs::create_directory(bound);
  // In a child: the mount is the child's alone and ends with it.
  const std::string answers = testing::run_in_child([&] {
    if (!mount_again(data_, bound)) return std::string("unavailable");
    std::string result;
    for (const char* name : {"keyfold.sqlite-journal", "keyfold.sqlite", "keyfold.sqlite-wal", "keyfold-copy.zip"}) {
      result += refuse_database_file_target(bound / name, database_).ok() ? '+' : '-';
    }
    return result;
  });
  if (answers == "unavailable") GTEST_SKIP() << "no mount namespace to be had";
  EXPECT_EQ(answers, "---+");
}

}  // namespace
}  // namespace keyfold
