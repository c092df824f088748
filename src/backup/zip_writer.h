#pragma once

// The backup archive's ZIP writer, our own over zlib: raw DEFLATE at level 6 and zlib's CRC-32.
// The archive's header fields are fixed (version made by Unix 4.5, version needed 2.0, no flags,
// DOS date 1980-01-01 00:00, mode 0100644, no extra fields or comments), and Debian's ZIP
// libraries do not let all of them be set, so equal data always gives equal bytes only this way.

#include <cstdint>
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

// Writes a whole archive into memory, entry by entry, in the order they are added.
class ZipWriter {
 public:
  explicit ZipWriter(ZipLimits limits = {});
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Room for entries whose names and sizes are known, so that the buffer is not grown by copying.
  void reserve_for_entry(std::string_view name, std::size_t data_size);

  // Compresses `data` as the next entry. Fails with the ZIP writer's text; the archive is then
  // unusable.
  Status add_entry(std::string_view name, std::string_view data);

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
  std::size_t reserved_ = 0;
  std::vector<CentralEntry> entries_;
};

}  // namespace keyfold
