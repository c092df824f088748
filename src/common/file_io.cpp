#include "common/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>

#include "common/directory_entry.h"
#include "common/facility_texts.h"
#include "common/file_descriptor.h"

namespace keyfold {
namespace {

Error os_failure(int error_number) { return fail(facility_texts::os_error(error_number)); }

int fsync_retrying(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Answers 0 when `info` describes a file that may be read whole, else the errno to report.
int refusal_for(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return 0;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  return EINVAL;
}

Result<std::uint64_t> checked_size(const std::filesystem::path& path) {
  if (path_holds_nul(path)) return os_failure(EINVAL);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return os_failure(errno);
  if (const int refused = refusal_for(info); refused != 0) return os_failure(refused);
  return static_cast<std::uint64_t>(info.st_size);
}

// Flushes the folder `folder` (relative to the folder descriptor `base`, or AT_FDCWD). Best
// effort: some file systems cannot flush a folder.
void flush_folder(int base, const char* folder) {
  FileDescriptor directory(::openat(base, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) fsync_retrying(directory.get());
}

// Flushes the folder that holds a new file, so that the file's name survives a power loss as
// its content does. Best effort: some file systems cannot flush a folder, and the file itself
// is on disk already.
void flush_folder_entry(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  flush_folder(AT_FDCWD, folder.c_str());
}

// A name for the file being written that no reader takes for the finished one: hidden, and
// not ending like it; a shorter one where the name leaves no room. The exclusive create retries
// with another salt on a clash.
std::string temporary_name(const std::string& name, std::uint64_t salt) {
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 8; ++i, salt /= 36) suffix.push_back(digits[salt % 36]);
  std::string temporary = "." + name + "." + suffix + ".partial";
  return temporary.size() <= NAME_MAX ? temporary : ".keyfold." + suffix + ".partial";
}

std::filesystem::path temporary_sibling(const std::filesystem::path& path, std::uint64_t salt) {
  return path.parent_path() / temporary_name(path.filename().string(), salt);
}

std::uint64_t temporary_salt() {
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         (static_cast<std::uint64_t>(::getpid()) << 40);
}

constexpr std::uint64_t kSaltStep = 0x9E3779B97F4A7C15u;

// Writes the whole file and flushes it; answers 0 or the errno of the failure, having deleted
// the file after a failure.
int write_flush_close(FileDescriptor& file, const std::filesystem::path& path, std::string_view bytes) {
  int failure = write_all(file.get(), bytes);
  if (failure == 0) failure = fsync_retrying(file.get());
  const int close_failure = file.close_now();
  if (failure == 0) failure = close_failure;
  if (failure != 0) ::unlink(path.c_str());
  return failure;
}

// Gives the finished file at `from` the name `to` unless something has that name already
// (EEXIST). 0, or the errno of the failure; ENOTSUP when the file system offers neither way.
int move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  // A file system without that flag may still link a second name to the file.
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno == EPERM || errno == ENOSYS || errno == ENOTSUP ? ENOTSUP : errno;
  }
  ::unlink(from.c_str());
  return 0;
}

// The exclusive create written straight under the final name, for file systems that can
// neither rename without replacing nor link.
Status create_in_place(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (file.get() < 0) return os_failure(errno);
  if (const int failure = write_flush_close(file, path, bytes); failure != 0) return os_failure(failure);
  flush_folder_entry(path);
  return success();
}

// The save's fallback: the existing file opened (never created, never through a link) and
// written anew in its place. No flush is requested; a failure leaves the file as the write did.
Status write_in_place(const DirectoryEntry& target, std::string_view bytes) {
  FileDescriptor file(::openat(target.folder(), target.name().c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0) return os_failure(errno);
  int failure = write_all(file.get(), bytes);
  const int close_failure = file.close_now();
  if (failure == 0) failure = close_failure;
  if (failure != 0) return os_failure(failure);
  return success();
}

// Creates a new, empty temporary file in the folder of `target`, named after it (`name` is set):
// its descriptor, or the negated errno of the failure.
int create_temporary_beside(const DirectoryEntry& target, mode_t mode, std::string& name) {
  const std::uint64_t salt = temporary_salt();
  for (std::uint64_t attempt = 0;; ++attempt) {
    name = temporary_name(target.name(), salt + attempt * kSaltStep);
    const int fd = ::openat(target.folder(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST || attempt == 99) return -errno;
  }
}

// Writes the whole new file, flushes and closes it; answers 0 or the errno of the failure. A file
// that replaces `existing` first takes its owner (where the process may set it), group and mode.
int fill_file(FileDescriptor& file, const struct stat* existing, std::string_view bytes) {
  int failure = 0;
  if (existing != nullptr) {
    if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
      static_cast<void>(::fchown(file.get(), existing->st_uid, existing->st_gid));
    }
    if (::fchmod(file.get(), existing->st_mode & 07777) != 0) failure = errno;
  }
  if (failure == 0) failure = write_all(file.get(), bytes);
  if (failure == 0) failure = fsync_retrying(file.get());
  const int close_failure = file.close_now();
  return failure != 0 ? failure : close_failure;
}

// Opens a regular file for reading and hands its descriptor and its size (by fstat) to `read`.
// It looks before opening, so that opening a FIFO never blocks and a device is never opened,
// then again at what was opened, in case the path changed in between.
template <class Read>
auto with_regular_file(const std::filesystem::path& path, const Read& read) -> decltype(read(0, std::uint64_t{})) {
  KF_TRY(checked_size(path));
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return os_failure(errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return os_failure(errno);
  if (const int refused = refusal_for(info); refused != 0) return os_failure(refused);
  return read(file.get(), static_cast<std::uint64_t>(info.st_size));
}

}  // namespace

int write_all(int fd, std::string_view bytes) {
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, at, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

Status create_new_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  if (path_holds_nul(path)) return os_failure(EINVAL);
  // Written whole and flushed under a temporary name first, so that a process killed (or a
  // machine powered off) while it writes never leaves a partial file under the final name.
  const std::uint64_t salt = temporary_salt();
  std::filesystem::path temporary;
  int fd = -1;
  for (std::uint64_t attempt = 0; fd < 0; ++attempt) {
    temporary = temporary_sibling(path, salt + attempt * kSaltStep);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    // A name at the length limit leaves no room for the temporary one.
    if (fd < 0 && errno == ENAMETOOLONG) return create_in_place(path, bytes, mode);
    if (fd < 0 && (errno != EEXIST || attempt == 99)) return os_failure(errno);
  }
  FileDescriptor file(fd);
  if (const int failure = write_flush_close(file, temporary, bytes); failure != 0) return os_failure(failure);
  const int moved = move_without_replacing(temporary, path);
  if (moved != 0) ::unlink(temporary.c_str());
  if (moved == ENOTSUP) return create_in_place(path, bytes, mode);
  if (moved != 0) return os_failure(moved);
  flush_folder_entry(path);
  return success();
}

Status replace_file_whole(const std::filesystem::path& path, std::string_view bytes, const EntryCheck& check) {
  // The entry that opening the path would write: a final link is followed to the file it names.
  KF_ASSIGN(const DirectoryEntry target, resolve_directory_entry(path));
  const auto checked = [&] { return check ? check(target) : success(); };
  const auto checked_in_place = [&]() -> Status {
    KF_TRY(checked());
    return write_in_place(target, bytes);
  };
  struct stat existing {};
  const bool exists = ::fstatat(target.folder(), target.name().c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  // A folder, a device or a FIFO is never replaced by a file: it is opened and written as before.
  if (exists && !S_ISREG(existing.st_mode)) return checked_in_place();
  // A file its owner made read-only stays so, with the answer that opening it gives.
  if (exists && ::faccessat(target.folder(), target.name().c_str(), W_OK, AT_EACCESS) != 0) return os_failure(errno);

  std::string temporary;
  const int fd = create_temporary_beside(target, exists ? 0600 : 0666, temporary);
  // A folder that takes no new file, around a file that may be written: written in place.
  if (fd < 0 && exists && (-fd == EACCES || -fd == EPERM)) return checked_in_place();
  if (fd < 0) return os_failure(-fd);
  FileDescriptor file(fd);
  if (const int failure = fill_file(file, exists ? &existing : nullptr, bytes); failure != 0) {
    ::unlinkat(target.folder(), temporary.c_str(), 0);
    return os_failure(failure);
  }
  // Checked last on the very entry that is replaced: whatever changed on the way, the new file
  // only ever takes this name in this folder.
  if (Status allowed = checked(); !allowed.ok()) {
    ::unlinkat(target.folder(), temporary.c_str(), 0);
    return allowed;
  }
  if (::renameat(target.folder(), temporary.c_str(), target.folder(), target.name().c_str()) != 0) {
    const int failure = errno;
    ::unlinkat(target.folder(), temporary.c_str(), 0);
    // A sticky folder lets only a file's owner replace it; the file may still be writable.
    if (exists && (failure == EACCES || failure == EPERM)) return checked_in_place();
    return os_failure(failure);
  }
  flush_folder(target.folder(), ".");
  return success();
}

Result<std::string> read_regular_file(const std::filesystem::path& path) {
  return read_regular_file_within(path, std::numeric_limits<std::uint64_t>::max(), "");
}

Result<std::string> read_regular_file_within(const std::filesystem::path& path, std::uint64_t limit,
                                             std::string_view too_large) {
  return with_regular_file(path, [&](int fd, std::uint64_t size) -> Result<std::string> {
    if (size > limit) return fail(std::string(too_large));
    std::string content;
    content.resize(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    char probe[65536];
    for (;;) {
      // Fill the expected size directly; once full, read on into a small buffer in case the
      // file grew, so that a file of the expected size is never copied.
      const bool full = filled == content.size();
      char* target = full ? probe : content.data() + filled;
      const std::size_t room = full ? sizeof probe : content.size() - filled;
      const ssize_t got = ::read(fd, target, room);
      if (got < 0) {
        if (errno == EINTR) continue;
        return os_failure(errno);
      }
      if (got == 0) break;
      if (full) {
        if (static_cast<std::uint64_t>(got) > limit - content.size()) return fail(std::string(too_large));
        content.append(probe, static_cast<std::size_t>(got));
        filled = content.size();
      } else {
        filled += static_cast<std::size_t>(got);
      }
    }
    content.resize(filled);
    return content;
  });
}

Status read_regular_file_in_pieces(const std::filesystem::path& path, std::size_t piece_size,
                                   const std::function<Status(std::string_view)>& take) {
  return with_regular_file(path, [&](int fd, std::uint64_t) -> Status {
    std::string piece(piece_size, '\0');
    for (;;) {
      const ssize_t got = ::read(fd, piece.data(), piece.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        return os_failure(errno);
      }
      if (got == 0) return success();
      KF_TRY(take(std::string_view(piece.data(), static_cast<std::size_t>(got))));
    }
  });
}

Result<std::uint64_t> regular_file_size(const std::filesystem::path& path) { return checked_size(path); }

bool path_holds_nul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

bool is_symbolic_link(const std::filesystem::path& path) {
  if (path_holds_nul(path)) return false;  // names nothing here
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

Result<bool> file_has_contents(const std::filesystem::path& path, std::string_view bytes) {
  KF_ASSIGN(const std::uint64_t size, checked_size(path));
  if (size != bytes.size()) return false;
  KF_ASSIGN(const std::string content, read_regular_file(path));
  return content == bytes;
}

}  // namespace keyfold
