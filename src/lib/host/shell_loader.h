#pragma once

#include "common/result.h"
#include "lib/host/shell_interface.h"

namespace keyfold {

// Loads libkeyfold-shell.so from beside the running executable (or from ../lib/keyfold/ of an
// installed tree) and answers its entry. The failure is the loader's own text.
Result<RunShellFunction> load_shell();

}  // namespace keyfold
