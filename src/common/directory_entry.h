#pragma once

// Where a path leads, as the kernel resolves it when a file is created there: the folder that
// holds the final name, opened (so it stays the same folder whatever happens to its path), and
// that name. Comparing what the kernel reached, by device and inode, sees through every spelling
// of a folder: symbolic links followed before "..", /proc's links, a second mount of it.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>

#include "common/file_descriptor.h"
#include "common/result.h"

namespace keyfold {

class DirectoryEntry {
 public:
  DirectoryEntry(FileDescriptor folder, std::string name) : folder_(std::move(folder)), name_(std::move(name)) {}

  // The folder, opened with O_PATH: for the *at calls, never for reading.
  int folder() const { return folder_.get(); }
  // One file name: no slash, never "." or "..".
  const std::string& name() const { return name_; }

  // The entry of the same folder under another name.
  Result<DirectoryEntry> sibling(std::string name) const;

 private:
  FileDescriptor folder_;
  std::string name_;
};

// The folder and the final name of `path`, the final name not followed. A path that names a
// folder rather than an entry in one ("", "/", a trailing slash, a final "." or "..") answers
// the operating system's text for EISDIR (ENOENT for the empty path); a folder the kernel cannot
// reach answers its own text; a path with a NUL inside the text for EINVAL.
Result<DirectoryEntry> locate_directory_entry(const std::filesystem::path& path);

// `entry`, or, while it is a symbolic link, the entry that the link leads to: the entry that
// opening the path for writing would write or create (a dangling link's target included).
// A chain of more links than the kernel follows answers the text for ELOOP.
Result<DirectoryEntry> follow_final_link(DirectoryEntry entry);

// locate_directory_entry, then follow_final_link.
Result<DirectoryEntry> resolve_directory_entry(const std::filesystem::path& path);

// What a directory entry is, for comparing two: the folder's device and inode, and the name.
struct EntryIdentity {
  dev_t folder_device = 0;
  ino_t folder_inode = 0;
  std::string name;
  bool operator==(const EntryIdentity&) const = default;
};

// The identity of `entry`, or an error when its folder can no longer be examined.
Result<EntryIdentity> identify_entry(const DirectoryEntry& entry);

}  // namespace keyfold
