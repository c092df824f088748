/*
 * Builds an unsent MIME message with a PDF attached, writes it into the local folder and asks the
 * launcher to open it. email_pdf runs a fixed order: it checks the arguments, resolves and creates
 * the folder, composes the draft, names it from the clock, writes it, and only then opens it. A
 * failed open therefore comes after the file is already on disk.
 */
#include "lib/commands/email_draft.h"

#include <cerrno>

#include "common/base64.h"
#include "common/facility_texts.h"
#include "common/file_io.h"
#include "lib/commands/pdf_header.h"
#include "lib/host/private_folder.h"

namespace keyfold {
namespace {

constexpr mode_t draft_mode = 0600;

bool contains_any(std::string_view text, std::string_view characters) {
  return text.find_first_of(characters) != std::string_view::npos;
}

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A draft is a new file; should the clock give a name twice, the later draft replaces the
// earlier one whole.
Status write_draft(const std::filesystem::path& path, std::string_view draft) {
  Status created = create_new_file(path, draft, draft_mode);
  // Only the facility text for EEXIST falls back to replacing the file; any other failure to
  // create it is returned as it is.
  if (created.ok() || created.error() != facility_texts::os_error(EEXIST)) return created;
  return replace_file_whole(path, draft);
}

}  // namespace

bool is_valid_email_attachment(std::span<const std::uint8_t> bytes, std::string_view filename,
                               std::string_view email) {
  // CR and LF are barred from the address so it cannot start a new header. In the file name, CR,
  // LF, the double quote and both slashes are barred, because the name sits inside a quoted
  // parameter.
  return has_pdf_header(bytes) && !contains_any(email, "\r\n") && !contains_any(filename, "\n\r\"/\\");
}

std::string compose_email_draft(std::span<const std::uint8_t> bytes, std::string_view filename,
                                std::string_view email) {
  const std::string attachment = encode_base64_wrapped(as_chars(bytes));
  std::string draft;
  // Room for the attachment, the address and the name, plus 400 bytes for the fixed text around
  // them.
  draft.reserve(attachment.size() + email.size() + filename.size() + 400);
  draft += "To: ";
  draft += email;
  // The text/plain part is empty: its headers end with a blank line and its body is one empty line
  // before the next boundary. X-Unsent: 1 marks the message as a draft.
  draft +=
      "\r\n"
      "Subject: Keyfold document\r\n"
      "X-Unsent: 1\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=KeyfoldAttachment\r\n"
      "\r\n"
      "--KeyfoldAttachment\r\n"
      "Content-Type: text/plain; charset=UTF-8\r\n"
      "\r\n"
      "\r\n"
      "--KeyfoldAttachment\r\n"
      "Content-Type: application/pdf\r\n"
      "Content-Disposition: attachment; filename=\"";
  draft += filename;
  draft +=
      "\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "\r\n";
  // A CRLF follows, then the closing boundary, which is marked by its two trailing dashes.
  draft += attachment;
  draft +=
      "\r\n"
      "--KeyfoldAttachment--\r\n";
  return draft;
}

std::string email_draft_file_name(std::uint64_t unix_nanoseconds) {
  // For example, 1700000000000000000 gives draft-1700000000000000000.eml.
  return "draft-" + std::to_string(unix_nanoseconds) + ".eml";
}

Result<std::filesystem::path> email_pdf(std::span<const std::uint8_t> bytes, std::string_view filename,
                                        std::string_view email, const EmailDraftPlatform& platform) {
  // Checked before any folder is made or file written, so a refused call leaves nothing on disk.
  if (!is_valid_email_attachment(bytes, filename, email)) return fail(std::string(invalid_email_attachment_message));

  const std::optional<std::filesystem::path> folder = resolve_local_folder(platform.environment);
  if (!folder) return fail(std::string(local_folder_unresolved_message));
  KF_TRY(create_private_folders(*folder));

  const std::string draft = compose_email_draft(bytes, filename, email);
  KF_ASSIGN(const std::uint64_t now, platform.clock.unix_nanoseconds());
  const std::filesystem::path path = *folder / email_draft_file_name(now);
  KF_TRY(write_draft(path, draft));

  const Status opened = platform.launcher.open_with_default_application(path, email_draft_content_type);
  // The launcher's own text follows the prefix. No path is returned on this failure, so the caller
  // is not told where the written draft lies.
  if (!opened) return fail(std::string(email_application_failure_prefix) + opened.error());
  return path;
}

Result<ReplyValue> email_pdf_command(const CommandCall& call) {
  const CommandArguments& arguments = call.arguments();
  // The struct holds references to the call's services, so it must not outlive the call.
  const EmailDraftPlatform platform{call.environment(), call.clock(), call.launcher()};
  KF_TRY(email_pdf(arguments.bytes("bytes"), arguments.text("filename"), arguments.text("email"), platform));
  // The draft's path is dropped, and success reaches the page as a null reply.
  return reply_null();
}

}  // namespace keyfold
