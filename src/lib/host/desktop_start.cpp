#include "lib/host/desktop_start.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "lib/host/configuration_thread.h"
#include "lib/host/embedded_assets.h"
#include "lib/host/private_folder.h"
#include "lib/host/shell_loader.h"

namespace keyfold {

Result<DesktopStart> prepare_desktop() {
  DesktopStart start;
  KF_ASSIGN(start.app,
            build_on_configuration_thread([] { return build_app_context(registered_embedded_assets()); }));

  start.environment = process_environment();
  // The webview keeps its data (the page's local storage) in the local folder; without one it
  // keeps nothing between runs.
  if (std::optional<std::filesystem::path> local = resolve_local_folder(start.environment)) {
    if (create_private_folders(*local).ok()) start.app.shell.website_data_folder = *local;
  }

  Result<RunShellFunction> run_shell = load_shell();
  if (!run_shell) return fail("Unable to start the Keyfold window: " + run_shell.error());
  start.run_shell = run_shell.value();
  return start;
}

}  // namespace keyfold
