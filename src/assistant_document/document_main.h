#pragma once

namespace keyfold {

// The "--assistant-document" mode: hands one JSON object to the PDF runtime beside the
// executable. Returns the runtime's exit code, or 1 for a failure of the mode's own.
int assistant_document_main(int argc, char** argv);

}  // namespace keyfold
