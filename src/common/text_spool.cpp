#include "common/text_spool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/facility_texts.h"
#include "common/file_io.h"

namespace keyfold {
namespace {

// Large enough that the system calls cost nothing beside the writing, small enough that the
// pages of one block stay in use throughout.
constexpr std::size_t block_size = 64 * 1024;

}  // namespace

TextSpool TextSpool::create() {
  const int fd = ::memfd_create("keyfold-answer", MFD_CLOEXEC);
  TextSpool spool(fd);
  spool.tail_.reserve(2 * block_size);
  return spool;
}

TextSpool TextSpool::create_in_heap() { return TextSpool(-1); }

TextSpool::TextSpool(TextSpool&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      spilled_(std::exchange(other.spilled_, 0)),
      tail_(std::move(other.tail_)) {}

TextSpool& TextSpool::operator=(TextSpool&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    spilled_ = std::exchange(other.spilled_, 0);
    tail_ = std::move(other.tail_);
  }
  return *this;
}

TextSpool::~TextSpool() {
  if (fd_ >= 0) ::close(fd_);
}

Status TextSpool::spill_if_full() {
  if (fd_ < 0 || tail_.size() < block_size) return success();
  if (const int error = write_all(fd_, tail_); error != 0) return fail(facility_texts::os_error(error));
  spilled_ += tail_.size();
  tail_.clear();
  return success();
}

Status TextSpool::read_spilled(std::size_t offset, std::string& block) const {
  block.resize(std::min(block_size, spilled_ - offset));
  for (;;) {
    const ssize_t got = ::pread(fd_, block.data(), block.size(), static_cast<off_t>(offset));
    if (got > 0) {
      block.resize(static_cast<std::size_t>(got));
      return success();
    }
    if (got < 0 && errno == EINTR) continue;
    // The file is shorter than what was written to it: nothing else may change it.
    return fail(facility_texts::os_error(got < 0 ? errno : EIO));
  }
}

}  // namespace keyfold
