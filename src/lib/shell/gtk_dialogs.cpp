/*
 * Implements the Dialogs calls with GTK dialogs, which are built on the main thread while the
 * calling worker blocks. ask posts a show function to the main loop and waits on a future. Each
 * show function creates a dialog, ties a shared Answer to it with attach_answer, and connects a
 * response handler that gives the answer and destroys the dialog. Answer keeps only the first
 * value, so whichever of response, hide or destruction comes first decides. A call made on the
 * main thread itself gets the cancelled value at once.
 */
#include "lib/shell/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <string>
#include <utility>

#include "lib/shell/main_thread.h"

namespace keyfold::shell {
namespace {

// Hands one answer to the waiting worker, once; later answers (a destroy after a response) are
// dropped. Lives on the main thread only.
template <class T>
struct Answer {
  std::promise<T> promise;
  bool given = false;

  void give(T value) {
    // A second set_value would throw std::future_error, so the flag turns later gives into no-ops,
    // e.g. the destroy that follows a Save response.
    if (given) return;
    given = true;
    promise.set_value(std::move(value));
  }
};

template <class T>
using AnswerPtr = std::shared_ptr<Answer<T>>;

// Shows a dialog from the main loop and waits for its answer on the calling worker thread.
template <class T, class Show>
T ask(T cancelled, Show show) {
  // Waiting here would block the very loop that has to show the dialog, so the main thread gets
  // the cancel at once.
  if (on_main_thread()) return cancelled;
  auto answer = std::make_shared<Answer<T>>();
  std::future<T> result = answer->promise.get_future();
  // The posted lambda holds its own reference to the Answer, so the promise lives until the main
  // loop has run it.
  run_on_main_thread([answer, show, cancelled]() mutable {
    try {
      show(answer);
    } catch (...) {
      // Without this the worker's get() below would never return.
      answer->give(cancelled);
    }
  });
  // Blocks the worker until a response handler, a hide or the dialog's destruction gives an
  // answer.
  return result.get();
}

// Keeps an answer alive as long as its dialog, and answers cancel if the dialog goes away first.
template <class T>
void attach_answer(GtkWidget* dialog, const AnswerPtr<T>& answer, T cancelled) {
  struct Holder {
    AnswerPtr<T> answer;
    T cancelled;
  };
  // The holder keeps another reference to the shared Answer for as long as the dialog holds its
  // data. Its destroy notify gives the cancel, which is a no-op when a response has already
  // answered.
  auto* holder = new Holder{answer, std::move(cancelled)};
  g_object_set_data_full(G_OBJECT(dialog), "keyfold-answer", holder, [](gpointer data) {
    auto* held = static_cast<Holder*>(data);
    held->answer->give(held->cancelled);
    delete held;
  });
  // Hidden by code: no response will come.
  g_signal_connect(dialog, "hide", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                     // The handler is connected with no data, so it finds the holder through the
                     // dialog's data key.
                     auto* held = static_cast<Holder*>(g_object_get_data(G_OBJECT(widget), "keyfold-answer"));
                     if (held != nullptr) held->answer->give(held->cancelled);
                   }),
                   nullptr);
}

std::string basename_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool has_extension(const std::string& name) {
  const auto dot = name.rfind('.');
  // Needs a dot that is neither first nor last: "report.pdf" has one, but ".profile" and "report."
  // do not.
  return dot != std::string::npos && dot != 0 && dot + 1 < name.size();
}

std::optional<std::filesystem::path> chosen_file(GtkWidget* dialog) {
  gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  if (name == nullptr) return std::nullopt;
  std::filesystem::path path(name);
  // The GTK string is copied into the path before it is freed.
  g_free(name);
  return path;
}

using PathAnswer = AnswerPtr<std::optional<std::filesystem::path>>;

struct SaveState {
  PathAnswer answer;
  std::string extension;
};

// A name typed without an extension gets the filter's; GTK confirmed the overwrite only for the
// name as typed, so a completed name that exists is confirmed here, without a nested loop.
void confirm_completed_name(GtkWidget* chooser, SaveState* state, std::filesystem::path completed) {
  const std::string name = basename_of(completed.native());
  GtkWidget* question = gtk_message_dialog_new(GTK_WINDOW(chooser), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_NONE, "A file named \xE2\x80\x9C%s\xE2\x80\x9D already exists. "
                                               "Do you want to replace it?", name.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question),
                                           "Replacing it will overwrite its contents.");
  gtk_dialog_add_buttons(GTK_DIALOG(question), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT,
                         nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_ACCEPT);
  struct Pending {
    GtkWidget* chooser;
    SaveState* state;
    std::filesystem::path completed;
  };
  // Carries the two pointers and the completed path, and is freed with the signal closure when the
  // question goes.
  auto* pending = new Pending{chooser, state, std::move(completed)};
  g_signal_connect_data(
      question, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
        auto* held = static_cast<Pending*>(data);
        // Replace gives the completed path and closes the chooser. Any other response closes only
        // the question and leaves the chooser open to choose again.
        if (response == GTK_RESPONSE_ACCEPT) {
          try {
            // Building the optional from the path may throw; the caller then gets a cancel.
            held->state->answer->give(held->completed);
          } catch (...) {
            held->state->answer->give(std::nullopt);
          }
          gtk_widget_destroy(held->chooser);
        }
        gtk_widget_destroy(GTK_WIDGET(dialog));
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
  gtk_widget_show(question);
}

void answer_save_response(GtkDialog* dialog, gint response, SaveState* state) {
  GtkWidget* widget = GTK_WIDGET(dialog);
  if (response != GTK_RESPONSE_ACCEPT) {
    state->answer->give(std::nullopt);
    gtk_widget_destroy(widget);
    return;
  }
  std::optional<std::filesystem::path> chosen = chosen_file(widget);
  // Example: with filter extension "pdf", a typed "report" becomes "report.pdf". A typed
  // "report.txt" is kept as typed, and so is any name when the filter has no extension.
  if (chosen && !state->extension.empty() && !has_extension(basename_of(chosen->native()))) {
    std::filesystem::path completed = chosen->native() + "." + state->extension;
    // GTK's own overwrite question covered only "report", so an existing "report.pdf" needs this
    // extra question.
    if (g_file_test(completed.c_str(), G_FILE_TEST_EXISTS)) {
      confirm_completed_name(widget, state, std::move(completed));
      return;  // the chooser stays open until the question is answered
    }
    chosen = std::move(completed);
  }
  state->answer->give(std::move(chosen));
  gtk_widget_destroy(widget);
}

void on_save_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<SaveState*>(data);
  try {
    answer_save_response(dialog, response, state);
  } catch (...) {
    // Nothing may cross into GLib: the caller still gets its answer, a cancel.
    state->answer->give(std::nullopt);
    gtk_widget_destroy(GTK_WIDGET(dialog));
  }
}

void show_save_dialog(const SaveDialogRequest& request, const PathAnswer& answer) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(request.title.empty() ? nullptr : request.title.c_str(), nullptr,
                                                  GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
                                                  "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  // This covers only the name exactly as typed; the completed name is checked in
  // answer_save_response.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, request.proposed_name.c_str());
  if (!request.filter.extension.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter.name.c_str());
    std::string pattern = "*.";
    for (char c : request.filter.extension) {  // the extension in any letter case
      const char lower = g_ascii_tolower(c);
      const char upper = g_ascii_toupper(c);
      // Example: "pdf" becomes "*.[pP][dD][fF]". A digit or dot, whose cases are equal, is copied
      // as it is.
      pattern += lower == upper ? std::string(1, c) : std::string{'[', lower, upper, ']'};
    }
    gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  // Covers a dialog that closes without a response; the response handler below covers Save and
  // Cancel.
  attach_answer<std::optional<std::filesystem::path>>(dialog, answer, std::nullopt);
  // One SaveState per dialog, deleted with the response handler's closure.
  auto* state = new SaveState{answer, request.filter.extension};
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_save_response), state,
                        [](gpointer data, GClosure*) { delete static_cast<SaveState*>(data); }, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

void show_folder_dialog(const FolderDialogRequest& request, const PathAnswer& answer) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(request.title.empty() ? nullptr : request.title.c_str(), nullptr,
                                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
  attach_answer<std::optional<std::filesystem::path>>(dialog, answer, std::nullopt);
  // A second reference for the response handler, freed with its closure; attach_answer keeps the
  // first with the dialog's data.
  auto* held = new PathAnswer(answer);
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* chooser, gint response, gpointer data) {
        auto* folder_answer = static_cast<PathAnswer*>(data);
        // Select answers the chosen folder, or none when GTK reports no file; any other response
        // answers none.
        try {
          (*folder_answer)->give(response == GTK_RESPONSE_ACCEPT ? chosen_file(GTK_WIDGET(chooser)) : std::nullopt);
        } catch (...) {
          (*folder_answer)->give(std::nullopt);
        }
        gtk_widget_destroy(GTK_WIDGET(chooser));
      }),
      held, [](gpointer data, GClosure*) { delete static_cast<PathAnswer*>(data); }, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

void show_message_box(const MessageBoxRequest& request, const AnswerPtr<bool>& answer) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), GTK_MESSAGE_INFO, GTK_BUTTONS_OK_CANCEL,
                                             "%s", request.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  attach_answer<bool>(dialog, answer, false);
  auto* held = new AnswerPtr<bool>(answer);
  // Only OK confirms; Cancel or any other response, such as closing the window, answers false.
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* box, gint response, gpointer data) {
        (*static_cast<AnswerPtr<bool>*>(data))->give(response == GTK_RESPONSE_OK);
        gtk_widget_destroy(GTK_WIDGET(box));
      }),
      held, [](gpointer data, GClosure*) { delete static_cast<AnswerPtr<bool>*>(data); }, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

// The request is captured by value because the show function runs later, on the main thread.
std::optional<std::filesystem::path> GtkDialogs::choose_save_path(const SaveDialogRequest& request) {
  return ask<std::optional<std::filesystem::path>>(std::nullopt,
                                                   [request](const PathAnswer& answer) { show_save_dialog(request, answer); });
}

std::optional<std::filesystem::path> GtkDialogs::choose_folder(const FolderDialogRequest& request) {
  return ask<std::optional<std::filesystem::path>>(
      std::nullopt, [request](const PathAnswer& answer) { show_folder_dialog(request, answer); });
}

// false is the cancelled answer: a call on the main thread, a throw while building, or a box that
// goes away unanswered all decline.
bool GtkDialogs::confirm(const MessageBoxRequest& request) {
  return ask<bool>(false, [request](const AnswerPtr<bool>& answer) { show_message_box(request, answer); });
}

}  // namespace keyfold::shell
