#include "backup/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "common/facility_texts.h"

namespace keyfold {
namespace {

constexpr std::uint16_t kVersionMadeBy = 0x032D;  // Unix host, format version 4.5
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kDosTime = 0x0000;          // 00:00:00
constexpr std::uint16_t kDosDate = 0x0021;          // 1980-01-01
constexpr std::uint32_t kExternalAttributes = 0x81A40000;  // regular file, mode 0644
constexpr int kCompressionLevel = 6;
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kZip64OffsetFieldSize = 12;
constexpr std::size_t kEndRecordsSize = 56 + 20 + 22;

void put16(std::string& out, std::uint16_t v) {
  const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.append(bytes, 2);
}

void put32(std::string& out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
  out.append(bytes, 4);
}

void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v & kMax32));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

void patch32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t clamp32(std::uint64_t v) { return v >= kMax32 ? kMax32 : static_cast<std::uint32_t>(v); }

// A raw DEFLATE stream owned by one scope.
class Deflater {
 public:
  Deflater() {
    ok_ = deflateInit2(&stream_, kCompressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (ok_) deflateEnd(&stream_);
  }
  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

ZipWriter::ZipWriter(ZipLimits limits) : limits_(limits) {}

void ZipWriter::reserve_for_entry(std::string_view name, std::size_t data_size) {
  reserved_ += kLocalHeaderSize + kCentralHeaderSize + kZip64OffsetFieldSize + 2 * name.size() +
               static_cast<std::size_t>(deflateBound(nullptr, static_cast<uLong>(data_size)));
  buffer_.reserve(reserved_ + kEndRecordsSize);
}

Status ZipWriter::add_entry(std::string_view name, std::string_view data) {
  if (data.size() >= limits_.entry_size_limit) return fail(facility_texts::zip_entry_too_large(name));

  CentralEntry entry;
  entry.name = std::string(name);
  entry.uncompressed_size = data.size();
  entry.local_header_offset = buffer_.size();
  entry.crc32 = static_cast<std::uint32_t>(
      crc32_z(crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), data.size()));

  // The local header, with its CRC-32 and sizes filled in once the data is written.
  put32(buffer_, 0x04034b50);
  put16(buffer_, kVersionNeeded);
  put16(buffer_, 0);  // general-purpose flags
  put16(buffer_, kMethodDeflate);
  put16(buffer_, kDosTime);
  put16(buffer_, kDosDate);
  const std::size_t crc_at = buffer_.size();
  put32(buffer_, 0);
  put32(buffer_, 0);
  put32(buffer_, 0);
  put16(buffer_, static_cast<std::uint16_t>(name.size()));
  put16(buffer_, 0);  // extra field length
  buffer_.append(name);
  const std::size_t data_at = buffer_.size();

  Deflater deflater;
  if (!deflater.ok()) return fail(std::string(facility_texts::zip_compression_failed));
  z_stream& stream = deflater.stream();
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  std::size_t input_left = data.size();
  constexpr std::size_t kChunk = 1 << 20;
  std::string chunk(kChunk, '\0');
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (stream.avail_in == 0 && input_left > 0) {
      const auto step = static_cast<uInt>(std::min<std::size_t>(input_left, std::numeric_limits<uInt>::max()));
      stream.avail_in = step;
      input_left -= step;
    }
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    status = deflate(&stream, input_left == 0 ? Z_FINISH : Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      return fail(std::string(facility_texts::zip_compression_failed));
    }
    buffer_.append(chunk.data(), chunk.size() - stream.avail_out);
  }
  entry.compressed_size = buffer_.size() - data_at;
  if (entry.compressed_size >= limits_.entry_size_limit) return fail(facility_texts::zip_entry_too_large(name));

  patch32(buffer_, crc_at, entry.crc32);
  patch32(buffer_, crc_at + 4, static_cast<std::uint32_t>(entry.compressed_size));
  patch32(buffer_, crc_at + 8, static_cast<std::uint32_t>(entry.uncompressed_size));
  entries_.push_back(std::move(entry));
  return success();
}

std::string ZipWriter::finish() {
  const std::uint64_t directory_at = buffer_.size();
  for (const CentralEntry& entry : entries_) {
    const bool zip64_offset = entry.local_header_offset >= limits_.zip64_offset_from;
    put32(buffer_, 0x02014b50);
    put16(buffer_, kVersionMadeBy);
    put16(buffer_, kVersionNeeded);
    put16(buffer_, 0);  // general-purpose flags
    put16(buffer_, kMethodDeflate);
    put16(buffer_, kDosTime);
    put16(buffer_, kDosDate);
    put32(buffer_, entry.crc32);
    put32(buffer_, static_cast<std::uint32_t>(entry.compressed_size));
    put32(buffer_, static_cast<std::uint32_t>(entry.uncompressed_size));
    put16(buffer_, static_cast<std::uint16_t>(entry.name.size()));
    put16(buffer_, zip64_offset ? kZip64OffsetFieldSize : 0);
    put16(buffer_, 0);  // comment length
    put16(buffer_, 0);  // disk number
    put16(buffer_, 0);  // internal attributes
    put32(buffer_, kExternalAttributes);
    put32(buffer_, zip64_offset ? kMax32 : static_cast<std::uint32_t>(entry.local_header_offset));
    buffer_.append(entry.name);
    if (zip64_offset) {
      put16(buffer_, 0x0001);  // ZIP64 extended information, holding the offset alone
      put16(buffer_, 8);
      put64(buffer_, entry.local_header_offset);
    }
  }
  const std::uint64_t directory_size = buffer_.size() - directory_at;
  const std::uint64_t count = entries_.size();

  if (directory_at >= limits_.zip64_offset_from || directory_size >= kMax32 || count >= 0xFFFF) {
    const std::uint64_t record_at = buffer_.size();
    put32(buffer_, 0x06064b50);  // ZIP64 end of central directory record
    put64(buffer_, 44);
    put16(buffer_, kVersionMadeBy);
    put16(buffer_, 45);
    put32(buffer_, 0);
    put32(buffer_, 0);
    put64(buffer_, count);
    put64(buffer_, count);
    put64(buffer_, directory_size);
    put64(buffer_, directory_at);
    put32(buffer_, 0x07064b50);  // its locator
    put32(buffer_, 0);
    put64(buffer_, record_at);
    put32(buffer_, 1);
  }
  const bool offset_overflows = directory_at >= limits_.zip64_offset_from;
  const auto count16 = static_cast<std::uint16_t>(count >= 0xFFFF ? 0xFFFF : count);
  put32(buffer_, 0x06054b50);
  put16(buffer_, 0);
  put16(buffer_, 0);
  put16(buffer_, count16);
  put16(buffer_, count16);
  put32(buffer_, clamp32(directory_size));
  put32(buffer_, offset_overflows ? kMax32 : clamp32(directory_at));
  put16(buffer_, 0);  // comment length
  entries_.clear();
  return std::move(buffer_);
}

}  // namespace keyfold
