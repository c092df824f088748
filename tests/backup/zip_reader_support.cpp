/*
 * Runs outside programs that read archives independently of the code under test, with each path
 * quoted as one literal shell word. The Python reader's output is parsed as JSON, while unzip
 * answers only its exit code.
 */
#include "backup/zip_reader_support.h"

#include <stdio.h>
#include <sys/wait.h>

#include <array>

namespace keyfold::testing {

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Closes the quote, adds an escaped quote and reopens, so it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

int run_command(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::array<char, 65536> chunk{};
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe);
    if (got == 0) break;
    output.append(chunk.data(), got);
  }
  const int status = ::pclose(pipe);
  // -1 when popen fails or the child did not exit normally; otherwise its exit code, 0 to 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

nlohmann::json read_zip_with_python(const std::filesystem::path& archive) {
  const std::string script = std::string(KEYFOLD_SOURCE_DIR) + "/tests/backup/read_zip.py";
  std::string output;
  const int code = run_command("python3 " + shell_quote(script) + " " + shell_quote(archive.string()), output);
  if (code != 0) return nlohmann::json(output);
  // Parsed without exceptions: output that is not JSON gives a discarded value instead of
  // throwing.
  return nlohmann::json::parse(output, nullptr, false);
}

int test_zip_with_unzip(const std::filesystem::path& archive, std::string& output) {
  return run_command("unzip -tq " + shell_quote(archive.string()), output);
}

}  // namespace keyfold::testing
