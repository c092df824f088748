#pragma once

// The project's file-writing and file-reading rules:
// - a file that must not replace another is created exclusively, written whole and flushed to
//   disk; when the write or the flush fails it is deleted, so no partial file is left behind;
// - a file that the user chose in a save dialog is replaced in place;
// - a file read from a folder that a user or caller names is read only when it is a regular file.
// Every failure answers the operating system's text, with nothing added.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace keyfold {

// Creates `path` (failing when anything exists there, a dangling link included), writes all of
// `bytes`, flushes them to disk with fsync (and the folder's entry for it) and closes the file. When the write, the flush or the
// close fails, the new file is deleted (a failure of the deletion is ignored) and the answer is
// the failure's own text. `mode` is filtered by the process umask as usual.
Status create_new_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0666);

// Opens `path` for writing, creating it or emptying an existing file, and writes all of `bytes`.
// No flush is requested and nothing is removed after a failure.
Status replace_file_contents(const std::filesystem::path& path, std::string_view bytes);

// The whole content of a regular file (links followed). A FIFO, a device or a socket answers
// the operating system's text for EINVAL without being opened; a folder answers the text for
// EISDIR; a missing file its usual text.
Result<std::string> read_regular_file(const std::filesystem::path& path);

// The size of a regular file, under the same rules as read_regular_file.
Result<std::uint64_t> regular_file_size(const std::filesystem::path& path);

// Whether the regular file at `path` holds exactly `bytes`; the sizes are compared first, so a
// file of another size is never read.
Result<bool> file_has_contents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace keyfold
