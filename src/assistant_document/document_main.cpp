#include "assistant_document/document_main.h"

#include "assistant_document/document_mode.h"
#include "common/escaped_exception.h"
#include "common/process_signals.h"
#include "common/standard_streams.h"

namespace keyfold {

int assistant_document_main(int argc, char**) {
  defuse_broken_pipe_signal();
  defuse_file_size_limit_signal();
  return answer_without_escaping([&] {
    const Result<int> outcome = run_document_mode(argc, process_document_mode_system());
    if (outcome.ok()) return *outcome;
    // The exit code is 1 whether or not the line could be written.
    static_cast<void>(write_line_to_standard_output(error_line(outcome.error())));
    return 1;
  });
}

}  // namespace keyfold
