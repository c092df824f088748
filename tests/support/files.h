#pragma once

// Whole files as tests read and write them, and their permission bits.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "common/file_io.h"

namespace keyfold::testing {

// The whole content of a file; empty when it cannot be opened.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of a file as the program's own reader sees them, or a marker naming its failure.
inline std::string file_bytes(const std::filesystem::path& path) {
  const auto read = read_regular_file(path);
  return read.ok() ? *read : "<" + read.error() + ">";
}

// Writes `bytes` as the whole file, replacing what was there.
inline void put_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The permission bits of a file or folder; a file that cannot be looked at fails the test.
inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

}  // namespace keyfold::testing
