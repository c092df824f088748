#pragma once

#include <functional>

namespace keyfold::shell {

// Marks the calling thread as the shell's main thread (the one running the GTK main loop).
void remember_main_thread();
bool on_main_thread();

// Runs `work` on the main thread: at once when called there, otherwise from the main loop as
// soon as it is idle. `work` must not throw.
void run_on_main_thread(std::function<void()> work);

}  // namespace keyfold::shell
