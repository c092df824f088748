#pragma once

namespace keyfold {

// Chooses the program from the first command-line argument only and runs it; the result is the
// process's exit code. "--assistant" and "--assistant-document" (compared byte for byte) select
// the command-line modes; anything else, or nothing, starts the desktop program.
int program_entry(int argc, char** argv);

}  // namespace keyfold
