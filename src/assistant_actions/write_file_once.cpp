#include "assistant_actions/write_file_once.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "common/facility_texts.h"
#include "common/file_io.h"

namespace keyfold {

Status write_file_once(const std::filesystem::path& path, std::string_view bytes) {
  if (path_holds_nul(path)) return fail(facility_texts::os_error(EINVAL));
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    // Something is there already: only the very same bytes count as written.
    KF_ASSIGN(const bool same, file_has_contents(path, bytes));
    if (!same) return fail(std::string(file_exists_message));
    return success();
  }
  return create_new_file(path, bytes);
}

}  // namespace keyfold
