#pragma once

// The seam between the desktop core and the GTK/WebKitGTK shell. The shell is a shared library
// (libkeyfold-shell.so) that run_desktop loads only for the desktop mode, so the command-line
// modes never load GTK. Nothing here depends on GTK: the shell implements Dialogs and Launcher
// and calls back into the core through ShellHost.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "lib/bridge/reply_envelope.h"
#include "lib/host/dialogs.h"
#include "lib/host/launcher.h"

namespace keyfold {

struct WindowSettings {
  std::string title = "Keyfold";
  int width = 1320;
  int height = 860;
  int min_width = 960;
  int min_height = 640;
  std::uint8_t background_rgba[4] = {0xf7, 0xf8, 0xf5, 0xff};
};

struct ShellOptions {
  std::string application_id;  // names the window class and the icon
  WindowSettings window;
  std::string scheme = "keyfold";
  std::string start_uri = "keyfold://app/index.html";
  // Only pages under this prefix may be shown and may use the bridge.
  std::string app_origin_prefix = "keyfold://app/";
  // Root of the webview's persistent data (local storage); empty: nothing is kept.
  std::filesystem::path website_data_folder;
};

// One response of the custom scheme.
struct ServedAsset {
  std::string content_type;
  std::string body;
  // Extra response headers (the content security policy of the page).
  std::vector<std::pair<std::string, std::string>> headers;
};

// Called by the shell on its main thread.
class ShellHost {
 public:
  virtual ~ShellHost() = default;

  // The shell's own services, handed over once, before setup.
  struct Services {
    std::shared_ptr<Dialogs> dialogs;
    std::shared_ptr<Launcher> launcher;
    // Closes the main window as the user would; the event loop then ends.
    std::function<void()> close_window;
  };

  // The setup step: runs once, after the window exists and before the page loads. A failure
  // stops start-up.
  virtual Status setup(Services services) = 0;
  // One message the app's own page posted to the bridge, as JSON text. `reply` takes the reply
  // envelope exactly once, whatever runs out; it may be called on any thread (the shell moves it
  // to the main thread).
  virtual void handle_message(std::string message_json, ReplyCallback reply) = 0;
  // The asset at `path` ("/index.html"), decompressed, or none.
  virtual std::optional<ServedAsset> serve(std::string_view path) = 0;
};

// The shell library's entry: builds the window, runs the setup step, loads the page and runs the
// event loop. Returns 0 when the window was closed, 101 when start-up failed (its notice is
// written to standard error).
using RunShellFunction = int (*)(const ShellOptions& options, ShellHost& host);
inline constexpr const char* run_shell_symbol = "keyfold_run_shell";
inline constexpr const char* shell_library_name = "libkeyfold-shell.so";

}  // namespace keyfold
