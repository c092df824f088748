/*
 * Checks ZipWriter's archives from outside by reading them back with independent readers and
 * comparing names, sizes, SHA-256 digests, extra fields and header offsets with the entries
 * written. Entries go in either as whole strings through add_entry or streamed in pieces through a
 * DeflatedEntry, and both ways must give identical bytes. ZipLimits lowers the offset past which
 * headers take zip64 fields and the size at which an entry is refused, so those paths run on small
 * data.
 */
#include "backup/zip_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "common/sha256.h"
#include "support/backup_fixtures.h"
#include "support/scratch_folder.h"
#include "support/zip_reader.h"

namespace keyfold {
namespace {

using testing::ScratchFolder;

struct Entry {
  std::string name;
  std::string data;
};

std::vector<Entry> sample_entries() {
  std::mt19937 random(7);
  // One MiB of random bytes, which deflate cannot shrink; the fixed seed makes the bytes, and so
  // the archive, the same on every run.
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string text;
  // 20,000 short rows: large and highly compressible text.
  for (int i = 0; i < 20000; ++i) text += "row " + std::to_string(i) + ",some text,\\N\n";
  return {{"README.txt", "one line\n"},
          {"a.csv", text},
          {"empty.csv", ""},
          {"noise.bin", noise},
          {"z.csv", std::string("nul\0inside", 10)}};
}

Result<std::string> write_archive(const std::vector<Entry>& entries, ZipLimits limits = {}) {
  ZipWriter writer(limits);
  for (const Entry& e : entries) KF_TRY(writer.add_entry(e.name, e.data));
  return writer.finish();
}

// Checks every header field the archive format fixes, through Python's zipfile and unzip.
void expect_readable_with_fixed_fields(const std::string& archive, const std::vector<Entry>& entries,
                                       const std::vector<bool>& zip64_offset) {
  ScratchFolder folder;
  ASSERT_TRUE(create_new_file(folder / "archive.zip", archive).ok());
  const nlohmann::json read = testing::read_checked_zip(folder / "archive.zip");
  ASSERT_TRUE(read.is_object()) << read.dump();
  ASSERT_EQ(read["entries"].size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = read["entries"][i];
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(e["name"], entries[i].name);
    EXPECT_EQ(e["sha256"], sha256_hex(entries[i].data));
    EXPECT_EQ(e["file_size"], entries[i].data.size());
    if (zip64_offset[i]) {
      // Header id 1, 8 bytes: the offset alone.
      EXPECT_EQ(e["extra"].get<std::string>().substr(0, 8), "01000800");
      // The extra field arrives in hex: a 4-byte header and the 8-byte offset make 12 bytes, so 24
      // characters.
      EXPECT_EQ(e["extra"].get<std::string>().size(), 24u);
    } else {
      EXPECT_EQ(e["extra"], "");
    }
  }
  // Entries follow each other with no gap: each local header starts where the last data ended.
  std::uint64_t expected_offset = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = read["entries"][i];
    EXPECT_EQ(e["header_offset"], expected_offset);
    // 30 is the fixed part of a local header; the sum holds only if each local header carries no
    // extra field and nothing follows an entry's compressed data.
    expected_offset += 30 + entries[i].name.size() + e["compress_size"].get<std::uint64_t>();
  }
}

TEST(ZipWriter, WritesTheFixedHeaderFieldsThatIndependentReadersSee) {
  const auto entries = sample_entries();
  const auto archive = write_archive(entries);
  ASSERT_TRUE(archive.ok()) << archive.error();
  expect_readable_with_fixed_fields(*archive, entries, std::vector<bool>(entries.size(), false));
  // The classic end record, with no archive comment, fills the last 22 bytes and begins with this
  // signature.
  EXPECT_EQ(archive->substr(archive->size() - 22, 4), "PK\x05\x06");
}

TEST(ZipWriter, EqualInputGivesEqualBytesHoweverItArrives) {
  auto entries = sample_entries();
  // Several compression blocks in one entry.
  std::string long_text;
  // Grows past 7 << 19 = 3,670,016 bytes of varied numbers.
  for (int i = 0; long_text.size() < (7u << 19); ++i) long_text += "reservation " + std::to_string(i * 7919 % 10007) + ",";
  entries.push_back({"long.csv", long_text});
  const auto first = write_archive(entries);
  const auto second = write_archive(entries);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_TRUE(testing::same_bytes(*first, *second));
  expect_readable_with_fixed_fields(*first, entries, std::vector<bool>(entries.size(), false));

  // The same data handed over in pieces of every size gives the same bytes.
  ZipWriter writer;
  std::size_t piece = 1;
  for (const Entry& e : entries) {
    DeflatedEntry entry(e.name);
    // Piece sizes run 1, 4, 13, 40, 121 and so on, carrying over from one entry to the next;
    // substr clamps the last piece at the data's end.
    for (std::size_t at = 0; at < e.data.size(); at += piece, piece = piece * 3 % 1000003 + 1) {
      ASSERT_TRUE(entry.write(std::string_view(e.data).substr(at, piece)).ok());
    }
    ASSERT_TRUE(writer.add_entry(std::move(entry)).ok());
  }
  EXPECT_TRUE(testing::same_bytes(writer.finish(), *first));
}

TEST(ZipWriter, NamesLateHeadersAndTheDirectoryThroughZip64Fields) {
  // Lowered so that the third entry and later, and the directory, lie past the classic limit.
  const auto entries = sample_entries();
  const auto plain = write_archive(entries);
  ASSERT_TRUE(plain.ok());
  const nlohmann::json plain_read = [&] {
    ScratchFolder folder;
    EXPECT_TRUE(create_new_file(folder / "p.zip", *plain).ok());
    return testing::read_zip_with_python(folder / "p.zip");
  }();
  // Index 2 is empty.csv; its offset is where the first two entries end, which the lowered limit
  // leaves unchanged since they get no zip64 fields.
  const std::uint64_t third_offset = plain_read["entries"][2]["header_offset"];

  ZipLimits limits;
  limits.zip64_offset_from = third_offset;
  const auto archive = write_archive(entries, limits);
  ASSERT_TRUE(archive.ok()) << archive.error();
  expect_readable_with_fixed_fields(*archive, entries, {false, false, true, true, true});

  ScratchFolder folder;
  ASSERT_TRUE(create_new_file(folder / "z.zip", *archive).ok());
  const auto read = testing::read_zip_with_python(folder / "z.zip");
  EXPECT_EQ(read["zip64_end_record"], true);
  EXPECT_EQ(plain_read["zip64_end_record"], false);
}

TEST(ZipWriter, RefusesAnEntryThatWouldNeedLargeFileMode) {
  const std::string message =
      "ZIP entry bookings.csv is too large: entries of 4294967295 bytes or more need large-file mode, which is not used.";
  ZipLimits limits;
  // Lowered so that 1000 bytes already count as too large, though the message still names
  // 4294967295 bytes.
  limits.entry_size_limit = 1000;
  ZipWriter writer(limits);
  ASSERT_TRUE(writer.add_entry("small.csv", std::string(999, 'a')).ok());
  const auto refused = writer.add_entry("bookings.csv", std::string(1000, 'a'));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), message);

  // Refused as soon as the data reaches the limit, before the rest is compressed.
  DeflatedEntry growing("bookings.csv", limits);
  ASSERT_TRUE(growing.write(std::string(600, 'a')).ok());
  // 600 + 400 reaches 1000, the limit itself, so reaching it is refused, not only passing it.
  const auto grown = growing.write(std::string(400, 'a'));
  ASSERT_FALSE(grown.ok());
  EXPECT_EQ(grown.error(), message);

  // Data that does not compress can pass the limit once compressed.
  std::string noise;
  std::mt19937 random(3);
  for (int i = 0; i < 999; ++i) noise.push_back(static_cast<char>(random()));
  const auto expanded = writer.add_entry("bookings.csv", noise);
  ASSERT_FALSE(expanded.ok());
  EXPECT_EQ(expanded.error(), message);
}

}  // namespace
}  // namespace keyfold
