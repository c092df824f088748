#pragma once

#include "common/folders.h"
#include "common/result.h"
#include "lib/host/app_context.h"
#include "lib/host/shell_interface.h"

namespace keyfold {

// What the desktop has ready before its window opens. The caller keeps it, and the host it
// builds on it, until the process ends: task threads may use both to the last moment.
struct DesktopStart {
  AppContext app;
  EnvironmentLookup environment;
  RunShellFunction run_shell = nullptr;
};

// The desktop's start-up steps before the window: the application configuration (built on its
// own thread), the webview's data folder in the local folder, and the loaded shell. The failure
// is the notice for standard error; the program then ends with exit code 101.
Result<DesktopStart> prepare_desktop();

}  // namespace keyfold
