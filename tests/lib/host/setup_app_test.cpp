/*
 * Checks setup_app, which resolves the data folder, creates it privately, opens or creates
 * keyfold.sqlite inside it and returns a DatabaseState. Only an unresolvable folder fails the
 * call. Any later problem is kept as the state's open error, ending with a note that existing
 * files were preserved, so the window can still open and every lock answers that text. Refused
 * database files are compared byte for byte before and after.
 */
#include "lib/host/setup_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_io.h"
#include "lib/host/private_folder.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

using testing::ScratchFolder;

const std::string preserved = " Your existing files have been preserved.";

// Returns the file's bytes, or an empty string after recording a failure, so a missing file fails
// the comparison instead of stopping the test.
std::string bytes_of(const std::filesystem::path& file) {
  Result<std::string> bytes = read_regular_file(file);
  EXPECT_TRUE(bytes.ok()) << file;
  return bytes.ok() ? bytes.value() : std::string();
}

// A resolver that always answers the given folder, or nothing when given nullopt.
DataFolderResolver folder_at(std::optional<std::filesystem::path> folder) {
  return [folder] { return folder; };
}

TEST(SetupApp, CreatesTheDataFolderPrivatelyAndOpensANewDatabase) {
  ScratchFolder scratch;
  const std::filesystem::path folder = scratch / "share" / "app.keyfold.Keyfold";
  Result<std::shared_ptr<DatabaseState>> state = setup_app(folder_at(folder));
  ASSERT_TRUE(state.ok()) << state.error();
  EXPECT_EQ((*state)->raw_database_path(), folder / "keyfold.sqlite");
  // database_path is the display form, which here equals the native text of the path.
  EXPECT_EQ((*state)->database_path(), (folder / "keyfold.sqlite").native());
  EXPECT_FALSE((*state)->open_error().has_value());
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "keyfold.sqlite"));
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  // Only the permission bits are compared, and they must be exactly 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  Result<DatabaseLock> lock = lock_database(**state);
  ASSERT_TRUE(lock.ok());
  EXPECT_EQ(lock->connection().query_single_i64("PRAGMA user_version").value(), 5);
}

TEST(SetupApp, UnresolvableDataFolderIsTheOnlyFailure) {
  Result<std::shared_ptr<DatabaseState>> state = setup_app(folder_at(std::nullopt));
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error(), "User data directory unavailable: neither XDG_DATA_HOME nor HOME is an absolute path");
}

TEST(SetupApp, BlockedDataFolderKeepsTheOsTextAndTouchesNothing) {
  ScratchFolder scratch;
  struct Case {
    const char* what;
    std::filesystem::path blocker;  // a file standing in the way
    std::filesystem::path data_folder;
    const char* os_text;
  };
  const Case cases[] = {
      {"file where the folder should be", scratch / "a", scratch / "a", "File exists"},
      {"file where a parent should be", scratch / "b", scratch / "b" / "c" / "app", "Not a directory"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(create_new_file(c.blocker, "not a folder").ok());
    Result<std::shared_ptr<DatabaseState>> state = setup_app(folder_at(c.data_folder));
    ASSERT_TRUE(state.ok()) << "the window still opens: " << c.what;
    const std::string expected = "Could not open local data: " + std::string(c.os_text) + preserved;
    EXPECT_EQ((*state)->open_error(), expected) << c.what;
    // Every call answers the same stored text.
    for (int call = 0; call < 2; ++call) {
      Result<DatabaseLock> lock = lock_database(**state);
      ASSERT_FALSE(lock.ok());
      EXPECT_EQ(lock.error(), expected);
    }
    // The blocking file keeps its content; setup neither removes nor replaces it.
    EXPECT_EQ(bytes_of(c.blocker), "not a folder") << c.what;
    // The database path is still formed from the folder that could not be created.
    EXPECT_EQ((*state)->database_path(), (c.data_folder / "keyfold.sqlite").native());
  }
}

TEST(SetupApp, RefusedDatabaseFilesStayByteForByte) {
  ScratchFolder scratch;
  struct Case {
    const char* what;
    const char* sql;         // run on a fresh file, or null for a file of garbage
    const char* message;     // the refusal inside the open error, or null for SQLite's own text
  };
  // user_version 6 is one above the 5 a new database gets, so that file counts as newer. A file
  // with only an unknown table counts as unrecognized. 4096 bytes of 'x' are no database at all;
  // that message comes from SQLite, so only its prefix and suffix are checked.
  const Case cases[] = {
      {"newer schema", "CREATE TABLE future(x); PRAGMA user_version=6;",
       "This database needs a newer version of Keyfold. No changes were made."},
      {"another application's file", "CREATE TABLE notes(x);",
       "This database has an unrecognized schema. Its data has been preserved."},
      {"not a database", nullptr, nullptr},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::filesystem::path folder = scratch / ("data" + std::to_string(index++));
    // The test opens the state directly with open_database_state rather than through setup_app, so
    // the folder is made first.
    ASSERT_TRUE(create_private_folders(folder).ok());
    const std::filesystem::path file = folder / "keyfold.sqlite";
    if (c.sql != nullptr) {
      // This connection goes out of scope at the end of the branch, before the state opens the
      // same file.
      Result<Connection> other = Connection::open(file.native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
      ASSERT_TRUE(other.ok());
      ASSERT_TRUE(other->execute_batch(c.sql).ok());
    } else {
      ASSERT_TRUE(create_new_file(file, std::string(4096, 'x')).ok());
    }
    const std::string before = bytes_of(file);
    std::shared_ptr<DatabaseState> state = open_database_state(folder);
    ASSERT_TRUE(state->open_error().has_value()) << c.what;
    const std::string& message = *state->open_error();
    EXPECT_TRUE(message.starts_with("Could not open local data: ")) << message;
    EXPECT_TRUE(message.ends_with(preserved)) << message;
    if (c.message != nullptr) {
      EXPECT_EQ(message, "Could not open local data: " + std::string(c.message) + preserved);
    }
    // Every refusal leaves the file exactly as it was.
    EXPECT_EQ(bytes_of(file), before) << c.what;
    EXPECT_FALSE(lock_database(*state).ok());
  }
}

}  // namespace
}  // namespace keyfold
