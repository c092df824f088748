#pragma once

namespace keyfold {

// The "--assistant" mode: one JSON request on standard input, one JSON answer line on standard
// output. Returns the process's exit code (0 when the answer carries ok true, else 1).
int assistant_main(int argc, char** argv);

}  // namespace keyfold
