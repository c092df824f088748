#include "lib/host/run_desktop.h"

#include <unistd.h>

#include <cstdio>

#include "common/allocator_tuning.h"
#include "common/process_signals.h"
#include "lib/host/desktop_host.h"
#include "lib/host/desktop_start.h"

namespace keyfold {
namespace {

[[noreturn]] void end_process(int code) {
  // No shutdown step: task threads may still run, so no static destructor may run after them.
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(code);
}

}  // namespace

int run_desktop(int, char**) {
  keep_freed_memory_for_reuse();
  defuse_file_size_limit_signal();
  Result<DesktopStart> start = prepare_desktop();
  if (!start) {
    std::fprintf(stderr, "%s\n", start.error().c_str());
    end_process(101);
  }
  // Lives until the process ends: task threads may use it to the last moment.
  auto* host = new DesktopHost(start->app, start->environment);
  end_process(start->run_shell(start->app.shell, *host));
}

}  // namespace keyfold
