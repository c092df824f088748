#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace keyfold {

// Opens a file with the desktop's default application for its type (an e-mail draft in the
// mail program, say). The failure text is the platform's own.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual Status open_with_default_application(const std::filesystem::path& file,
                                               std::string_view content_type) = 0;
};

// Records what would have been opened; answers success, or a failure text set by the test.
class RecordingLauncher final : public Launcher {
 public:
  struct Launch {
    std::filesystem::path file;
    std::string content_type;
  };

  void fail_with(std::string message);
  std::vector<Launch> launches() const;

  Status open_with_default_application(const std::filesystem::path& file,
                                       std::string_view content_type) override;

 private:
  mutable std::mutex mutex_;
  std::vector<Launch> launches_;
  std::optional<std::string> failure_;
};

}  // namespace keyfold
