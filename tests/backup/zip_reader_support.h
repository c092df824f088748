#pragma once

// Reads archives with independent readers: Python's zipfile (through tests/backup/read_zip.py)
// and Info-ZIP's "unzip -t".

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace keyfold::testing {

// What Python's zipfile finds in the archive (see read_zip.py), or a JSON string holding the
// reader's failure output.
nlohmann::json read_zip_with_python(const std::filesystem::path& archive);

// The exit code of "unzip -tq" on the archive, with its output in `output`.
int test_zip_with_unzip(const std::filesystem::path& archive, std::string& output);

// Runs a shell command line built from our own fixed parts and quoted paths; answers its exit
// code and collects its standard output and error.
int run_command(const std::string& command, std::string& output);

std::string shell_quote(const std::string& text);

}  // namespace keyfold::testing
