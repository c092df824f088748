#pragma once

#include "lib/host/dialogs.h"

namespace keyfold::shell {

// The native dialogs, shown on the GTK main loop without blocking it: the calling worker thread
// waits for the answer while the window keeps working. Called on the main thread itself, a
// dialog would stall the loop, so it answers cancel there. Every answer but accept is a cancel,
// and a dialog closed or hidden in any other way answers cancel too: the caller always resolves.
class GtkDialogs final : public Dialogs {
 public:
  std::optional<std::filesystem::path> choose_save_path(const SaveDialogRequest& request) override;
  std::optional<std::filesystem::path> choose_folder(const FolderDialogRequest& request) override;
  bool confirm(const MessageBoxRequest& request) override;
};

}  // namespace keyfold::shell
