#include "lib/host/private_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "common/facility_texts.h"

namespace keyfold {
namespace {

// 0: a directory; otherwise the errno that stat gave, or EEXIST/ENOTDIR for another kind of file.
int probe_folder(const std::filesystem::path& path, bool is_target) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return 0;
  return is_target ? EEXIST : ENOTDIR;
}

}  // namespace

Status create_private_folders(const std::filesystem::path& folder) {
  if (folder.empty()) return fail(facility_texts::os_error(ENOENT));
  // Walk up to the nearest folder that exists, then create the missing ones from the top down.
  std::vector<std::filesystem::path> missing;
  std::filesystem::path current = folder;
  for (;;) {
    const int probe = probe_folder(current, current == folder);
    if (probe == 0) break;
    if (probe != ENOENT) return fail(facility_texts::os_error(probe));
    missing.push_back(current);
    std::filesystem::path parent = current.parent_path();
    if (parent.empty() || parent == current) break;
    current = std::move(parent);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) == 0) continue;
    const int error = errno;
    // Created meanwhile by someone else: fine as long as it is a folder.
    if (error == EEXIST && probe_folder(*it, *it == folder) == 0) continue;
    return fail(facility_texts::os_error(error));
  }
  return success();
}

}  // namespace keyfold
