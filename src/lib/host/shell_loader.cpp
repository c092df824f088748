/*
 * Finds the shell library by paths relative to the running executable and tries each candidate in
 * order. It returns the entry symbol of the first library that opens.
 */
#include "lib/host/shell_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace keyfold {

Result<RunShellFunction> load_shell() {
  std::error_code error;
  // /proc/self/exe names the real executable, so the candidates follow the binary, not the working
  // directory.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("the running program cannot be found: " + error.message());
  const std::filesystem::path folder = executable.parent_path();
  std::string failures;
  // Beside the executable first, then an installed tree's lib/keyfold. Each open failure is kept
  // and the next candidate is tried.
  for (const auto& candidate : {folder / shell_library_name, folder / ".." / "lib" / "keyfold" / shell_library_name}) {
    void* library = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      if (!failures.empty()) failures += "; ";
      failures += ::dlerror();
      continue;
    }
    // Never closed: the shell runs until the process ends.
    void* entry = ::dlsym(library, run_shell_symbol);
    // A library that opens but lacks the symbol ends the search; the other candidate is not tried.
    if (entry == nullptr) return fail(::dlerror());
    return reinterpret_cast<RunShellFunction>(entry);
  }
  // Reached only when no candidate opened: each dlerror text, joined with "; ".
  return fail(failures);
}

}  // namespace keyfold
