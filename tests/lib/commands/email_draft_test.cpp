/*
 * Checks the exact MIME text of an email draft built around a PDF, and the email_pdf command that
 * writes that draft into a private folder under the host's state home and hands it to the
 * launcher. compose_email_draft and email_draft_file_name are called directly. The command tests
 * go through TestHost, whose context clock is a FixedClock, so every draft gets the same known
 * file name. Failure cases cover refused arguments, a failing launcher, an unresolvable or blocked
 * folder, a clock before 1970 and a write cut off by a file-size limit.
 */
#include "lib/commands/email_draft.h"

#include <gtest/gtest.h>

#include <fstream>

#include "lib/bridge/invoke_handler.h"
#include "lib/lib_support.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/fixed_clock.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

using testing::bytes_json;
using testing::error_of;
using testing::FixedClock;
using testing::mode_of;
using testing::read_file;
using testing::ScratchFolder;
using testing::TestHost;
using testing::value_of;

// "%PDF" followed by the bytes 0, 1, 2, ... up to `size` bytes in all.
std::vector<std::uint8_t> numbered_pdf(std::size_t size) {
  // The four header bytes come first so the result passes the command's PDF check; after them the
  // counter wraps at 256 through the uint8_t cast, as it does for the 64 KiB PDF further down.
  std::vector<std::uint8_t> bytes = {'%', 'P', 'D', 'F'};
  // The loop tests the vector's size, not i, so a size below 4 still yields the four header bytes.
  for (std::size_t i = 0; bytes.size() < size; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
  return bytes;
}

// Copies the characters byte for byte, with no terminator, so test strings can be sent as PDF
// bytes.
std::vector<std::uint8_t> as_bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  // An absent folder counts as empty, so tests can assert "no files" whether or not the command
  // got as far as creating the folder.
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

// Holds the fixed part of every draft between the To line and the attachment's Content-Disposition
// header; the text part has a blank line after its header and no body.
constexpr std::string_view draft_head =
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
    "Content-Type: application/pdf\r\n";

TEST(EmailDraft, DraftByteForByte) {
  struct Case {
    std::size_t pdf_size;
    std::string email;
    std::string filename;
    std::string attachment_lines;
  };
  // Base64 turns each 3 bytes into 4 characters, and lines hold 76: 100 bytes give 34 groups, or
  // 136 characters, one line of 76 and one of 60; 114 bytes give 38 groups, or 152 characters,
  // exactly 2 lines; 4 bytes give 8 characters with two padding signs.
  const Case cases[] = {
      // 100 bytes: 136 Base64 characters, one full line and one of 60.
      {100, "guest@example.com", "voucher-12.pdf",
       "JVBERgABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4fICEiIyQlJicoKSorLC0uLzAxMjM0\r\n"
       "NTY3ODk6Ozw9Pj9AQUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVpbXF1eXw==\r\n"},
      // 114 bytes: exactly two full lines, and no empty line before the closing boundary.
      {114, "", "invoice-preview.pdf",
       "JVBERgABAgMEBQYHCAkKCwwNDg8QERITFBUWFxgZGhscHR4fICEiIyQlJicoKSorLC0uLzAxMjM0\r\n"
       "NTY3ODk6Ozw9Pj9AQUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVpbXF1eX2BhYmNkZWZnaGlqa2xt\r\n"},
      // Four bytes are the shortest PDF; address and name stand in the text as received.
      {4, "Ana Šimić <ana@primjer.hr>", "račun 7; kopija.pdf", "JVBERg==\r\n"},
  };
  for (const Case& c : cases) {
    // Each Base64 line ends in CRLF and the closing boundary follows the last one directly, so an
    // exact multiple of 76 characters must not leave an extra blank line.
    const std::string expected = "To: " + c.email + "\r\n" + std::string(draft_head) +
                                 "Content-Disposition: attachment; filename=\"" + c.filename + "\"\r\n" +
                                 "Content-Transfer-Encoding: base64\r\n" + "\r\n" + c.attachment_lines +
                                 "--KeyfoldAttachment--\r\n";
    EXPECT_EQ(compose_email_draft(numbered_pdf(c.pdf_size), c.filename, c.email), expected) << c.pdf_size;
  }
  // The name is "draft-", the given number in decimal, and ".eml"; EmailPdf's FixedClock holds
  // this same number, which is why draft_path can be written out in advance.
  EXPECT_EQ(email_draft_file_name(1700000000123456789u), "draft-1700000000123456789.eml");
}

// Headless command tests: the local folder lies in the host's scratch home.
class EmailPdf : public ::testing::Test {
 protected:
  // The context gets a pointer to the fixture's own clock, so clock_ must live as long as host_ is
  // used; every draft is then named after 1700000000123456789.
  EmailPdf() { host_.context().clock = &clock_; }

  Json send(std::span<const std::uint8_t> bytes, const std::string& filename, const std::string& email) {
    return host_.call("email_pdf", {{"bytes", bytes_json(bytes)}, {"filename", filename}, {"email", email}});
  }

  // The folder the command is expected to resolve from the host's home when the host's environment
  // is left unchanged.
  std::filesystem::path local_folder() const { return host_.home() / ".local/state/app.keyfold.Keyfold"; }
  std::filesystem::path draft_path() const { return local_folder() / "draft-1700000000123456789.eml"; }

  FixedClock clock_{std::uint64_t{1700000000123456789u}};
  TestHost host_;
};

TEST_F(EmailPdf, WritesThePrivateDraftAndOpensItInTheMailProgram) {
  const std::vector<std::uint8_t> pdf = numbered_pdf(100);
  EXPECT_EQ(value_of(send(pdf, "voucher-12.pdf", "guest@example.com")), nullptr);

  EXPECT_EQ(read_file(draft_path()), compose_email_draft(pdf, "voucher-12.pdf", "guest@example.com"));
  // The draft is readable and writable by its owner only, and the folder holding it is owner-only
  // too.
  EXPECT_EQ(mode_of(draft_path()), 0600u);
  EXPECT_EQ(mode_of(local_folder()), 0700u);
  const auto launches = host_.launcher().launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].file, draft_path());
  EXPECT_EQ(launches[0].content_type, "message/rfc822");
}

// Each refused case has one flaw: bytes that do not start with "%PDF", a CR or LF in the address
// or name (which would let text such as a Bcc line become a header), a double quote in the name,
// or a name starting with ../ or ..\.
TEST_F(EmailPdf, RefusedArgumentsWriteNothing) {
  struct Case {
    std::string bytes;
    std::string filename;
    std::string email;
  };
  const Case refused[] = {
      {"%PD", "voucher-1.pdf", "a@b.hr"},
      {"PDF%", "voucher-1.pdf", "a@b.hr"},
      {"%PDF", "voucher-1.pdf", "a@b.hr\n"},
      {"%PDF", "voucher-1.pdf", "a@b.hr\r"},
      {"%PDF", "voucher-1.pdf", "a@b.hr\r\nBcc: everyone@example.com"},
      {"%PDF", "voucher-1.pdf\n", "a@b.hr"},
      {"%PDF", "voucher\r-1.pdf", "a@b.hr"},
      {"%PDF", "voucher\"-1.pdf", "a@b.hr"},
      {"%PDF", "../voucher-1.pdf", "a@b.hr"},
      {"%PDF", "..\\voucher-1.pdf", "a@b.hr"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(error_of(send(as_bytes(c.bytes), c.filename, c.email)), "Invalid email attachment")
        << c.filename << " " << c.email;
  }
  // Not even .local exists afterwards, so every argument check runs before any folder is created
  // and before the launcher is called.
  EXPECT_FALSE(std::filesystem::exists(host_.home() / ".local"));
  EXPECT_TRUE(host_.launcher().launches().empty());

  // Nothing else is checked: no address at all, one without an at sign, an empty name.
  const Case accepted[] = {{"%PDF", "voucher-12.pdf", ""}, {"%PDF-1.7", "", "not an address"}};
  // A success answers null; an empty address, text with no at sign and an empty file name all
  // pass.
  for (const Case& c : accepted) EXPECT_EQ(value_of(send(as_bytes(c.bytes), c.filename, c.email)), nullptr);
}

TEST_F(EmailPdf, LauncherFailureKeepsTheDraft) {
  // The launcher's own message is appended to the command's prefix, and the draft written before
  // the launch stays on disk.
  host_.launcher().fail_with("No application is registered as handling this file");
  EXPECT_EQ(error_of(send(as_bytes("%PDF-1.7"), "invoice-3.pdf", "a@b.hr")),
            "Could not open an email application: No application is registered as handling this file");
  EXPECT_EQ(read_file(draft_path()), compose_email_draft(as_bytes("%PDF-1.7"), "invoice-3.pdf", "a@b.hr"));
  EXPECT_EQ(host_.launcher().launches().size(), 1u);
}

TEST_F(EmailPdf, SameNameTwiceReplacesTheEarlierDraft) {
  // The fixed clock gives both calls the same draft name, so the second write replaces the first
  // and the folder ends up holding one file.
  EXPECT_EQ(value_of(send(as_bytes("%PDF-first"), "voucher-1.pdf", "a@b.hr")), nullptr);
  EXPECT_EQ(value_of(send(as_bytes("%PDF-second"), "voucher-1.pdf", "a@b.hr")), nullptr);
  EXPECT_EQ(read_file(draft_path()), compose_email_draft(as_bytes("%PDF-second"), "voucher-1.pdf", "a@b.hr"));
  EXPECT_EQ(files_in(local_folder()).size(), 1u);
}

TEST_F(EmailPdf, FolderAndClockFailures) {
  const std::vector<std::uint8_t> pdf = as_bytes("%PDF");

  // No absolute XDG_STATE_HOME or HOME: the folder cannot be resolved.
  const EnvironmentLookup home = host_.context().environment;
  host_.context().environment = [](std::string_view name) -> std::optional<std::string> {
    // Both variables are relative, so neither can serve as the base of the state folder.
    if (name == "XDG_STATE_HOME" || name == "HOME") return std::string("relative/path");
    return std::nullopt;
  };
  EXPECT_EQ(error_of(send(pdf, "v.pdf", "")),
            "Local data directory unavailable: neither XDG_STATE_HOME nor HOME is an absolute path");
  // Restoring the lookup lets the later cases resolve against the host's scratch home again.
  host_.context().environment = home;

  // A file stands where a folder should be.
  std::filesystem::create_directories(host_.home() / ".local");
  // A regular file at .local/state keeps the folder from being created, and the operating system's
  // text comes back unchanged.
  std::ofstream(host_.home() / ".local/state") << "not a folder";
  EXPECT_EQ(error_of(send(pdf, "v.pdf", "")), "Not a directory");
  // Removing the file lets the third case get past the folder and reach the clock.
  std::filesystem::remove(host_.home() / ".local/state");

  // A clock before 1970 has no number to name the draft with.
  FixedClock early(fail("The system clock is set before 1970."));
  host_.context().clock = &early;
  EXPECT_EQ(error_of(send(pdf, "v.pdf", "")), "The system clock is set before 1970.");
  // No draft was written and nothing was launched, because the file name cannot be formed without
  // a time.
  EXPECT_TRUE(files_in(local_folder()).empty());
  EXPECT_TRUE(host_.launcher().launches().empty());
}

TEST_F(EmailPdf, FailedWriteLeavesNoPartialDraft) {
  // Create the folder first, so that only the draft meets the file-size limit.
  EXPECT_EQ(value_of(send(as_bytes("%PDF"), "v.pdf", "")), nullptr);
  // Removing the first draft means the emptiness check below sees only what the limited write left
  // behind.
  std::filesystem::remove(draft_path());

  // 64 KiB of PDF grows by a third in Base64 and so goes far past the 4096-byte limit.
  const std::vector<std::uint8_t> pdf = numbered_pdf(64 * 1024);
  // call_text returns the reply's raw JSON text, which can be handed back out of
  // run_with_file_size_limit as a string.
  const std::string answer = testing::run_with_file_size_limit(4096, [&] {
    return host_.call_text("email_pdf", {{"bytes", bytes_json(pdf)}, {"filename", "v.pdf"}, {"email", ""}});
  });
  EXPECT_EQ(answer, R"({"ok":false,"error":"File too large"})");
  // No partial draft under any name remains in the folder after the refused write.
  EXPECT_TRUE(files_in(local_folder()).empty());
  EXPECT_EQ(host_.launcher().launches().size(), 1u);  // only the first call's
}

}  // namespace
}  // namespace keyfold
