// The "--assistant" mode with a pause just before a restore checks for commits of others: it
// writes a line to the FIFO named by KEYFOLD_PAUSED_SIGNAL and waits until the FIFO named by
// KEYFOLD_PAUSED_RESUME is closed by its writer. A test commits from another process meanwhile.

#include <cstdlib>
#include <fstream>
#include <string>

#include "assistant/assistant_main.h"
#include "backup/commit_watch.h"

namespace {

void pause_for_the_test() {
  const char* signal = std::getenv("KEYFOLD_PAUSED_SIGNAL");
  const char* resume = std::getenv("KEYFOLD_PAUSED_RESUME");
  if (signal == nullptr || resume == nullptr) return;
  { std::ofstream(signal) << "paused\n"; }
  std::ifstream wait(resume);
  std::string ignored;
  while (std::getline(wait, ignored)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  keyfold::set_commit_watch_pause_for_tests(pause_for_the_test);
  return keyfold::assistant_main(argc, argv);
}
