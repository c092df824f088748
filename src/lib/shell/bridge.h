#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "lib/host/shell_interface.h"

namespace keyfold::shell {

inline constexpr const char* bridge_handler_name = "keyfold";

// The command bridge: a script message handler with reply named "keyfold". The page posts
// {cmd, args} with window.webkit.messageHandlers.keyfold.postMessage(...) and the promise
// resolves with the reply envelope. Only the app's own page is answered.
void register_bridge(WebKitUserContentManager* manager, WebKitWebView* view, const ShellOptions& options,
                     ShellHost& host);

}  // namespace keyfold::shell
