#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/host/dialogs.h"

namespace keyfold {

// What a dialog showed, as tests and the headless bridge report it.
struct ShownDialog {
  enum class Kind { save, folder, message };
  Kind kind = Kind::save;
  std::string title;
  std::string proposed_name;        // save dialogs only
  std::vector<FileFilter> filters;  // save dialogs only
  std::string message;              // message boxes only
};

const char* shown_dialog_kind_name(ShownDialog::Kind kind);

// Queued answers for scripted dialogs.
struct DialogCancel {};
// Keeps the dialog that takes it open until the next answer is queued, which it then takes.
struct DialogHold {};
using DialogAnswer = std::variant<DialogCancel, DialogHold, std::filesystem::path, bool>;

// Dialogs answered from a queue, for tests and the headless bridge. Thread-safe: task commands
// ask from worker threads while the test (or the bridge's reader) queues answers.
// A dialog with no queued answer is cancelled; an answer that does not fit the dialog (a path
// for a message box, true or false for a save dialog) is a cancel too.
class ScriptedDialogs final : public Dialogs {
 public:
  void queue_answer(DialogAnswer answer);
  // Cancels every held dialog and every later dialog (end of the bridge's input).
  void close();

  std::vector<ShownDialog> shown() const;
  std::size_t queued_count() const;
  // Blocks until `count` dialogs are held open (a test's way to know a task reached its dialog).
  void wait_until_held(std::size_t count) const;

  std::optional<std::filesystem::path> choose_save_path(const SaveDialogRequest& request) override;
  std::optional<std::filesystem::path> choose_folder(const FolderDialogRequest& request) override;
  bool confirm(const MessageBoxRequest& request) override;

 private:
  DialogAnswer take_answer(ShownDialog shown);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<DialogAnswer> answers_;
  std::vector<ShownDialog> shown_;
  std::size_t held_ = 0;
  bool closed_ = false;
};

// Forwards to another Dialogs and keeps what one command showed, so that a reply can list the
// dialogs of its own command even while other tasks show theirs.
class RecordingDialogs final : public Dialogs {
 public:
  explicit RecordingDialogs(Dialogs& inner) : inner_(inner) {}

  std::vector<ShownDialog> shown() const;

  std::optional<std::filesystem::path> choose_save_path(const SaveDialogRequest& request) override;
  std::optional<std::filesystem::path> choose_folder(const FolderDialogRequest& request) override;
  bool confirm(const MessageBoxRequest& request) override;

 private:
  void record(ShownDialog shown);

  Dialogs& inner_;
  mutable std::mutex mutex_;
  std::vector<ShownDialog> shown_;
};

ShownDialog describe_save_dialog(const SaveDialogRequest& request);
ShownDialog describe_folder_dialog(const FolderDialogRequest& request);
ShownDialog describe_message_box(const MessageBoxRequest& request);

}  // namespace keyfold
