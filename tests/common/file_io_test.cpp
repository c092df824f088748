/*
 * Tests the file writing and reading helpers against real folders, links, special files and a file
 * size limit that makes writes fail with EFBIG. create_new_file only ever creates.
 * replace_file_whole swaps in complete content, keeps the mode and any final link, and changes
 * nothing when it fails. The readers accept regular files only. Every failure is compared as the
 * system's text for one errno, so each case pins down the exact cause.
 */
#include "common/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/facility_texts.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::put_file;
using testing::ScratchFolder;


// A case fails if a different errno is reported, even though the call still fails.
std::string os_text(int error_number) { return facility_texts::os_error(error_number); }

TEST(CreateNewFile, WritesANewFileAndNeverTouchesAnExistingOne) {
  ScratchFolder folder;
  const fs::path path = folder / "a.zip";
  // The embedded NUL checks that content is written by its length: seven bytes, not the three
  // before the NUL.
  ASSERT_TRUE(create_new_file(path, std::string("one\0two", 7)).ok());
  EXPECT_EQ(file_bytes(path), std::string("one\0two", 7));

  // A second create on a taken name fails with EEXIST and leaves the first content whole, so
  // creating never truncates.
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
  // With mask 022 a plain new file would get 0644, so reading back 0600 shows the mode argument is
  // used.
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
  // An existing folder also counts as a taken name, so the answer is EEXIST rather than EISDIR.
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
  // Under a 1000-byte size limit, writing 5000 bytes fails with EFBIG. The folder must then be
  // empty, so the partly written file was removed, not left cut short.
  const std::string answer = testing::run_with_file_size_limit(1000, [&] {
    const Status written = create_new_file(path, std::string(5000, 'z'));
    return written.ok() ? std::string("written") : written.error();
  });
  EXPECT_EQ(answer, os_text(EFBIG));
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

// Every name in a folder, hidden ones included, so that a temporary file left over shows.
std::vector<std::string> names_in(const fs::path& folder) {
  // The names are sorted so that comparisons do not depend on the order the folder lists them in.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFileWhole, CreatesOrReplacesTheWholeContent) {
  ScratchFolder folder;
  const fs::path path = folder / "Keyfold-backup.zip";
  // Content goes from long to short to empty, so any bytes left over from a longer write would
  // show. Only the one name may remain, so no temporary file is left behind.
  for (const std::string bytes : {"first, long content", "short", ""}) {
    ASSERT_TRUE(replace_file_whole(path, bytes).ok());
    EXPECT_EQ(file_bytes(path), bytes);
  }
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"Keyfold-backup.zip"});
  // Not a regular file: written as opening it does, never replaced by a file.
  EXPECT_TRUE(replace_file_whole("/dev/null", "x").ok());

  // A trailing slash and "taken/.." both name folders and give EISDIR. The embedded NUL gives
  // EINVAL instead of a file named "cut".
  fs::create_directory(folder / "taken");
  const struct {
    fs::path path;
    int error_number;
  } refused[] = {
      {folder / "taken", EISDIR},
      {folder.path().string() + "/", EISDIR},
      {folder / "taken" / "..", EISDIR},
      {folder / "missing" / "a.zip", ENOENT},
      {fs::path((folder / "cut").string() + std::string("\0/x", 3)), EINVAL},
  };
  for (const auto& c : refused) {
    const Status written = replace_file_whole(c.path, "x");
    ASSERT_FALSE(written.ok()) << c.path;
    EXPECT_EQ(written.error(), os_text(c.error_number)) << c.path;
  }
  // After every refusal the folder still holds only the backup and "taken", so no refused write
  // left a temporary file.
  EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"Keyfold-backup.zip", "taken"}));
}

// A folder with a backup of last week, read-only to the group, a link to it, and a dangling link.
class SavedFiles : public ::testing::Test {
 protected:
  // The backup's 0640 mode is not the default, so a replacement that ended up with a fresh mode
  // would show it.
  SavedFiles() {
    fs::create_directory(folder_ / "stick");
    put_file(old_, "last week's backup");
    fs::permissions(old_, fs::perms(0640));
    fs::create_symlink(old_, folder_ / "latest.zip");
    fs::create_symlink(folder_ / "stick" / "new.zip", folder_ / "dangling.zip");
  }

  // Lists the "stick" folder as well, since the backup and the targets of both links live there.
  std::vector<std::string> everything() const {
    std::vector<std::string> names = names_in(folder_.path());
    for (const std::string& name : names_in(folder_ / "stick")) names.push_back("stick/" + name);
    return names;
  }

  ScratchFolder folder_;
  fs::path old_ = folder_ / "stick" / "Keyfold-backup.zip";
};

TEST_F(SavedFiles, AFailedWriteLeavesEveryFileAsItWas) {
  const std::vector<std::string> before = everything();
  // The file itself, a link to it, a dangling link and a new name each must fail with EFBIG.
  // Content, mode and every name must stay as before, with no file created behind the dangling
  // link.
  for (const fs::path& chosen : {old_, folder_ / "latest.zip", folder_ / "dangling.zip", folder_ / "fresh.zip"}) {
    // The disk fills up after 10 bytes.
    const std::string answer = testing::run_with_file_size_limit(10, [&] {
      const Status written = replace_file_whole(chosen, std::string(5000, 'z'));
      return written.ok() ? std::string("written") : written.error();
    });
    EXPECT_EQ(answer, os_text(EFBIG)) << chosen;
    EXPECT_EQ(file_bytes(old_), "last week's backup");
    EXPECT_EQ(testing::mode_of(old_), 0640u);
    EXPECT_EQ(everything(), before) << chosen;
  }
}

TEST_F(SavedFiles, AReplacedFileKeepsItsModeAndAFinalLinkLeadsToIt) {
  // Mask 077 would give a new file 0600, so the backup keeping 0640 shows its mode is carried
  // over. latest.zip stays a link to the new content.
  const mode_t old_mask = ::umask(077);
  ASSERT_TRUE(replace_file_whole(folder_ / "latest.zip", "this week's backup").ok());
  EXPECT_EQ(file_bytes(old_), "this week's backup");
  EXPECT_EQ(testing::mode_of(old_), 0640u);
  EXPECT_TRUE(fs::is_symlink(folder_ / "latest.zip"));
  // A dangling link: the file it names is created, as opening the link for writing would.
  ASSERT_TRUE(replace_file_whole(folder_ / "dangling.zip", "new").ok());
  EXPECT_EQ(file_bytes(folder_ / "stick" / "new.zip"), "new");
  EXPECT_EQ(testing::mode_of(folder_ / "stick" / "new.zip"), 0600u);  // 0666 less the umask
  ::umask(old_mask);
  EXPECT_EQ(everything(), (std::vector<std::string>{"dangling.zip", "latest.zip", "stick", "stick/Keyfold-backup.zip",
                                                    "stick/new.zip"}));
}

TEST_F(SavedFiles, TheCheckSeesTheEntryThatIsReplacedAndItsRefusalKeepsIt) {
  std::string checked;
  // The check is given the entry at the end of the link, Keyfold-backup.zip, not latest.zip. Its
  // failure is returned unchanged and nothing is written.
  const Status refused = replace_file_whole(folder_ / "latest.zip", "x", [&](const DirectoryEntry& entry) {
    checked = entry.name();
    return fail("refused");
  });
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "refused");
  EXPECT_EQ(checked, "Keyfold-backup.zip");
  EXPECT_EQ(file_bytes(old_), "last week's backup");
  EXPECT_EQ(everything(), (std::vector<std::string>{"dangling.zip", "latest.zip", "stick", "stick/Keyfold-backup.zip"}));
}

TEST_F(SavedFiles, WithoutRoomForANewFileAWritableFileIsWrittenInPlace) {
  // As a user who owns the file but not the folder (root would be allowed everything).
  fs::permissions(folder_.path(), fs::perms(0755));
  fs::permissions(folder_ / "stick", fs::perms(0755));
  put_file(folder_ / "stick" / "read-only.zip", "kept");
  fs::permissions(folder_ / "stick" / "read-only.zip", fs::perms(0444));
  // Root is switched to 65534 in the child, because otherwise folder permissions would not stop
  // it. Any other user keeps its own id.
  const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
  ASSERT_EQ(::chown(old_.c_str(), user, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chown((folder_ / "stick" / "read-only.zip").c_str(), user, static_cast<gid_t>(-1)), 0);
  // For a user other than root the folder becomes 0555, so no new file can be created beside the
  // backup.
  if (::geteuid() != 0) fs::permissions(folder_ / "stick", fs::perms(0555));
  const std::string answers = testing::run_in_child([&] {
    if (::geteuid() == 0 && ::setuid(user) != 0) return std::string("setuid failed");
    const Status in_place = replace_file_whole(old_, "written in place");
    const Status read_only = replace_file_whole(folder_ / "stick" / "read-only.zip", "x");
    const Status fresh = replace_file_whole(folder_ / "stick" / "fresh.zip", "x");
    return (in_place.ok() ? std::string("ok") : in_place.error()) + "|" + read_only.error() + "|" + fresh.error();
  });
  // Permissions are restored before the checks, so the folder can be listed and cleaned up.
  fs::permissions(folder_ / "stick", fs::perms(0755));
  // An owned, writable file is written in place. A read-only file is refused with EACCES instead
  // of being replaced, and so is a new name.
  EXPECT_EQ(answers, "ok|" + os_text(EACCES) + "|" + os_text(EACCES));
  EXPECT_EQ(file_bytes(old_), "written in place");
  EXPECT_EQ(file_bytes(folder_ / "stick" / "read-only.zip"), "kept");
  EXPECT_EQ(names_in(folder_ / "stick"), (std::vector<std::string>{"Keyfold-backup.zip", "read-only.zip"}));
}

TEST(ReadRegularFile, ReadsOnlyRegularFiles) {
  ScratchFolder folder;
  std::string big;
  // Multiplying by 7 cycles through all 256 byte values, so NULs and high bytes must come back
  // exactly.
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
  // The last byte of sun_path stays zero from the value-initialised address, so the name is always
  // terminated.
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
  // Both read_regular_file and regular_file_size must refuse each special file with the same
  // errno, without reading it.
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
  // The file is 13 bytes. Only the same-sized "bodY" needs a byte comparison; the shorter texts
  // differ by size.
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
