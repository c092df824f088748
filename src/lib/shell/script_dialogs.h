#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace keyfold::shell {

// The page's alert() and confirm() as native message boxes, modal to the window and titled like
// it, with their buttons in the page's current language (its <html lang>, which the shell follows
// through a script in a world of its own). WebKit's own dialogs for prompt() and a page leaving
// stay as they are: the page uses neither.
void register_script_dialogs(WebKitUserContentManager* manager, WebKitWebView* view, GtkWindow* window);

}  // namespace keyfold::shell
