#pragma once

// Runs a piece of code in a child process whose files may not grow beyond a limit, the way a
// full disk behaves (writes past the limit fail with EFBIG). The child hands back one text.

#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <string>

#include "support/child_process.h"

namespace keyfold::testing {

inline std::string run_with_file_size_limit(rlim_t limit_bytes,
                                            const std::function<std::string()>& body) {
  return run_in_child([&] {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    const rlimit limit{limit_bytes, limit_bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    return body();
  });
}

}  // namespace keyfold::testing
