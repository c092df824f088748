#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant_document/child_process.h"
#include "common/result.h"

namespace keyfold {

inline constexpr std::size_t document_request_limit = 1024 * 1024;

// What the document mode takes from the system, so that tests can stand in for any of it.
struct DocumentModeSystem {
  std::function<Result<std::filesystem::path>()> executable_path;
  ProcessStarter* starter = nullptr;
  std::vector<std::string> environment;  // the own environment, "NAME=value"
  int input_fd = 0;
};

// The real system: /proc/self/exe, posix_spawn, this process's environment, standard input.
DocumentModeSystem process_document_mode_system();

// Runs the document mode for a command line of `argument_count` arguments (the program's
// path included): the runtime's exit code, or the mode's own failure message.
Result<int> run_document_mode(int argument_count, const DocumentModeSystem& system);

// The environment handed to the runtime: every entry but NODE_OPTIONS and NODE_PATH.
std::vector<std::string> runtime_environment(const std::vector<std::string>& own_environment);

// "Could not start bundled PDF helper: " and the operating system's text.
std::string helper_start_error(std::string_view os_text);

}  // namespace keyfold
