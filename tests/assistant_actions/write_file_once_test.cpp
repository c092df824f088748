/*
 * Tests write_file_once, which creates a file with the given bytes. If the file already exists,
 * the call succeeds only when it holds exactly those bytes, and it never rewrites the file.
 * Failures answer facility_texts::os_error for the system error number. Each test works in its own
 * ScratchFolder. The cases cover followed links, paths that cannot be used, and a write cut short
 * by a file-size limit, which must leave no file behind.
 */
#include "assistant_actions/write_file_once.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/facility_texts.h"
#include "support/files.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;

class WriteFileOnce : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch_;
  // folder_ is declared after scratch_ so that it is initialized from a scratch folder that
  // already exists. Members are initialized in declaration order.
  const fs::path folder_ = scratch_.path();
};

TEST_F(WriteFileOnce, WritesOnceAndAcceptsOnlyTheSameBytesAfterwards) {
  const fs::path file = folder_ / "voucher-1.pdf";
  // The explicit length of 16 (9 bytes of header, the NUL, then 6 more) keeps the embedded NUL
  // byte. Without it the string would stop at the NUL.
  const std::string bytes = std::string("%PDF-1.7\n\0binary", 16);
  ASSERT_TRUE(write_file_once(file, bytes).ok());
  EXPECT_EQ(testing::read_file(file), bytes);
  // The time is kept so the test can show later that neither the repeat nor the refusals rewrote
  // the file.
  const auto written_at = fs::last_write_time(file);

  EXPECT_TRUE(write_file_once(file, bytes).ok());
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string one_byte_changed = bytes;
  one_byte_changed.back() = 'X';
  // Any difference in length or content is refused, including an empty write over a file that is
  // not empty.
  const Case refused[] = {{"one byte changed", one_byte_changed},
                          {"one byte more", bytes + "!"},
                          {"one byte less", bytes.substr(1)},
                          {"empty", ""}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write_file_once(file, c.bytes).error(),
              "File already exists with different contents. Choose another filename.");
  }
  EXPECT_EQ(testing::read_file(file), bytes);
  EXPECT_EQ(fs::last_write_time(file), written_at);
}

TEST_F(WriteFileOnce, FollowsLinksToExistingFiles) {
  const fs::path target = folder_ / "target.zip";
  ASSERT_TRUE(write_file_once(target, "zip").ok());
  fs::create_symlink(target, folder_ / "link.zip");
  // The link is followed, so the target's contents decide whether the write is accepted.
  EXPECT_TRUE(write_file_once(folder_ / "link.zip", "zip").ok());
  EXPECT_FALSE(write_file_once(folder_ / "link.zip", "other").ok());
}

TEST_F(WriteFileOnce, AnswersTheSystemTextForWhatItCannotUse) {
  fs::create_directory(folder_ / "a-folder");
  ASSERT_EQ(::mkfifo((folder_ / "a-fifo").c_str(), 0600), 0);
  fs::create_symlink(folder_ / "nowhere" / "x.pdf", folder_ / "dangling.pdf");
  struct Case {
    fs::path path;
    int error;
  };
  // A dangling link counts as an existing name (EEXIST) instead of being followed to create its
  // target. A FIFO is refused with EINVAL. A path with an embedded NUL is refused outright.
  const Case cases[] = {
      {folder_ / "missing-folder" / "x.pdf", ENOENT},
      {folder_ / "a-folder", EISDIR},
      {folder_ / "a-fifo", EINVAL},
      {folder_ / "dangling.pdf", EEXIST},
      // A NUL would cut the path short for the kernel: "cut" must not be written instead.
      {folder_ / std::string("cut\0.pdf", 8), EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(write_file_once(c.path, "bytes").error(), facility_texts::os_error(c.error));
  }
  // No missing parent folders are created along the way.
  EXPECT_FALSE(fs::exists(folder_ / "missing-folder"));
  EXPECT_FALSE(fs::exists(folder_ / "cut"));
}

TEST_F(WriteFileOnce, LeavesNoPartialFileWhenTheDiskIsFull) {
  // A file-size limit stands in for a full disk: the write fails part-way with EFBIG.
  const fs::path file = folder_ / "backup.zip";
  const std::string bytes(64 * 1024, 'z');
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  // SIGXFSZ is ignored, so going over the limit makes the write fail with EFBIG instead of ending
  // the test process.
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  small.rlim_cur = 1024;
  // A 1024-byte limit is far below the 64 KiB being written, so the write fails part-way through.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const Status written = write_file_once(file, bytes);
  // Both the limit and the signal handling are restored right after the call, before any assertion
  // could leave the test early.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old_limit), 0);
  ASSERT_EQ(::sigaction(SIGXFSZ, &previous, nullptr), 0);

  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), facility_texts::os_error(EFBIG));
  // The partly written file is gone, so nothing blocks the retry below as an existing file with
  // different bytes.
  EXPECT_FALSE(fs::exists(file));
  // So a retry with room to spare writes the file.
  EXPECT_TRUE(write_file_once(file, bytes).ok());
  EXPECT_EQ(testing::read_file(file), bytes);
}

}  // namespace
}  // namespace keyfold
