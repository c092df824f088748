#pragma once

#include <filesystem>
#include <string_view>

#include "lib/host/launcher.h"

namespace keyfold {

// Opens a file with the desktop's default application for a content type, through GIO: the
// handler that mimeapps.list and the installed .desktop files name for the type, started
// directly (never through a shell command line). Answers once the handler has been started,
// or with GIO's own text when it cannot be. Needs no display and no main loop.
class GioLauncher final : public Launcher {
 public:
  Status open_with_default_application(const std::filesystem::path& file,
                                       std::string_view content_type) override;
};

}  // namespace keyfold
