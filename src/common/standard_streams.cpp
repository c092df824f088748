#include "common/standard_streams.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/facility_texts.h"
#include "common/json.h"
#include "common/text.h"

namespace keyfold {

namespace {

bool is_try_again(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// A caller may hand down a non-blocking pipe: wait until it can be read or written (or has
// been closed, which the next read or write reports) instead of giving up. False when the wait
// itself fails; errno then tells why.
bool wait_until_ready(int fd, short events) {
  pollfd watched{fd, events, 0};
  for (;;) {
    if (::poll(&watched, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

Result<std::string> read_up_to(int fd, std::size_t max_bytes) {
  std::string bytes;
  constexpr std::size_t chunk = 64 * 1024;
  while (bytes.size() < max_bytes) {
    const std::size_t old_size = bytes.size();
    const std::size_t wanted = std::min(chunk, max_bytes - old_size);
    bytes.resize(old_size + wanted);
    const ssize_t got = ::read(fd, bytes.data() + old_size, wanted);
    if (got < 0) {
      bytes.resize(old_size);
      if (errno == EINTR) continue;
      if (is_try_again(errno) && wait_until_ready(fd, POLLIN)) continue;
      return fail(facility_texts::os_error(errno));
    }
    bytes.resize(old_size + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  return bytes;
}

bool write_line_to_standard_output(std::string_view text) {
  return write_to_standard_output(text) && write_to_standard_output("\n");
}

bool write_to_standard_output(std::string_view text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (is_try_again(errno) && wait_until_ready(STDOUT_FILENO, POLLOUT)) continue;
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string error_line(std::string_view message) {
  std::string line = "{\"error\":";
  // A facility's text may quote bytes that are no UTF-8 (SQLite naming a damaged schema's
  // column): the answer stays readable JSON.
  append_json_string(line, to_display_text(message));
  line += ",\"ok\":false}";
  return line;
}

}  // namespace keyfold
