#include "assistant_document/document_main.h"

#include <cstdio>

namespace keyfold {

int assistant_document_main(int, char**) {
  std::fputs("{\"error\":\"The document mode is not available yet.\",\"ok\":false}\n", stdout);
  return 1;
}

}  // namespace keyfold
