#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace keyfold {

inline constexpr std::string_view file_exists_message =
    "File already exists with different contents. Choose another filename.";

// Writes a file at most once: where something exists at the path already, succeeds without
// writing when it holds exactly these bytes and refuses otherwise, leaving it untouched. A new
// file is created exclusively and flushed to disk; when the write or the flush fails, the file
// it created is deleted again, so a retry is not blocked by a partial file. No folder is
// created. Failures carry the operating system's text.
Status write_file_once(const std::filesystem::path& path, std::string_view bytes);

}  // namespace keyfold
