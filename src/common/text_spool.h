#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/result.h"

namespace keyfold {

// A long text written piece by piece and read back once, held in an anonymous in-memory file
// rather than in the process's own pages. A one-request process that answers megabytes spends
// more on faulting in fresh pages for the text (and again for each larger buffer it grows
// into) than on writing it; handed to the kernel block by block, the text touches only the
// pages of one block. Where no such file can be made, the text stays in the heap.
class TextSpool {
 public:
  // An empty spool in an anonymous memory file, or in the heap when none can be made.
  static TextSpool create();
  // An empty spool that keeps its text in the heap.
  static TextSpool create_in_heap();

  TextSpool(TextSpool&& other) noexcept;
  TextSpool& operator=(TextSpool&& other) noexcept;
  TextSpool(const TextSpool&) = delete;
  TextSpool& operator=(const TextSpool&) = delete;
  ~TextSpool();

  // The end of the text not yet handed on: writers append to it directly.
  std::string& tail() { return tail_; }
  // Hands the tail on once it has grown to a block; a failed write fails with the operating
  // system's text.
  Status spill_if_full();
  // The length of the whole text, tail included.
  std::size_t size() const { return spilled_ + tail_.size(); }

  // Hands the whole text to `sink` in order, a block at a time (each piece lives until the
  // next call). Fails with the operating system's text when the file cannot be read back.
  template <class Sink>
  Status read_blocks(Sink&& sink) const {
    std::string block;
    for (std::size_t offset = 0; offset < spilled_;) {
      KF_TRY(read_spilled(offset, block));
      offset += block.size();
      sink(std::string_view(block));
    }
    if (!tail_.empty()) sink(std::string_view(tail_));
    return success();
  }

 private:
  explicit TextSpool(int fd) : fd_(fd) {}
  // The next block of the file from `offset` into `block` (never empty before the end).
  Status read_spilled(std::size_t offset, std::string& block) const;

  int fd_ = -1;  // -1: the heap holds the text, in `tail_`
  std::size_t spilled_ = 0;
  std::string tail_;
};

}  // namespace keyfold
