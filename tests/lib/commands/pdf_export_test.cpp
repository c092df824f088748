/*
 * Tests the export_pdf command: it checks the bytes' PDF header, shows a save dialog proposing the
 * given name with one PDF filter, and writes the bytes to the chosen path. ScriptedDialogs answers
 * each dialog from a queue with a cancel, a path, or a hold that keeps the dialog open until
 * another answer is queued. The cases cover cancelling, exact replacement of a longer file, the
 * operating system's error texts, and a write cut short by a file-size limit. They also check that
 * other commands are answered on the main thread while the export's dialog waits.
 */
#include "lib/commands/pdf_export.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include "lib/host/database_state.h"
#include "lib/bridge/invoke_handler.h"
#include "lib/lib_support.h"
#include "lib/host/scripted_dialogs.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/scratch_folder.h"

namespace keyfold {
namespace {

using testing::bytes_json;
using testing::error_of;
using testing::read_file;
using testing::ScratchFolder;
using testing::TestHost;
using testing::value_of;

Json export_arguments(std::string_view bytes, const std::string& filename) {
  return {{"bytes", bytes_json(bytes)}, {"filename", filename}};
}

TEST(ExportPdf, NotAPdfIsRefusedWithoutADialog) {
  TestHost host;
  // Bad bytes are refused before any dialog is shown.
  for (const char* bytes : {"", "%PD", "%pdf", "PDF%"}) {
    EXPECT_EQ(error_of(host.call("export_pdf", export_arguments(bytes, "voucher-1.pdf"))), "Invalid PDF") << bytes;
  }
  EXPECT_TRUE(host.dialogs().shown().empty());
}

TEST(ExportPdf, CancelAnswersFalseAndWritesNothing) {
  ScratchFolder scratch;
  TestHost host;
  host.dialogs().queue_answer(DialogCancel{});
  // The name is only proposed: a slash or a quote in it is the dialog's business.
  EXPECT_EQ(value_of(host.call("export_pdf", export_arguments("%PDF-1.7", "invoice/\"12\".pdf"))), false);

  const std::vector<ShownDialog> shown = host.dialogs().shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, ShownDialog::Kind::save);
  // The dialog has an empty title and offers a single filter, named PDF, for the extension pdf.
  EXPECT_EQ(shown[0].title, "");
  EXPECT_EQ(shown[0].proposed_name, "invoice/\"12\".pdf");
  ASSERT_EQ(shown[0].filters.size(), 1u);
  EXPECT_EQ(shown[0].filters[0].name, "PDF");
  EXPECT_EQ(shown[0].filters[0].extension, "pdf");
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(ExportPdf, ChosenFileGetsExactlyTheBytes) {
  ScratchFolder scratch;
  TestHost host;
  // The explicit length keeps the zero byte and the bytes after it, which a plain C string would
  // cut off.
  const std::string pdf = std::string("%PDF-1.7\n\0\xff\r\n%%EOF", 19);

  // An existing, longer file is replaced, not appended to or left with a tail.
  const auto existing = scratch / "voucher-12.pdf";
  // The existing file is longer than the PDF, so any leftover tail would show in the comparison.
  std::ofstream(existing) << std::string(4096, 'o');
  host.dialogs().queue_answer(existing);
  EXPECT_EQ(value_of(host.call("export_pdf", export_arguments(pdf, "voucher-12.pdf"))), true);
  EXPECT_EQ(read_file(existing), pdf);

  // The chosen path is taken as it is: no extension is added here.
  const auto bare = scratch / "no-extension";
  host.dialogs().queue_answer(bare);
  EXPECT_EQ(value_of(host.call("export_pdf", export_arguments("%PDF", "voucher-12.pdf"))), true);
  EXPECT_EQ(read_file(bare), "%PDF");
  EXPECT_FALSE(std::filesystem::exists(scratch / "no-extension.pdf"));
}

TEST(ExportPdf, WriteFailuresAnswerTheOperatingSystemsText) {
  ScratchFolder scratch;
  TestHost host;
  struct Case {
    std::filesystem::path chosen;
    const char* message;
  };
  std::filesystem::create_directory(scratch / "folder");
  const Case cases[] = {
      {scratch / "missing" / "voucher-1.pdf", "No such file or directory"},
      {scratch / "folder", "Is a directory"},
  };
  for (const Case& c : cases) {
    host.dialogs().queue_answer(c.chosen);
    // Each error text is the operating system's message, unchanged.
    EXPECT_EQ(error_of(host.call("export_pdf", export_arguments("%PDF", "voucher-1.pdf"))), c.message);
  }
  // A failed write does not create the missing parent folder.
  EXPECT_FALSE(std::filesystem::exists(scratch / "missing"));
}

TEST(ExportPdf, AFailedWriteLeavesNoFileAndKeepsTheOneItWouldReplace) {
  ScratchFolder scratch;
  const auto existing = scratch / "voucher-1.pdf";
  std::ofstream(existing) << "an older voucher";
  // The PDF is over 5000 bytes, five times the 1000-byte limit.
  const std::string pdf = "%PDF-1.7\n" + std::string(5000, 'x');
  // The same failure is tried once on a new path and once on an existing file.
  for (const std::filesystem::path& chosen : {scratch / "invoice-1.pdf", existing}) {
    // The disk fills up after 1000 bytes.
    const std::string answer = testing::run_with_file_size_limit(1000, [&] {
      ScriptedDialogs dialogs;
      dialogs.queue_answer(chosen);
      // Inside the limited run, export_pdf is called directly with its own ScriptedDialogs.
      auto saved = export_pdf(dialogs, std::span(reinterpret_cast<const std::uint8_t*>(pdf.data()), pdf.size()),
                              "voucher-1.pdf", scratch / "keyfold.sqlite");
      return saved.ok() ? std::string("saved") : saved.error();
    });
    EXPECT_EQ(answer, "File too large") << chosen;
  }
  // The new path is left without a file and the older file keeps its content, so a failed write
  // neither leaves a fragment nor damages what it would have replaced.
  EXPECT_FALSE(std::filesystem::exists(scratch / "invoice-1.pdf"));
  EXPECT_EQ(read_file(existing), "an older voucher");
}

TEST(ExportPdf, OtherCommandsAreAnsweredWhileTheDialogIsOpen) {
  ScratchFolder scratch;
  // A failed database lets document_complete answer quickly with the open error.
  TestHost host(DatabaseState::failed(scratch / "keyfold.sqlite", "Could not open local data: x"));
  host.dialogs().queue_answer(DialogHold{});

  std::promise<std::string> exported;
  std::future<std::string> export_reply = exported.get_future();
  // invoke_handler accepts the call and replies later through the callback, which fills the
  // promise.
  ASSERT_TRUE(invoke_handler(host.context(), "export_pdf", export_arguments("%PDF-1.7", "voucher-3.pdf"),
                             [&exported](ReplyEnvelope envelope) { exported.set_value(std::move(envelope).into_string()); }));
  // Blocks until the export's dialog has been held once, so the commands below run while it is
  // open.
  host.dialogs().wait_until_held(1);

  // The dialog is open on the task's thread; the main thread keeps answering.
  EXPECT_EQ(error_of(host.call("document_prepare", {{"bookingId", 1}, {"kind", "receipt"}, {"snapshot", "{}"}})),
            "Invalid document kind");
  EXPECT_EQ(error_of(host.call("document_complete", {{"id", 1}, {"bytes", bytes_json("%PDF")}})),
            "Could not open local data: x");
  // The export has not answered yet, because its dialog is still held.
  EXPECT_EQ(export_reply.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  // The held dialog takes this next queued path, and the export then writes the file and answers
  // true.
  host.dialogs().queue_answer(scratch / "voucher-3.pdf");
  EXPECT_EQ(export_reply.get(), R"({"ok":true,"value":true})");
  EXPECT_EQ(read_file(scratch / "voucher-3.pdf"), "%PDF-1.7");
}

}  // namespace
}  // namespace keyfold
