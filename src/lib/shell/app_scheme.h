#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "lib/host/shell_interface.h"

namespace keyfold::shell {

// Serves the app's embedded assets under the custom scheme. Only the app's own host answers;
// every response carries its headers in one set (WebKitGTK replaces all headers at once).
void register_app_scheme(WebKitWebContext* context, const ShellOptions& options, ShellHost& host);

}  // namespace keyfold::shell
