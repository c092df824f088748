#include "lib/run_desktop.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/allocator_tuning.h"
#include "common/folders.h"
#include "lib/app_context.h"
#include "lib/configuration_thread.h"
#include "lib/desktop_host.h"
#include "lib/embedded_assets.h"
#include "lib/private_folder.h"
#include "lib/shell_interface.h"
#include "lib/shell_loader.h"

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
  Result<AppContext> app =
      build_on_configuration_thread([] { return build_app_context(registered_embedded_assets()); });
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    end_process(101);
  }

  const EnvironmentLookup environment = process_environment();
  // The webview keeps its data (the page's local storage) in the local folder; without one it
  // keeps nothing between runs.
  if (std::optional<std::filesystem::path> local = resolve_local_folder(environment)) {
    if (create_private_folders(*local).ok()) app->shell.website_data_folder = *local;
  }

  Result<RunShellFunction> run_shell = load_shell();
  if (!run_shell) {
    std::fprintf(stderr, "Unable to start the Keyfold window: %s\n", run_shell.error().c_str());
    end_process(101);
  }
  // Lives until the process ends: task threads may use it to the last moment.
  auto* host = new DesktopHost(app.value(), environment);
  end_process(run_shell.value()(app->shell, *host));
}

}  // namespace keyfold
