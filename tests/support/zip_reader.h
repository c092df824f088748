#pragma once

// Reads archives with independent readers: Python's zipfile (through tests/support/zip_checks.py)
// and Info-ZIP's "unzip -t".

#include <stdio.h>
#include <sys/wait.h>

#include <array>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace keyfold::testing {

// A text quoted for the shell.
inline std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Runs a command line built from our own fixed parts and quoted paths; answers its exit code
// and collects its standard output and error.
inline int run_shell_command(const std::string& command, std::string& output) {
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
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What Python's zipfile finds in the archive (see tests/support/zip_checks.py), or a JSON string
// holding the reader's failure output.
inline nlohmann::json read_zip_with_python(const std::filesystem::path& archive) {
  const std::string script = std::string(KEYFOLD_SOURCE_DIR) + "/tests/support/zip_checks.py";
  std::string output;
  const int code = run_shell_command("python3 " + shell_quote(script) + " " + shell_quote(archive.string()), output);
  if (code != 0) return nlohmann::json(output);
  return nlohmann::json::parse(output, nullptr, false);
}

// The exit code of "unzip -tq" on the archive, with its output in `output`.
inline int test_zip_with_unzip(const std::filesystem::path& archive, std::string& output) {
  return run_shell_command("unzip -tq " + shell_quote(archive.string()), output);
}

// Checks what every archive of ours has: "unzip -t" passes; Python's zipfile reads it, finds no
// damaged entry and no archive comment, and every entry has the fixed header fields with a local
// header that agrees with the central directory (zip_checks.py names them). Answers what Python's
// zipfile found, or a JSON string holding its failure output.
inline nlohmann::json read_checked_zip(const std::filesystem::path& archive) {
  std::string unzip_output;
  EXPECT_EQ(test_zip_with_unzip(archive, unzip_output), 0) << unzip_output;
  const nlohmann::json read = read_zip_with_python(archive);
  if (!read.is_object()) {
    ADD_FAILURE() << "Python's zipfile could not read " << archive << ": " << read.dump();
    return read;
  }
  EXPECT_TRUE(read["testzip"].is_null()) << read["testzip"];
  EXPECT_EQ(read["comment"], "");
  for (const nlohmann::json& entry : read["entries"]) {
    EXPECT_EQ(entry["fixed_field_differences"], nlohmann::json::object()) << entry["name"];
  }
  return read;
}

}  // namespace keyfold::testing
