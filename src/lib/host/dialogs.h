#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace keyfold {

// One named extension filter of a save dialog, e.g. {"PDF", "pdf"} (extension without the dot).
struct FileFilter {
  std::string name;
  std::string extension;
};

struct SaveDialogRequest {
  std::string title;          // empty: the dialog shows no title of ours
  std::string proposed_name;  // the file name offered in the name field
  FileFilter filter;
};

struct FolderDialogRequest {
  std::string title;  // empty: no title of ours
};

struct MessageBoxRequest {
  std::string title;
  std::string message;
};

// The native dialogs a command may show. Every call blocks its caller until the user answers,
// so only task commands (which run on worker threads) call them; the desktop implementation
// keeps the main loop running meanwhile. A caller never holds the database lock while waiting.
// Every answer other than an explicit accept is a cancel.
class Dialogs {
 public:
  virtual ~Dialogs() = default;

  // The chosen path, or none when cancelled.
  virtual std::optional<std::filesystem::path> choose_save_path(const SaveDialogRequest& request) = 0;
  // The chosen folder, or none when cancelled.
  virtual std::optional<std::filesystem::path> choose_folder(const FolderDialogRequest& request) = 0;
  // True only when the user pressed OK.
  virtual bool confirm(const MessageBoxRequest& request) = 0;
};

}  // namespace keyfold
