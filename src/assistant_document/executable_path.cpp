#include "assistant_document/executable_path.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/facility_texts.h"

namespace keyfold {

Result<std::filesystem::path> running_executable_path() {
  // readlink does not say whether it truncated, so grow the buffer until the text fits.
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return fail(facility_texts::os_error(errno));
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace keyfold
