/*
 * Builds a ZIP archive in memory. Each DeflatedEntry cuts its data into kBlockSize blocks,
 * compresses them on worker threads as raw DEFLATE pieces that join into one stream, and combines
 * their CRC-32s in order. ZipWriter::add_entry finishes an entry, writes its local header and
 * moves the compressed pieces into one buffer, recording what the central directory needs.
 * ZipWriter::finish then writes that directory and the end records, adding ZIP64 records only when
 * the directory's offset, size or entry count overflows the classic fields. Fixed times,
 * attributes, level and block cuts make the bytes depend only on the entries' names, data and
 * order, not on how many threads ran.
 */
#include "backup/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#include "common/escaped_exception.h"
#include "common/facility_texts.h"

namespace keyfold {
namespace {

constexpr std::uint16_t kVersionMadeBy = 0x032D;  // Unix host, format version 4.5
// Version 2.0, the one deflate needs.
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kDosTime = 0x0000;                 // 00:00:00
constexpr std::uint16_t kDosDate = 0x0021;                 // 1980-01-01
constexpr std::uint32_t kExternalAttributes = 0x81A40000;  // regular file, mode 0644
constexpr int kCompressionLevel = 6;
// The all-ones 32-bit value, which in a size or offset field sends a reader to the ZIP64 records.
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kZip64OffsetFieldSize = 12;
// ZIP64 end record (56 bytes), its locator (20) and the classic end record (22): the most finish
// adds after the directory.
constexpr std::size_t kEndRecordsSize = 56 + 20 + 22;

// The block size fixes where the stream is cut: changing it changes the archive's bytes.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;
// How much of the preceding data each block sees as its dictionary: the 32 KiB DEFLATE window.
constexpr std::size_t kDictionarySize = 32768;

// Little-endian, as ZIP fields are: put16(out, 0x0021) appends 0x21 then 0x00.
void put16(std::string& out, std::uint16_t v) {
  const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.append(bytes, 2);
}

void put32(std::string& out, std::uint32_t v) {
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
  out.append(bytes, 4);
}

// Low half first, so the eight bytes are little-endian as a whole.
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v & kMax32));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

std::uint32_t clamp32(std::uint64_t v) { return v >= kMax32 ? kMax32 : static_cast<std::uint32_t>(v); }

// How many blocks an entry lets compress at once, 1 to 8; hardware_concurrency answers 0 when
// unknown, which becomes 1. The archive's bytes do not depend on it.
std::size_t worker_count() {
  const unsigned hardware = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(hardware, 1, 8);
}

// A raw DEFLATE stream owned by one scope.
class Deflater {
 public:
  Deflater() {
    // Negative window bits give raw DEFLATE with no zlib header or trailer, as ZIP stores it; on
    // failure ok_ stays false and the destructor skips deflateEnd.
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

// ---- DeflatedEntry ------------------------------------------------------------------------

DeflatedEntry::DeflatedEntry(std::string name, ZipLimits limits) : name_(std::move(name)), limits_(limits) {
  // The CRC of no bytes, onto which collect combines each block's CRC in order.
  crc32_ = static_cast<std::uint32_t>(::crc32_z(0, nullptr, 0));
}

DeflatedEntry::DeflatedEntry(DeflatedEntry&&) noexcept = default;
DeflatedEntry& DeflatedEntry::operator=(DeflatedEntry&&) noexcept = default;

DeflatedEntry::~DeflatedEntry() {
  // Blocks still being compressed use nothing of the entry's, but their threads are awaited.
  for (auto& block : in_flight_) {
    if (block.valid()) block.wait();
  }
}

Status DeflatedEntry::write(std::string_view data) {
  if (failed_) return fail(std::string(facility_texts::zip_compression_failed));
  // Checked before anything is added: with entry_size_limit 100, writes totalling 99 pass, and one
  // reaching 100 is refused with the entry's sizes unchanged.
  if (uncompressed_size_ + data.size() >= limits_.entry_size_limit) {
    return fail(facility_texts::zip_entry_too_large(name_));
  }
  uncompressed_size_ += data.size();
  while (!data.empty()) {
    if (pending_.capacity() < kBlockSize) pending_.reserve(kBlockSize);
    // Example: with 1,000,000 bytes pending and 100,000 given, 48,576 fill the block, which is
    // submitted, and the other 51,424 start the next one.
    const std::size_t take = std::min(kBlockSize - pending_.size(), data.size());
    pending_.append(data.substr(0, take));
    data.remove_prefix(take);
    if (pending_.size() == kBlockSize) {
      submit_block(false);
      // Waits until at most worker_count blocks remain in flight, bounding both the threads and
      // the uncompressed blocks held at once.
      KF_TRY(collect(worker_count()));
    }
  }
  return success();
}

Status DeflatedEntry::finish() {
  if (failed_) return fail(std::string(facility_texts::zip_compression_failed));
  // A second finish does nothing, so add_entry may finish an entry the caller already finished.
  if (finished_) return success();
  finished_ = true;
  // Submitted even when empty: the last block carries the stream's final-block mark, so an entry
  // of zero bytes still gets a complete stream.
  submit_block(true);
  KF_TRY(collect(0));
  // The compressed size is known only once every block is collected; the uncompressed size was
  // checked by each write.
  if (compressed_size_ >= limits_.entry_size_limit) return fail(facility_texts::zip_entry_too_large(name_));
  return success();
}

void DeflatedEntry::submit_block(bool last) {
  std::string input = std::move(pending_);
  pending_.clear();
  // The block compresses against the bytes just before it, so its back-references can reach across
  // the cut as in one continuous stream; the first block has no dictionary.
  std::string dictionary = dictionary_;
  // The next block's dictionary is the end of this one (and of the ones before, if it is short).
  if (input.size() >= kDictionarySize) {
    // A full block of 1,048,576 bytes leaves its last 32,768 as the next block's dictionary.
    dictionary_.assign(input, input.size() - kDictionarySize, kDictionarySize);
  } else {
    dictionary_ += input;
    if (dictionary_.size() > kDictionarySize) dictionary_.erase(0, dictionary_.size() - kDictionarySize);
  }
  // Captures its own input and dictionary, so the task touches nothing of the entry's.
  auto compress = [input = std::move(input), dictionary = std::move(dictionary), last] {
    Block block;
    block.size = input.size();
    block.crc32 = static_cast<std::uint32_t>(
        ::crc32_z(::crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(input.data()), input.size()));
    Deflater deflater;
    z_stream& stream = deflater.stream();
    if (!deflater.ok() ||
        (!dictionary.empty() &&
         deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                              static_cast<uInt>(dictionary.size())) != Z_OK)) {
      block.ok = false;
      return block;
    }
    // Room for the whole block at once: the bound, plus the sync marker of a non-final block.
    block.compressed.resize(deflateBound(&stream, static_cast<uLong>(input.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(block.compressed.data());
    stream.avail_out = static_cast<uInt>(block.compressed.size());
    // A sync flush ends a non-final block on a byte boundary so the next block's output can be
    // appended directly; Z_FINISH ends the whole stream.
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    // A non-final block is done only when all its input was taken and output room is left, since a
    // full buffer may hold back flushed bytes.
    const bool done = last ? status == Z_STREAM_END : status == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
    if (!done) {
      block.ok = false;
      return block;
    }
    block.compressed.resize(block.compressed.size() - stream.avail_out);
    block.compressed.shrink_to_fit();  // entries wait whole until the archive is put together
    return block;
  };
  // Shared, so a std::async that throws still leaves the task, with its input, for the deferred
  // fallback.
  auto task = std::make_shared<decltype(compress)>(std::move(compress));
  try {
    // std::async with launch::async reports a thread it cannot start as std::system_error.
    in_flight_.push_back(std::async(std::launch::async, [task] { return (*task)(); }));
  } catch (const std::system_error&) {
    // No thread to be had: the block is compressed when it is collected, on this thread.
    in_flight_.push_back(std::async(std::launch::deferred, [task] { return (*task)(); }));
  }
}

// Takes finished blocks in order until at most `keep_in_flight` are still being compressed.
// A block whose compression threw (memory ran out on its thread) fails the entry with the text
// the command-line modes give such an exception; the exception itself never leaves the entry.
Status DeflatedEntry::collect(std::size_t keep_in_flight) {
  while (in_flight_.size() > keep_in_flight) {
    // Out of the queue first: a future that rethrew has no state left to wait for.
    std::future<Block> next = std::move(in_flight_.front());
    in_flight_.pop_front();
    Block block;
    std::string_view failure;
    try {
      block = next.get();
      if (!block.ok) failure = facility_texts::zip_compression_failed;
    } catch (const std::bad_alloc&) {
      failure = out_of_memory_message;
    } catch (...) {
      failure = stopped_unexpectedly_message;
    }
    if (!failure.empty()) {
      failed_ = true;
      return fail(std::string(failure));
    }
    // Joins the block's CRC onto the entry's: crc32_combine(crc(A), crc(B), length of B) equals
    // the CRC of A followed by B.
    crc32_ = static_cast<std::uint32_t>(::crc32_combine(crc32_, block.crc32, static_cast<z_off_t>(block.size)));
    compressed_size_ += block.compressed.size();
    compressed_.push_back(std::move(block.compressed));
  }
  return success();
}

// ---- ZipWriter ----------------------------------------------------------------------------

ZipWriter::ZipWriter(ZipLimits limits) : limits_(limits) {}

// Capacity only: the compressed bytes plus, per entry, both fixed headers, the ZIP64 extra field
// and 128 more bytes, and the end records.
void ZipWriter::reserve(std::size_t compressed_bytes, std::size_t entries) {
  buffer_.reserve(buffer_.size() + compressed_bytes +
                  entries * (kLocalHeaderSize + kCentralHeaderSize + kZip64OffsetFieldSize + 2 * 64) + kEndRecordsSize);
}

Status ZipWriter::add_entry(std::string_view name, std::string_view data) {
  DeflatedEntry entry{std::string(name), limits_};
  KF_TRY(entry.write(data));
  KF_TRY(entry.finish());
  return add_entry(std::move(entry));
}

Status ZipWriter::add_entry(DeflatedEntry&& entry) {
  // Finishes the entry when the caller has not; a failure returns before anything is added to the
  // archive.
  KF_TRY(entry.finish());
  CentralEntry central;
  central.name = entry.name();
  central.crc32 = entry.crc32();
  central.compressed_size = entry.compressed_size();
  central.uncompressed_size = entry.uncompressed_size();
  // Taken before the header is written: the directory points at the header's first byte.
  central.local_header_offset = buffer_.size();

  put32(buffer_, 0x04034b50);
  put16(buffer_, kVersionNeeded);
  put16(buffer_, 0);  // general-purpose flags
  put16(buffer_, kMethodDeflate);
  put16(buffer_, kDosTime);
  put16(buffer_, kDosDate);
  put32(buffer_, central.crc32);
  // The local header has no ZIP64 extra field, so the sizes go in as their low 32 bits.
  put32(buffer_, static_cast<std::uint32_t>(central.compressed_size));
  put32(buffer_, static_cast<std::uint32_t>(central.uncompressed_size));
  put16(buffer_, static_cast<std::uint16_t>(central.name.size()));
  put16(buffer_, 0);  // extra field length
  buffer_.append(central.name);
  // Each piece's memory is released as soon as it is copied, so an entry's compressed data is not
  // held twice for long.
  for (std::string& piece : entry.compressed_) {
    buffer_.append(piece);
    std::string().swap(piece);
  }
  entries_.push_back(std::move(central));
  return success();
}

std::string ZipWriter::finish() {
  const std::uint64_t directory_at = buffer_.size();
  for (const CentralEntry& entry : entries_) {
    // Only entries whose header lies at or past zip64_offset_from get the ZIP64 offset field; the
    // others keep a plain 32-bit offset.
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
    // 12 bytes: the 2-byte id, the 2-byte length and the 8-byte offset.
    put16(buffer_, zip64_offset ? kZip64OffsetFieldSize : 0);
    put16(buffer_, 0);  // comment length
    put16(buffer_, 0);  // disk number
    put16(buffer_, 0);  // internal attributes
    put32(buffer_, kExternalAttributes);
    // All-ones sends a reader to the extra field written just below.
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
  // Measured against the same zip64_offset_from as the entries' offsets.
  const bool offset_overflows = directory_at >= limits_.zip64_offset_from;

  // Example: 70,000 entries do not fit 16 bits, so the ZIP64 records are written even for a small
  // archive; exactly 65,535 also takes them, as 0xFFFF in the end record sends readers to ZIP64.
  if (offset_overflows || directory_size >= kMax32 || count >= 0xFFFF) {
    const std::uint64_t record_at = buffer_.size();
    put32(buffer_, 0x06064b50);  // ZIP64 end of central directory record
    // The record's size without its first 12 bytes (signature and this field): 56 - 12 = 44.
    put64(buffer_, 44);
    put16(buffer_, kVersionMadeBy);
    // Version 4.5, the one ZIP64 needs.
    put16(buffer_, 45);
    put32(buffer_, 0);
    put32(buffer_, 0);
    put64(buffer_, count);
    put64(buffer_, count);
    put64(buffer_, directory_size);
    put64(buffer_, directory_at);
    put32(buffer_, 0x07064b50);  // its locator
    // Disk of the ZIP64 record, then its offset, then the total number of disks, 1.
    put32(buffer_, 0);
    put64(buffer_, record_at);
    put32(buffer_, 1);
  }
  // 0xFFFF when the real count is in the ZIP64 record.
  const auto count16 = static_cast<std::uint16_t>(count >= 0xFFFF ? 0xFFFF : count);
  put32(buffer_, 0x06054b50);
  put16(buffer_, 0);
  put16(buffer_, 0);
  put16(buffer_, count16);
  put16(buffer_, count16);
  put32(buffer_, clamp32(directory_size));
  // All-ones when the ZIP64 record holds the directory's offset.
  put32(buffer_, offset_overflows ? kMax32 : clamp32(directory_at));
  put16(buffer_, 0);  // comment length
  entries_.clear();
  return std::move(buffer_);
}

}  // namespace keyfold
