#pragma once

namespace keyfold {

// Starts the desktop program: the window, the setup step and the command bridge. Returns the
// process's exit code: 0 when the window is closed, 101 when start-up fails.
int run_desktop(int argc, char** argv);

}  // namespace keyfold
