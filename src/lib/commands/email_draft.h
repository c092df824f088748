#pragma once

// The e-mail draft: an unsent MIME message with the PDF attached, written into the local folder
// and handed to the desktop's default mail program. Nothing goes over the network; the user's
// own mail program shows the draft ready to send. Drafts are never deleted.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/folders.h"
#include "common/result.h"
#include "lib/bridge/command_call.h"
#include "lib/bridge/command_reply.h"
#include "lib/host/launcher.h"

namespace keyfold {

inline constexpr std::string_view invalid_email_attachment_message = "Invalid email attachment";
inline constexpr std::string_view email_application_failure_prefix = "Could not open an email application: ";
inline constexpr std::string_view local_folder_unresolved_message =
    "Local data directory unavailable: neither XDG_STATE_HOME nor HOME is an absolute path";
inline constexpr std::string_view email_draft_content_type = "message/rfc822";

// The draft takes the address and the file name into its headers as they are, so neither may
// break a header line, and the file name may not end its quoted string or name a folder. The
// bytes must look like a PDF. Nothing else is checked: an empty address passes.
bool is_valid_email_attachment(std::span<const std::uint8_t> bytes, std::string_view filename,
                               std::string_view email);

// The whole draft: CRLF line ends, the last line included; the PDF in Base64 lines of 76.
std::string compose_email_draft(std::span<const std::uint8_t> bytes, std::string_view filename,
                                std::string_view email);

// "draft-" + nanoseconds since 1970 + ".eml".
std::string email_draft_file_name(std::uint64_t unix_nanoseconds);

// What writing and opening a draft needs of the platform.
struct EmailDraftPlatform {
  const EnvironmentLookup& environment;  // resolves the local folder
  const Clock& clock;                    // names the draft
  Launcher& launcher;                    // opens it in the mail program
};

// Checks the arguments, writes a new draft into the local folder (created 0700 when missing;
// the draft 0600) and opens it with the default handler of message/rfc822. A draft that the
// mail program could not be started for stays in the folder. Answers the draft's path.
Result<std::filesystem::path> email_pdf(std::span<const std::uint8_t> bytes, std::string_view filename,
                                        std::string_view email, const EmailDraftPlatform& platform);

// The bridge's body (row email_pdf).
Result<ReplyValue> email_pdf_command(const CommandCall& call);

}  // namespace keyfold
