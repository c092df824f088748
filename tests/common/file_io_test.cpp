#include "common/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/facility_texts.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::put_file;
using testing::ScratchFolder;


std::string os_text(int error_number) { return facility_texts::os_error(error_number); }

TEST(CreateNewFile, WritesANewFileAndNeverTouchesAnExistingOne) {
  ScratchFolder folder;
  const fs::path path = folder / "a.zip";
  ASSERT_TRUE(create_new_file(path, std::string("one\0two", 7)).ok());
  EXPECT_EQ(file_bytes(path), std::string("one\0two", 7));

  const auto again = create_new_file(path, "other");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), os_text(EEXIST));
  EXPECT_EQ(file_bytes(path), std::string("one\0two", 7));

  // A dangling link counts as an existing name: its target is never created.
  const fs::path link = folder / "link.zip";
  fs::create_symlink(folder / "target.zip", link);
  const auto through_link = create_new_file(link, "x");
  ASSERT_FALSE(through_link.ok());
  EXPECT_EQ(through_link.error(), os_text(EEXIST));
  EXPECT_FALSE(fs::exists(folder / "target.zip"));
}

TEST(CreateNewFile, AppliesTheRequestedModeAndAnswersTheOsTextForBadPlaces) {
  ScratchFolder folder;
  const mode_t old_mask = ::umask(022);
  ASSERT_TRUE(create_new_file(folder / "draft.eml", "x", 0600).ok());
  ::umask(old_mask);
  struct stat info {};
  ASSERT_EQ(::stat((folder / "draft.eml").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const auto missing_folder = create_new_file(folder / "no-such-folder" / "a.zip", "x");
  ASSERT_FALSE(missing_folder.ok());
  EXPECT_EQ(missing_folder.error(), os_text(ENOENT));

  fs::create_directory(folder / "taken");
  const auto on_folder = create_new_file(folder / "taken", "x");
  ASSERT_FALSE(on_folder.ok());
  EXPECT_EQ(on_folder.error(), os_text(EEXIST));

  // The kernel would read the path only up to the NUL, and create "cut" instead.
  const auto with_nul = create_new_file(fs::path((folder / "cut").string() + std::string("\0/x", 3)), "x");
  ASSERT_FALSE(with_nul.ok());
  EXPECT_EQ(with_nul.error(), os_text(EINVAL));
  EXPECT_FALSE(fs::exists(folder / "cut"));
}

TEST(CreateNewFile, DeletesThePartialFileWhenTheDiskFillsUp) {
  ScratchFolder folder;
  const fs::path path = folder / "Keyfold-auto-1.zip";
  const std::string answer = testing::run_with_file_size_limit(1000, [&] {
    const Status written = create_new_file(path, std::string(5000, 'z'));
    return written.ok() ? std::string("written") : written.error();
  });
  EXPECT_EQ(answer, os_text(EFBIG));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(ReplaceFileContents, CreatesOrReplacesTheWholeContent) {
  ScratchFolder folder;
  const fs::path path = folder / "Keyfold-backup.zip";
  ASSERT_TRUE(replace_file_contents(path, "first, long content").ok());
  EXPECT_EQ(file_bytes(path), "first, long content");
  ASSERT_TRUE(replace_file_contents(path, "short").ok());
  EXPECT_EQ(file_bytes(path), "short");
  ASSERT_TRUE(replace_file_contents(path, "").ok());
  EXPECT_EQ(file_bytes(path), "");

  const auto on_folder = replace_file_contents(folder.path(), "x");
  ASSERT_FALSE(on_folder.ok());
  EXPECT_EQ(on_folder.error(), os_text(EISDIR));

  // A failed write reports the OS text. An existing file keeps what was written in its place;
  // a file the write created is removed, so no truncated file appears where there was none.
  const fs::path fresh = folder / "Keyfold-backup-2.zip";
  for (const fs::path& target : {path, fresh}) {
    const std::string answer = testing::run_with_file_size_limit(1000, [&] {
      const Status written = replace_file_contents(target, std::string(5000, 'z'));
      return written.ok() ? std::string("written") : written.error();
    });
    EXPECT_EQ(answer, os_text(EFBIG)) << target;
  }
  EXPECT_EQ(fs::file_size(path), 1000u);
  EXPECT_FALSE(fs::exists(fresh));
}

TEST(ReadRegularFile, ReadsOnlyRegularFiles) {
  ScratchFolder folder;
  std::string big;
  for (int i = 0; i < 300000; ++i) big.push_back(static_cast<char>(i * 7));
  put_file(folder / "big.csv", big);
  put_file(folder / "empty.csv", "");
  fs::create_symlink(folder / "big.csv", folder / "link.csv");
  ASSERT_EQ(::mkfifo((folder / "fifo.csv").c_str(), 0600), 0);
  fs::create_directory(folder / "folder.csv");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (folder / "socket.csv").string();
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  EXPECT_EQ(file_bytes(folder / "big.csv"), big);
  EXPECT_EQ(file_bytes(folder / "empty.csv"), "");
  EXPECT_EQ(file_bytes(folder / "link.csv"), big);

  const struct {
    fs::path path;
    int error_number;
  } refused[] = {
      {folder / "fifo.csv", EINVAL},  // would block forever if it were opened for reading
      {"/dev/null", EINVAL},
      {folder / "socket.csv", EINVAL},
      {folder / "folder.csv", EISDIR},
      {folder / "missing.csv", ENOENT},
      {folder / "big.csv" / "below", ENOTDIR},
  };
  for (const auto& c : refused) {
    const auto read = read_regular_file(c.path);
    ASSERT_FALSE(read.ok()) << c.path;
    EXPECT_EQ(read.error(), os_text(c.error_number)) << c.path;
    const auto size = regular_file_size(c.path);
    ASSERT_FALSE(size.ok()) << c.path;
    EXPECT_EQ(size.error(), os_text(c.error_number)) << c.path;
  }
  ::close(sock);
}

TEST(FileHasContents, ComparesSizeFirstThenBytes) {
  ScratchFolder folder;
  put_file(folder / "a.pdf", "%PDF-1.7 body");
  const struct {
    std::string bytes;
    bool equal;
  } cases[] = {{"%PDF-1.7 body", true}, {"%PDF-1.7 bodY", false}, {"%PDF-1.7", false}, {"", false}};
  for (const auto& c : cases) {
    const auto same = file_has_contents(folder / "a.pdf", c.bytes);
    ASSERT_TRUE(same.ok()) << same.error();
    EXPECT_EQ(*same, c.equal) << c.bytes;
  }
  const auto size = regular_file_size(folder / "a.pdf");
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(*size, 13u);
  const auto missing = file_has_contents(folder / "b.pdf", "x");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), os_text(ENOENT));
}

}  // namespace
}  // namespace keyfold
