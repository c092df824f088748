#include "common/directory_entry.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <string_view>
#include <vector>

#include "common/facility_texts.h"
#include "common/file_io.h"

namespace keyfold {
namespace {

// The kernel's limit on links followed while resolving one path.
constexpr int most_links_followed = 40;

Error os_failure(int error_number) { return fail(facility_texts::os_error(error_number)); }

struct SplitPath {
  std::string folder;  // "." for a bare name
  std::string name;
};

// Cuts a path's text at its last slash. A text without a final name to write gives EISDIR
// (ENOENT when empty), as opening it for writing would.
Result<SplitPath> split_final_name(std::string_view text) {
  if (text.empty()) return os_failure(ENOENT);
  if (text.back() == '/') return os_failure(EISDIR);
  const std::size_t slash = text.rfind('/');
  SplitPath split;
  split.name = std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
  if (split.name == "." || split.name == "..") return os_failure(EISDIR);
  if (slash == std::string_view::npos) {
    split.folder = ".";
  } else {
    split.folder.assign(text.data(), slash == 0 ? 1 : slash);  // "/" for a name at the root
  }
  return split;
}

// Opens a folder for the *at calls: relative to `base` (a folder descriptor, or AT_FDCWD), the
// kernel following every link on the way, before any "..".
Result<FileDescriptor> open_folder(int base, const std::string& folder) {
  FileDescriptor opened(::openat(base, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (opened.get() < 0) return os_failure(errno);
  return opened;
}

// The text of the link at `entry`; the size that lstat reports is 0 for /proc's links, so the
// buffer grows until the text fits.
Result<std::string> read_link(const DirectoryEntry& entry) {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t length = ::readlinkat(entry.folder(), entry.name().c_str(), buffer.data(), buffer.size());
    if (length < 0) return os_failure(errno);
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(length));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

Result<DirectoryEntry> DirectoryEntry::sibling(std::string name) const {
  FileDescriptor folder(::fcntl(folder_.get(), F_DUPFD_CLOEXEC, 0));
  if (folder.get() < 0) return os_failure(errno);
  return DirectoryEntry(std::move(folder), std::move(name));
}

Result<DirectoryEntry> locate_directory_entry(const std::filesystem::path& path) {
  if (path_holds_nul(path)) return os_failure(EINVAL);
  KF_ASSIGN(SplitPath split, split_final_name(path.native()));
  KF_ASSIGN(FileDescriptor folder, open_folder(AT_FDCWD, split.folder));
  return DirectoryEntry(std::move(folder), std::move(split.name));
}

Result<DirectoryEntry> follow_final_link(DirectoryEntry entry) {
  for (int followed = 0; followed <= most_links_followed; ++followed) {
    struct stat info {};
    // Nothing there (or nothing to be seen): the entry is where a new file would go.
    if (::fstatat(entry.folder(), entry.name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode)) {
      return entry;
    }
    if (followed == most_links_followed) break;
    KF_ASSIGN(const std::string link, read_link(entry));
    KF_ASSIGN(SplitPath split, split_final_name(link));
    // A relative link is read from the folder that holds it.
    const int base = link.front() == '/' ? AT_FDCWD : entry.folder();
    KF_ASSIGN(FileDescriptor folder, open_folder(base, split.folder));
    entry = DirectoryEntry(std::move(folder), std::move(split.name));
  }
  return os_failure(ELOOP);
}

Result<DirectoryEntry> resolve_directory_entry(const std::filesystem::path& path) {
  KF_ASSIGN(DirectoryEntry entry, locate_directory_entry(path));
  return follow_final_link(std::move(entry));
}

Result<EntryIdentity> identify_entry(const DirectoryEntry& entry) {
  struct stat info {};
  if (::fstat(entry.folder(), &info) != 0) return os_failure(errno);
  return EntryIdentity{info.st_dev, info.st_ino, entry.name()};
}

}  // namespace keyfold
