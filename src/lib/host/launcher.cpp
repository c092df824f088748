/*
 * A test launcher that records each open request under a mutex and answers with a configurable
 * failure.
 */
#include "lib/host/launcher.h"

#include <utility>

namespace keyfold {

void RecordingLauncher::fail_with(std::string message) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(message);
}

std::vector<RecordingLauncher::Launch> RecordingLauncher::launches() const {
  std::lock_guard lock(mutex_);
  return launches_;
}

Status RecordingLauncher::open_with_default_application(const std::filesystem::path& file,
                                                         std::string_view content_type) {
  std::lock_guard lock(mutex_);
  // The launch is recorded even when the call fails; a set failure applies to every later call.
  launches_.push_back(Launch{file, std::string(content_type)});
  if (failure_) return fail(*failure_);
  return success();
}

}  // namespace keyfold
