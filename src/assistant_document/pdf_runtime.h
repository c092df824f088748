#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace keyfold {

// The PDF runtime that renders documents: a separate program shipped beside the executable.
inline constexpr std::string_view pdf_runtime_program_name = "keyfold-pdf-node";
inline constexpr std::string_view pdf_runtime_script_name = "pdf/document.mjs";
inline constexpr std::string_view pdf_runtime_missing_message =
    "Bundled PDF runtime missing. Reinstall Keyfold 0.2.1 or later; no separate Node.js "
    "installation is needed.";

struct PdfRuntime {
  std::filesystem::path program;
  std::filesystem::path script;
};

// Finds the runtime beside the running executable: both files must be regular files
// (links followed).
Result<PdfRuntime> locate_pdf_runtime();

// The same test for a given executable path (or the failure of finding it).
Result<PdfRuntime> locate_pdf_runtime_beside(const Result<std::filesystem::path>& executable);

}  // namespace keyfold
