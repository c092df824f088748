#pragma once

// The project's file-writing and file-reading rules:
// - a file that must not replace another is created exclusively, written whole and flushed to
//   disk; when the write or the flush fails it is deleted, so no partial file is left behind;
// - a file that the user chose in a save dialog is replaced whole or not at all: written and
//   flushed under a temporary name beside it, then renamed over it;
// - a file read from a folder that a user or caller names is read only when it is a regular file.
// Every failure answers the operating system's text, with nothing added.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/directory_entry.h"
#include "common/result.h"

namespace keyfold {

// Writes every byte to the descriptor, continuing after partial writes; answers 0 or the errno
// of the failure.
int write_all(int fd, std::string_view bytes);

// Creates `path` (failing when anything exists there, a dangling link included) holding all of
// `bytes`, flushed to disk with fsync (and the folder's entry for it). The bytes are written
// under a hidden temporary name in the same folder ("." + name + ".<random>.partial") and the
// finished file then takes its name without ever replacing one, so the name never shows a
// partial file, even after a kill or a power loss. When the write, the flush or the close
// fails, the file is deleted (a failure of the deletion is ignored) and the answer is the
// failure's own text. A path with a NUL inside answers the text for EINVAL, creating nothing.
// `mode` is filtered by the process umask as usual.
Status create_new_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0666);

// A check of the entry a save is about to replace (the database guard, say); its failure is the
// save's answer.
using EntryCheck = std::function<Status(const DirectoryEntry&)>;

// Saves `bytes` as the whole content of the file at `path`, creating it or replacing the file
// there, as a save dialog promises. A final symbolic link is followed to the file it names, which
// is the one replaced. The bytes are written and flushed under a hidden temporary name beside that
// file, which then takes its name: a failed write or flush removes the temporary file and leaves
// the old file exactly as it was (or no file where there was none). A replaced file keeps its
// permission bits (and its owner and group where the process may set them); a new one gets
// 0666 less the umask. `check` runs on the entry just before it is replaced; when it fails,
// nothing is replaced and its failure is the answer.
// Two cases keep the plain write into the existing file, as opening it for writing would do:
// a file that is no regular file (a device, a FIFO; a folder answers EISDIR), and a writable file
// in a folder that takes no new file or lets only the file's owner replace it. A read-only file
// answers EACCES. Every failure answers the operating system's text.
Status replace_file_whole(const std::filesystem::path& path, std::string_view bytes, const EntryCheck& check = {});

// The whole content of a regular file (links followed). A FIFO, a device or a socket answers
// the operating system's text for EINVAL without being opened; a folder answers the text for
// EISDIR; a missing file its usual text; a path with a NUL inside (which the kernel would read
// as a shorter one) the text for EINVAL.
Result<std::string> read_regular_file(const std::filesystem::path& path);

// The whole content of a regular file, under the rules of read_regular_file, when it holds at
// most `limit` bytes. A larger one answers `too_large`: by its size before anything is read, or
// as soon as a file that grows while it is read passes the limit.
Result<std::string> read_regular_file_within(const std::filesystem::path& path, std::uint64_t limit,
                                             std::string_view too_large);

// Reads a regular file, under the rules of read_regular_file, in pieces of at most `piece_size`
// bytes handed to `take` in file order, so that the file is never held whole. The first failure
// of a read or of `take` ends it.
Status read_regular_file_in_pieces(const std::filesystem::path& path, std::size_t piece_size,
                                   const std::function<Status(std::string_view)>& take);

// The size of a regular file, under the same rules as read_regular_file.
Result<std::uint64_t> regular_file_size(const std::filesystem::path& path);

// True when the path holds a NUL byte: the kernel would read it as a shorter path, naming
// another file, so such a path is refused rather than used.
bool path_holds_nul(const std::filesystem::path& path);

// Whether a symbolic link (dangling or not) stands at `path` itself; the final link is not
// followed. A path whose metadata cannot be read counts as no link.
bool is_symbolic_link(const std::filesystem::path& path);

// Whether the regular file at `path` holds exactly `bytes`; the sizes are compared first, so a
// file of another size is never read.
Result<bool> file_has_contents(const std::filesystem::path& path, std::string_view bytes);

}  // namespace keyfold
