#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "common/result.h"
#include "lib/bridge/command_call.h"
#include "lib/bridge/command_reply.h"
#include "lib/host/dialogs.h"

namespace keyfold {

// Asks where to save a PDF (the save dialog proposes `filename` and offers the one filter
// "PDF"), then writes exactly `bytes` there, replacing the content of a file that exists. True
// when written, false when the dialog was cancelled. The dialog itself confirms replacing a file
// and completes a name typed without an extension; nothing is added to the chosen path here. A
// path that names the database at `database` or one of its companions is refused before
// anything is written.
Result<bool> export_pdf(Dialogs& dialogs, std::span<const std::uint8_t> bytes, std::string_view filename,
                        const std::filesystem::path& database);

// The bridge's body (row export_pdf; it runs as a task, so the window stays free meanwhile).
Result<ReplyValue> export_pdf_command(const CommandCall& call);

}  // namespace keyfold
