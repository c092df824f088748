/*
 * Scripted and recording dialogs for tests. ScriptedDialogs answers each dialog from a queue under
 * one mutex and condition variable: queue_answer and close wake waiters, and take_answer consumes
 * answers. A DialogHold answer parks the dialog's caller until a real answer is queued, and
 * wait_until_held lets a test wait for that. RecordingDialogs records each request and then
 * forwards it to an inner Dialogs.
 */
#include "lib/host/scripted_dialogs.h"

#include <utility>

namespace keyfold {

const char* shown_dialog_kind_name(ShownDialog::Kind kind) {
  switch (kind) {
    case ShownDialog::Kind::save: return "save";
    case ShownDialog::Kind::folder: return "folder";
    case ShownDialog::Kind::message: return "message";
  }
  // Reached only for a value outside the enumerators.
  return "save";
}

ShownDialog describe_save_dialog(const SaveDialogRequest& request) {
  ShownDialog shown;
  shown.kind = ShownDialog::Kind::save;
  shown.title = request.title;
  shown.proposed_name = request.proposed_name;
  // A save request carries exactly one filter.
  shown.filters.push_back(request.filter);
  return shown;
}

ShownDialog describe_folder_dialog(const FolderDialogRequest& request) {
  ShownDialog shown;
  shown.kind = ShownDialog::Kind::folder;
  shown.title = request.title;
  return shown;
}

ShownDialog describe_message_box(const MessageBoxRequest& request) {
  ShownDialog shown;
  shown.kind = ShownDialog::Kind::message;
  shown.title = request.title;
  shown.message = request.message;
  return shown;
}

void ScriptedDialogs::queue_answer(DialogAnswer answer) {
  {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  // The notification comes after the lock is released, so woken waiters do not block on it at
  // once.
  changed_.notify_all();
}

void ScriptedDialogs::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::vector<ShownDialog> ScriptedDialogs::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::size_t ScriptedDialogs::queued_count() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

void ScriptedDialogs::wait_until_held(std::size_t count) const {
  std::unique_lock lock(mutex_);
  // Returns once count callers are parked on holds, or after close.
  changed_.wait(lock, [&] { return held_ >= count || closed_; });
}

// The dialog is recorded before any answer is looked at, so shown() lists it even if the call is
// still waiting.
DialogAnswer ScriptedDialogs::take_answer(ShownDialog shown) {
  std::unique_lock lock(mutex_);
  shown_.push_back(std::move(shown));
  bool holding = false;
  for (;;) {
    if (closed_) break;
    if (answers_.empty()) {
      // An empty queue with no hold in effect cancels at once; only a held caller waits for more
      // answers.
      if (!holding) break;
      changed_.wait(lock);
      continue;
    }
    DialogAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    // The first hold counts this caller as held and wakes wait_until_held; a further hold while
    // already holding is consumed with no effect.
    if (std::holds_alternative<DialogHold>(answer)) {
      if (!holding) {
        holding = true;
        ++held_;
        changed_.notify_all();
      }
      continue;
    }
    if (holding) --held_;
    return answer;
  }
  // close cancels every waiting and later call, even with answers still queued, and drops the held
  // count.
  if (holding) --held_;
  return DialogCancel{};
}

std::optional<std::filesystem::path> ScriptedDialogs::choose_save_path(const SaveDialogRequest& request) {
  DialogAnswer answer = take_answer(describe_save_dialog(request));
  // An answer of another kind, such as a bool for a save dialog, counts as cancel.
  if (auto* path = std::get_if<std::filesystem::path>(&answer)) return *path;
  return std::nullopt;
}

std::optional<std::filesystem::path> ScriptedDialogs::choose_folder(const FolderDialogRequest& request) {
  DialogAnswer answer = take_answer(describe_folder_dialog(request));
  if (auto* path = std::get_if<std::filesystem::path>(&answer)) return *path;
  return std::nullopt;
}

bool ScriptedDialogs::confirm(const MessageBoxRequest& request) {
  DialogAnswer answer = take_answer(describe_message_box(request));
  const bool* choice = std::get_if<bool>(&answer);
  // Only a queued true confirms; a path, a cancel or a close gives false.
  return choice != nullptr && *choice;
}

std::vector<ShownDialog> RecordingDialogs::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

// Kept apart from the inner object's own records, so wrapping a ScriptedDialogs records each
// dialog in both.
void RecordingDialogs::record(ShownDialog shown) {
  std::lock_guard lock(mutex_);
  shown_.push_back(std::move(shown));
}

std::optional<std::filesystem::path> RecordingDialogs::choose_save_path(const SaveDialogRequest& request) {
  record(describe_save_dialog(request));
  return inner_.choose_save_path(request);
}

std::optional<std::filesystem::path> RecordingDialogs::choose_folder(const FolderDialogRequest& request) {
  record(describe_folder_dialog(request));
  return inner_.choose_folder(request);
}

bool RecordingDialogs::confirm(const MessageBoxRequest& request) {
  record(describe_message_box(request));
  return inner_.confirm(request);
}

}  // namespace keyfold
