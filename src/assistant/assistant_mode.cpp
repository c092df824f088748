#include "assistant/assistant_mode.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include "assistant/dispatch_request.h"
#include "assistant_actions/request_keys.h"
#include "common/json_long_strings.h"
#include "common/standard_streams.h"
#include "common/text.h"
#include "db/migrate_schema.h"
#include "db/open_database.h"

namespace keyfold {
namespace {

constexpr const char* usage_message = "Usage: --assistant [--database ABSOLUTE_EXISTING_PATH]";

Result<std::filesystem::path> choose_database_file(const std::vector<std::string>& arguments,
                                                   const EnvironmentLookup& environment) {
  // The data folder is resolved first, so that an unresolvable one fails even with an override.
  const auto folder = resolve_data_folder(environment);
  if (!folder) return fail("User data directory unavailable");
  if (arguments.empty()) return *folder / "keyfold.sqlite";
  if (arguments.size() != 2 || arguments[0] != "--database") return fail(usage_message);
  if (!is_absolute_path_text(arguments[1])) return fail("Database override must be absolute");
  return std::filesystem::path(arguments[1]);
}

bool names_existing_regular_file(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

Result<ActionAnswer> answer_assistant_request(const std::vector<std::string>& arguments,
                                      const EnvironmentLookup& environment, int input_fd) {
  KF_ASSIGN(const std::filesystem::path database_file, choose_database_file(arguments, environment));
  // The mode never creates a database: the desktop program does.
  if (!names_existing_regular_file(database_file)) return fail("Keyfold database not found. Open the app first.");

  Json request;
  {
    // The raw text goes before the request runs: a request may carry megabytes of Base64.
    KF_ASSIGN(const std::string input, read_up_to(input_fd, assistant_request_limit + 1));
    if (input.size() > assistant_request_limit) return fail("Request too large");
    KF_ASSIGN(request, parse_json_moving_long_strings(input));
  }

  KF_ASSIGN(Connection connection, open_database(database_file.string()));
  KF_TRY(create_document_tables(connection));
  return dispatch_request(connection, std::move(request));
}

AnswerLine assistant_answer_line(const Result<Json>& outcome) {
  if (!outcome.ok()) return {error_line(outcome.error()), 1};
  const std::string data = write_json(*outcome);
  const Status readable = check_utf8(data);
  if (!readable.ok()) return {error_line(readable.error()), 1};
  std::string line;
  line.reserve(data.size() + 20);
  line += "{\"data\":";
  line += data;
  line += ",\"ok\":true}";
  return {std::move(line), 0};
}

int write_assistant_answer(Result<ActionAnswer> outcome) {
  // An answer line that could not be written whole is no success for the caller, who reads a
  // cut or empty line: exit code 1 then. A change committed already stays; its retry answers
  // from the ledger.
  if (outcome.ok() && outcome->written) {
    bool whole = write_to_standard_output("{\"data\":");
    // The line has begun: a failure of the copy, whatever its kind, may only end it short.
    try {
      const Status copied = outcome->written->read_blocks(
          [&](std::string_view block) { whole = whole && write_to_standard_output(block); });
      if (!copied.ok()) return 1;
    } catch (...) {
      return 1;
    }
    whole = whole && write_to_standard_output(",\"ok\":true}\n");
    return whole ? 0 : 1;
  }
  const AnswerLine answer = assistant_answer_line(outcome.ok() ? Result<Json>(std::move(outcome->value))
                                                               : Result<Json>(std::move(outcome).take_error()));
  return write_line_to_standard_output(answer.text) ? answer.exit_code : 1;
}

}  // namespace keyfold
