/*
 * Passes the unchanged command line to one of three programs, chosen by its first argument.
 */
#include "program_entry.h"

#include <string_view>

#include "assistant/assistant_main.h"
#include "assistant_document/document_main.h"
#include "lib/host/run_desktop.h"

namespace keyfold {

int program_entry(int argc, char** argv) {
  // A null argv[1] reads as empty and so starts the desktop program.
  const std::string_view first = argc > 1 && argv[1] != nullptr ? std::string_view(argv[1]) : std::string_view();
  if (argc > 1 && first == "--assistant") return assistant_main(argc, argv);
  if (argc > 1 && first == "--assistant-document") return assistant_document_main(argc, argv);
  return run_desktop(argc, argv);
}

}  // namespace keyfold
