#pragma once

#include <cstddef>
#include <functional>

#include "common/result.h"
#include "lib/host/app_context.h"

namespace keyfold {

inline constexpr std::size_t configuration_thread_stack = 8 * 1024 * 1024;

// Builds the application configuration on a thread of its own with an 8 MiB stack and waits
// for it. The failures are the notices for standard error: "unable to create thread with 8MiB
// stack: " + the operating system's text, or the notice that the configuration failed during
// its creation.
Result<AppContext> build_on_configuration_thread(std::function<AppContext()> build,
                                                 std::size_t stack_size = configuration_thread_stack);

}  // namespace keyfold
