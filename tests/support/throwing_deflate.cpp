// Preloaded into Keyfold's programs by process tests (LD_PRELOAD), in front of zlib: makes one
// chosen compression step throw, as one that runs out of memory does, without any memory limit.
//
//   KEYFOLD_TEST_DEFLATE_THROWS="<kind>@<n>"
//
// The n-th call of deflateInit2_ in the process (counting from 1) throws std::bad_alloc (kind
// "bad_alloc") or std::runtime_error (kind "error"); every other call goes to zlib. Without the
// variable the library changes nothing.

#include <dlfcn.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

struct Failure {
  bool bad_alloc = false;
  long at = 0;  // 0: none
};

Failure chosen_failure() {
  Failure failure;
  const char* setting = std::getenv("KEYFOLD_TEST_DEFLATE_THROWS");
  if (setting == nullptr) return failure;
  const char* at = std::strchr(setting, '@');
  if (at == nullptr) return failure;
  failure.bad_alloc = std::strncmp(setting, "bad_alloc@", 10) == 0;
  failure.at = std::strtol(at + 1, nullptr, 10);
  return failure;
}

using DeflateInit2 = int (*)(z_streamp, int, int, int, int, int, const char*, int);

}  // namespace

extern "C" int deflateInit2_(z_streamp stream, int level, int method, int window_bits, int memory_level,
                             int strategy, const char* version, int stream_size) {
  static const Failure failure = chosen_failure();
  static std::atomic<long> calls{0};
  if (++calls == failure.at) {
    if (failure.bad_alloc) throw std::bad_alloc();
    throw std::runtime_error("deflateInit2_ failed in a test");
  }
  static const auto zlib = reinterpret_cast<DeflateInit2>(::dlsym(RTLD_NEXT, "deflateInit2_"));
  return zlib(stream, level, method, window_bits, memory_level, strategy, version, stream_size);
}
