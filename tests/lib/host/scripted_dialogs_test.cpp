/*
 * Checks ScriptedDialogs, which answers save, folder and message-box dialogs from a queue of
 * answers and records every dialog it is asked to show. It also checks RecordingDialogs, which
 * passes calls to a shared ScriptedDialogs while keeping a record of its own. An answer of the
 * wrong kind cancels the dialog, and a hold answer blocks the caller until another answer is
 * queued or close() is called.
 */
#include "lib/host/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace keyfold {
namespace {

// A save request proposing voucher-7.pdf with one PDF filter, used by several tests.
const SaveDialogRequest pdf_save{"", "voucher-7.pdf", {"PDF", "pdf"}};
const MessageBoxRequest replace_box{"Keyfold", "Replace?"};

TEST(ScriptedDialogs, AnswersInQueueOrderAndCancelsWhenEmptyOrMismatched) {
  ScriptedDialogs dialogs;
  dialogs.queue_answer(std::filesystem::path("/tmp/a.pdf"));
  dialogs.queue_answer(DialogCancel{});
  dialogs.queue_answer(true);                                // a choice for a save dialog: cancel
  dialogs.queue_answer(std::filesystem::path("/tmp/box"));  // a path for a message box: false
  dialogs.queue_answer(std::filesystem::path("/srv/backups"));
  dialogs.queue_answer(true);

  // Answers are taken one per call in queue order: path, cancel, a choice (wrong kind, so
  // cancelled), a path (wrong kind, so false), a folder path, a choice.
  EXPECT_EQ(dialogs.choose_save_path(pdf_save), std::filesystem::path("/tmp/a.pdf"));
  EXPECT_EQ(dialogs.choose_save_path(pdf_save), std::nullopt);
  EXPECT_EQ(dialogs.choose_save_path(pdf_save), std::nullopt);
  EXPECT_FALSE(dialogs.confirm(replace_box));
  EXPECT_EQ(dialogs.choose_folder({}), std::filesystem::path("/srv/backups"));
  EXPECT_TRUE(dialogs.confirm(replace_box));
  // Nothing queued any more: every dialog is cancelled.
  EXPECT_EQ(dialogs.choose_folder({}), std::nullopt);
  EXPECT_FALSE(dialogs.confirm(replace_box));

  const std::vector<ShownDialog> shown = dialogs.shown();
  // All eight calls are recorded, including the two made after the queue ran dry. Index 3 is the
  // first message box and index 4 the first folder dialog.
  ASSERT_EQ(shown.size(), 8u);
  EXPECT_EQ(shown[0].kind, ShownDialog::Kind::save);
  EXPECT_EQ(shown[0].proposed_name, "voucher-7.pdf");
  ASSERT_EQ(shown[0].filters.size(), 1u);
  EXPECT_EQ(shown[0].filters[0].name, "PDF");
  EXPECT_EQ(shown[0].filters[0].extension, "pdf");
  EXPECT_EQ(shown[3].kind, ShownDialog::Kind::message);
  EXPECT_EQ(shown[3].title, "Keyfold");
  EXPECT_EQ(shown[3].message, "Replace?");
  EXPECT_EQ(shown[4].kind, ShownDialog::Kind::folder);
  EXPECT_TRUE(shown[4].filters.empty());
}

TEST(ScriptedDialogs, HeldDialogWaitsForTheNextAnswer) {
  ScriptedDialogs dialogs;
  dialogs.queue_answer(DialogHold{});
  auto answer = std::async(std::launch::async, [&] { return dialogs.choose_save_path(pdf_save); });
  // Waits until one dialog has reached the hold, so the answer queued below cannot be taken before
  // the dialog starts waiting.
  dialogs.wait_until_held(1);
  // The 20 ms timeout shows the dialog is still blocked.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  dialogs.queue_answer(std::filesystem::path("/tmp/late.pdf"));
  EXPECT_EQ(answer.get(), std::filesystem::path("/tmp/late.pdf"));
}

TEST(ScriptedDialogs, CloseCancelsHeldAndLaterDialogs) {
  ScriptedDialogs dialogs;
  dialogs.queue_answer(DialogHold{});
  auto answer = std::async(std::launch::async, [&] { return dialogs.confirm(replace_box); });
  dialogs.wait_until_held(1);
  // Closing wakes the held message box with false. Later answers are ignored: the folder dialog
  // after close is cancelled even though a path is queued.
  dialogs.close();
  EXPECT_FALSE(answer.get());
  dialogs.queue_answer(std::filesystem::path("/tmp/x"));
  EXPECT_EQ(dialogs.choose_folder({}), std::nullopt);
}

TEST(RecordingDialogs, KeepsOnlyWhatItsOwnCallerShowed) {
  ScriptedDialogs shared;
  shared.queue_answer(std::filesystem::path("/tmp/one"));
  shared.queue_answer(false);
  RecordingDialogs first(shared);
  RecordingDialogs second(shared);
  // Each call takes the next answer from the shared queue, but only the wrapper that made the call
  // records it; the shared object records both.
  EXPECT_EQ(first.choose_folder({}), std::filesystem::path("/tmp/one"));
  EXPECT_FALSE(second.confirm(replace_box));
  ASSERT_EQ(first.shown().size(), 1u);
  EXPECT_EQ(first.shown()[0].kind, ShownDialog::Kind::folder);
  ASSERT_EQ(second.shown().size(), 1u);
  EXPECT_EQ(second.shown()[0].message, "Replace?");
  EXPECT_EQ(shared.shown().size(), 2u);
}

}  // namespace
}  // namespace keyfold
