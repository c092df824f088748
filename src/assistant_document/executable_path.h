#pragma once

#include <filesystem>

#include "common/result.h"

namespace keyfold {

// The full path of the running program's executable, as the kernel reports it through
// /proc/self/exe (links resolved). Fails with the operating system's text.
Result<std::filesystem::path> running_executable_path();

}  // namespace keyfold
