#include "assistant/assistant_main.h"

#include <cstdio>

namespace keyfold {

int assistant_main(int, char**) {
  std::fputs("{\"error\":\"The assistant mode is not available yet.\",\"ok\":false}\n", stdout);
  return 1;
}

}  // namespace keyfold
