#include "lib/run_desktop.h"

#include <cstdio>

namespace keyfold {

int run_desktop(int, char**) {
  std::fputs("Unable to start the Keyfold window: the desktop shell is not built yet\n", stderr);
  return 101;
}

}  // namespace keyfold
