/*
 * Looks for the PDF runtime's program and script under fixed names in the running executable's
 * folder, and accepts them only when both are regular files.
 */
#include "assistant_document/pdf_runtime.h"

#include <sys/stat.h>

#include <string>

#include "assistant_document/executable_path.h"

namespace keyfold {
namespace {

bool names_regular_file(const std::filesystem::path& path) {
  struct stat info {};
  // stat follows links, so a link to a regular file passes and a directory does not.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

Result<PdfRuntime> locate_pdf_runtime_beside(const Result<std::filesystem::path>& executable) {
  if (!executable.ok()) return executable.error_value();
  const std::filesystem::path folder = executable->parent_path();
  // Empty when the path has no folder part, such as a bare file name.
  if (folder.empty()) return fail("Executable directory unavailable");
  PdfRuntime runtime{folder / std::string(pdf_runtime_program_name),
                     folder / std::string(pdf_runtime_script_name)};
  if (!names_regular_file(runtime.program) || !names_regular_file(runtime.script)) {
    return fail(std::string(pdf_runtime_missing_message));
  }
  return runtime;
}

Result<PdfRuntime> locate_pdf_runtime() { return locate_pdf_runtime_beside(running_executable_path()); }

}  // namespace keyfold
