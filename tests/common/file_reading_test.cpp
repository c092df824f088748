/*
 * Tests the bounded and piecewise readers of regular files. read_regular_file_within returns the
 * content, or the caller's own refusal text, when a file is over the limit. The limit is checked
 * against the reported size and again while reading, so neither a huge sparse file nor a /proc
 * file that reports size 0 gets past it. read_regular_file_in_pieces hands chunks no larger than
 * asked to a callback and returns the first failure it gives.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/facility_texts.h"
#include "common/file_io.h"
#include "support/files.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

namespace fs = std::filesystem;
using testing::put_file;
using testing::ScratchFolder;

TEST(ReadRegularFileWithin, RefusesWhatIsLargerThanTheLimitBeforeOrWhileReading) {
  ScratchFolder folder;
  put_file(folder / "ten", "0123456789");
  // A sparse file far beyond the memory of the machine is refused by its size alone.
  put_file(folder / "huge", "");
  // Shifting 100 left by 30 gives 100 GiB of holes, refused at a 1 MiB limit without being read.
  fs::resize_file(folder / "huge", std::uint64_t{100} << 30);
  // A file exactly at the limit is read, and with one byte less allowed it is refused.
  const struct {
    fs::path path;
    std::uint64_t limit;
    std::string answer;
  } cases[] = {
      {folder / "ten", 10, "0123456789"},
      {folder / "ten", 9, "too large"},
      {folder / "huge", 1 << 20, "too large"},
      {folder / "missing", 10, facility_texts::os_error(ENOENT)},
      {folder.path(), 10, facility_texts::os_error(EISDIR)},
      // Its size says 0, its content is longer: the limit holds while it is read.
      {"/proc/self/status", 10, "too large"},
  };
  for (const auto& c : cases) {
    const auto read = read_regular_file_within(c.path, c.limit, "too large");
    EXPECT_EQ(read.ok() ? *read : read.error(), c.answer) << c.path << " " << c.limit;
  }
}

TEST(ReadRegularFileInPieces, HandsOnTheFileInOrderAndStopsAtTheFirstFailure) {
  ScratchFolder folder;
  std::string content;
  for (int i = 0; i < 1000; ++i) content += std::to_string(i) + ",";
  put_file(folder / "data", content);

  std::vector<std::string> pieces;
  ASSERT_TRUE(read_regular_file_in_pieces(folder / "data", 64, [&](std::string_view piece) {
                pieces.emplace_back(piece);
                return success();
              }).ok());
  std::string joined;
  for (const std::string& piece : pieces) {
    EXPECT_LE(piece.size(), 64u);
    joined += piece;
  }
  EXPECT_EQ(joined, content);

  int taken = 0;
  const Status stopped = read_regular_file_in_pieces(folder / "data", 64, [&](std::string_view) {
    // The third call fails, so reading stops there: taken stays 3 and the callback's own error is
    // returned.
    return ++taken == 3 ? Status(fail("enough")) : success();
  });
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "enough");
  EXPECT_EQ(taken, 3);

  // A special file is never opened, as for a whole read.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  const Status fifo = read_regular_file_in_pieces(folder / "fifo", 64, [](std::string_view) { return success(); });
  ASSERT_FALSE(fifo.ok());
  EXPECT_EQ(fifo.error(), facility_texts::os_error(EINVAL));
}

}  // namespace
}  // namespace keyfold
