/*
 * Runs the document mode end to end. It finds the PDF runtime beside the executable, reads one
 * size-limited JSON object from the input descriptor, adds the executable's own path to it, and
 * pipes the result to the runtime, which it starts with a filtered environment. Everything it
 * touches comes through DocumentModeSystem, which process_document_mode_system fills from the real
 * process.
 */
#include "assistant_document/document_mode.h"

#include <unistd.h>

#include "assistant_document/executable_path.h"
#include "assistant_document/pdf_runtime.h"
#include "common/standard_streams.h"
#include "common/json.h"
#include "common/text.h"

extern char** environ;

namespace keyfold {
namespace {

bool names_variable(std::string_view entry, std::string_view name) {
  // Example: "NODE_PATH=/x" names NODE_PATH, while "NODE_PATHS=/x" and a bare "NODE_PATH" do not.
  return entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=';
}

}  // namespace

std::vector<std::string> runtime_environment(const std::vector<std::string>& own_environment) {
  std::vector<std::string> kept;
  kept.reserve(own_environment.size());
  for (const std::string& entry : own_environment) {
    if (names_variable(entry, "NODE_OPTIONS") || names_variable(entry, "NODE_PATH")) continue;
    kept.push_back(entry);
  }
  return kept;
}

std::string helper_start_error(std::string_view os_text) {
  std::string message = "Could not start bundled PDF helper: ";
  message += os_text;
  return message;
}

DocumentModeSystem process_document_mode_system() {
  DocumentModeSystem system;
  system.executable_path = running_executable_path;
  system.starter = &posix_process_starter();
  // The environment is copied as it stands at this call.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    system.environment.emplace_back(*entry);
  }
  system.input_fd = STDIN_FILENO;
  return system;
}

Result<int> run_document_mode(int argument_count, const DocumentModeSystem& system) {
  // The count includes the program's own path, so two means exactly one argument after it.
  if (argument_count != 2) return fail("Usage: --assistant-document (JSON request on stdin)");

  // The runtime is looked for before any input is read.
  KF_ASSIGN(const PdfRuntime runtime, locate_pdf_runtime_beside(system.executable_path()));

  // Reading one byte past the limit tells an over-long input apart: 1048576 bytes pass and 1048577
  // are refused.
  KF_ASSIGN(const std::string input, read_up_to(system.input_fd, document_request_limit + 1));
  if (input.size() > document_request_limit) return fail("Request too large");
  KF_ASSIGN(Json request, parse_json(input));
  if (!request.is_object()) return fail("Expected a JSON object");

  KF_ASSIGN(const std::filesystem::path executable, system.executable_path());
  KF_TRY(check_utf8(executable.native()));
  // Overwrites any `executable` member the caller sent.
  request["executable"] = executable.native();
  const std::string request_text = write_json(request);

  ChildCommand command;
  command.program = runtime.program;
  command.arguments = {"--jitless", "--no-warnings", runtime.script.string()};
  command.environment = runtime_environment(system.environment);
  auto started = system.starter->start(command);
  if (!started.ok()) return fail(helper_start_error(started.error()));
  std::unique_ptr<ChildProcess> child = std::move(started).value();
  // The runtime is left running, not waited for, when it has no input to write to.
  if (!child->has_input()) return fail("Helper stdin unavailable");

  const Status written = child->write_input(request_text);
  // Closed even after a failed write, so the child sees the end of its input and wait can return.
  child->close_input();
  KF_ASSIGN(const int exit_code, child->wait());
  // A failed write is told only once the runtime has ended, after whatever it printed.
  KF_TRY(written);
  return exit_code;
}

}  // namespace keyfold
