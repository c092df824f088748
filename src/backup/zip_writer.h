#pragma once

// The backup archive's ZIP writer, our own over zlib: raw DEFLATE at level 6 and zlib's CRC-32.
// The archive's header fields are fixed (version made by Unix 4.5, version needed 2.0, no flags,
// DOS date 1980-01-01 00:00, mode 0100644, no extra fields or comments), and Debian's ZIP
// libraries do not let all of them be set, so equal data always gives equal bytes only this way.

#include <cstdint>
#include <deque>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace keyfold {

// The points where the classic 32-bit fields end. Tests lower them to reach the ZIP64 paths
// with small archives; the defaults are the format's own.
struct ZipLimits {
  // A local header at this offset or later is named by a ZIP64 field in the central directory.
  std::uint64_t zip64_offset_from = 0xFFFFFFFFu;
  // An entry of this many bytes or more, before or after compression, would need large-file
  // mode, which the archive never uses: it is refused.
  std::uint64_t entry_size_limit = 0xFFFFFFFFu;
};

// One entry's data, compressed as it arrives, so that the whole uncompressed data never has to
// be held. The stream is cut into blocks of a fixed size, each compressed on a worker thread
// with the 32 KiB before it as its dictionary and ended with a sync flush, the last one with
// the stream's end (as pigz does): one standard raw DEFLATE stream whose bytes depend on the
// data alone, never on the timing of the threads.
class DeflatedEntry {
 public:
  explicit DeflatedEntry(std::string name, ZipLimits limits = {});
  DeflatedEntry(DeflatedEntry&&) noexcept;
  DeflatedEntry& operator=(DeflatedEntry&&) noexcept;
  DeflatedEntry(const DeflatedEntry&) = delete;
  DeflatedEntry& operator=(const DeflatedEntry&) = delete;
  ~DeflatedEntry();

  // Adds data. Fails with the ZIP writer's text once the entry would need large-file mode.
  Status write(std::string_view data);
  // Compresses what is left and ends the stream; then the entry can be added to an archive.
  Status finish();

  const std::string& name() const { return name_; }
  std::uint32_t crc32() const { return crc32_; }
  std::uint64_t uncompressed_size() const { return uncompressed_size_; }
  std::uint64_t compressed_size() const { return compressed_size_; }

 private:
  friend class ZipWriter;
  struct Block {
    std::string compressed;
    std::uint32_t crc32 = 0;
    std::size_t size = 0;
    bool ok = true;
  };

  void submit_block(bool last);
  Status collect(std::size_t keep_in_flight);

  std::string name_;
  ZipLimits limits_;
  std::string pending_;     // input of the block being filled
  std::string dictionary_;  // the last 32 KiB before it
  std::deque<std::future<Block>> in_flight_;
  std::vector<std::string> compressed_;
  std::uint32_t crc32_ = 0;
  std::uint64_t uncompressed_size_ = 0;
  std::uint64_t compressed_size_ = 0;
  bool finished_ = false;
  bool failed_ = false;  // a block could not be compressed: the entry is unusable
};

// Writes a whole archive into memory, entry by entry, in the order they are added.
class ZipWriter {
 public:
  explicit ZipWriter(ZipLimits limits = {});
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Compresses `data` as the next entry. Fails with the ZIP writer's text; the archive is then
  // unusable.
  Status add_entry(std::string_view name, std::string_view data);
  // Adds an entry that was compressed beforehand (and finished); its memory is released as it
  // is copied into the archive.
  Status add_entry(DeflatedEntry&& entry);

  // Room for entries of these compressed sizes, so that the archive is not grown by copying.
  void reserve(std::size_t compressed_bytes, std::size_t entries);

  // Writes the central directory and the end record and hands the archive over.
  std::string finish();

 private:
  struct CentralEntry {
    std::string name;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t local_header_offset = 0;
  };

  ZipLimits limits_;
  std::string buffer_;
  std::vector<CentralEntry> entries_;
};

}  // namespace keyfold
