// keyfold-window-probe: the production shell and the production desktop host, serving the real
// interface (embedded by the same step as the program's own) against the data folder the
// environment names. Once the page has drawn the loaded data, the probe reads it through
// WebKitGTK, keeps screenshots of the window, answers the page's native questions, prints what it
// read as one JSON line and closes the window. Between phases it may narrow or widen the window
// (below the program's own minimum width, to reach the page's narrowest layout). Never
// installed; the production program has none of this.
//
//   keyfold-window-probe <probe script> <screenshot.png> <backup folder> <voucher.pdf>
//
// The probe script (window_probe.js) answers one phase at a time; the JSON line holds each
// phase's answer under its name, each screenshot phase the picture's facts, each question phase
// what the native question showed, "dialogs" the file dialogs the commands asked for (answered
// from a script: the backup folder, then the voucher's place), and "failure" the message of the
// phase that failed. Exit code: 0 when every phase answered, 1 when one failed, 101 when the
// window could not start.

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/folders.h"
#include "common/json.h"
#include "lib/host/app_context.h"
#include "lib/host/desktop_host.h"
#include "lib/host/desktop_start.h"
#include "lib/host/scripted_dialogs.h"
#include "lib/host/shell_interface.h"

namespace keyfold {
namespace {

constexpr const char* script_world = "keyfold-window-probe";
// The page phases, in order; those ending in "screenshot", those starting with "question-" and
// those starting with "resize-" are the probe's own steps between them. The booking dialog of a
// saved reservation is read, and refused a save, in each language at the window's own width and
// at 800 px.
const std::vector<std::string> phases = {
    "calendar",     "screenshot",      "about",        "booking-open",    "booking-screenshot",
    "booking-save",
    "dialog-en-1320", "dialog-en-1320-screenshot", "refusal-en-1320", "refusal-en-1320-screenshot",
    "resize-800",
    "dialog-en-800",  "dialog-en-800-screenshot",  "refusal-en-800",  "refusal-en-800-screenshot",
    "resize-1320",
    "croatian",
    "dialog-hr-1320", "dialog-hr-1320-screenshot", "refusal-hr-1320", "refusal-hr-1320-screenshot",
    "resize-800",
    "dialog-hr-800",  "dialog-hr-800-screenshot",  "refusal-hr-800",  "refusal-hr-800-screenshot",
    "resize-1320",
    "pricing-ask",  "question-cancel", "pricing-kept",
    "question-accept", "pricing-gone", "voucher-open", "voucher-save",    "backup",
    "backup-screenshot"};
constexpr std::string_view screenshot_suffix = "screenshot";
constexpr std::string_view question_prefix = "question-";
constexpr std::string_view resize_prefix = "resize-";

bool is_screenshot(const std::string& phase) { return phase.ends_with(screenshot_suffix); }
bool is_question(const std::string& phase) { return phase.starts_with(question_prefix); }
bool is_resize(const std::string& phase) { return phase.starts_with(resize_prefix); }
// Rendering a voucher in the page embeds the whole font: slow on a busy machine.
constexpr guint time_limit_seconds = 330;
constexpr int question_attempts = 240;
constexpr guint screenshot_interval_ms = 250;
constexpr int screenshot_attempts = 40;
constexpr guint resize_interval_ms = 50;
constexpr int resize_attempts = 200;

// A pixbuf we own.
struct PixbufRef {
  GdkPixbuf* pixbuf = nullptr;
  explicit PixbufRef(GdkPixbuf* p = nullptr) : pixbuf(p) {}
  PixbufRef(const PixbufRef&) = delete;
  PixbufRef& operator=(const PixbufRef&) = delete;
  PixbufRef& operator=(PixbufRef&& other) noexcept {
    std::swap(pixbuf, other.pixbuf);
    return *this;
  }
  ~PixbufRef() {
    if (pixbuf != nullptr) g_object_unref(pixbuf);
  }
};

bool same_pixels(GdkPixbuf* a, GdkPixbuf* b) {
  if (a == nullptr || b == nullptr) return false;
  if (gdk_pixbuf_get_byte_length(a) != gdk_pixbuf_get_byte_length(b)) return false;
  return std::string_view(reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(a)), gdk_pixbuf_get_byte_length(a)) ==
         std::string_view(reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(b)), gdk_pixbuf_get_byte_length(b));
}

class WindowProbe final : public ShellHost {
 public:
  WindowProbe(const AppContext& app, EnvironmentLookup environment, std::string script,
              std::filesystem::path screenshot_path, std::filesystem::path backup_folder,
              std::filesystem::path voucher_path)
      : desktop_(app, std::move(environment)),
        script_(std::move(script)),
        screenshot_path_(std::move(screenshot_path)),
        backup_folder_(std::move(backup_folder)),
        voucher_path_(std::move(voucher_path)) {}

  bool failed() const { return failed_; }

  Status setup(Services services) override {
    close_window_ = services.close_window;
    // File dialogs answered from a script, each answer queued as its phase starts.
    services.dialogs = dialogs_;
    // The production setup step: the data folder comes from the environment.
    KF_TRY(desktop_.setup(std::move(services)));
    find_view();
    if (view_ == nullptr) return fail("the probe found no web view in the window");
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_timeout_add_seconds(time_limit_seconds, on_time_limit, this);
    return success();
  }

  void handle_message(std::string message_json, ReplyCallback reply) override {
    desktop_.handle_message(std::move(message_json), std::move(reply));
  }

  std::optional<ServedAsset> serve(std::string_view path) override { return desktop_.serve(path); }

 private:
  void find_view() {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
      if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) {
        window_ = GTK_WIDGET(item->data);
        view_ = WEBKIT_WEB_VIEW(child);
      }
    }
    g_list_free(windows);
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WindowProbe*>(data);
    if (event != WEBKIT_LOAD_FINISHED || self->started_) return;
    self->started_ = true;
    self->run_phase(0);
  }

  static gboolean on_time_limit(gpointer data) {
    auto* self = static_cast<WindowProbe*>(data);
    self->fail_with("the probe ran out of time in phase " + phases[std::min(self->phase_, phases.size() - 1)]);
    return G_SOURCE_REMOVE;
  }

  void run_phase(std::size_t index) {
    if (finished_) return;
    phase_ = index;
    if (index == phases.size()) return finish();
    if (is_screenshot(phases[index])) {
      screenshot_attempt_ = 0;
      last_shot_ = PixbufRef();
      g_timeout_add(screenshot_interval_ms, on_screenshot_tick, this);
      return;
    }
    if (is_question(phases[index])) {
      question_attempt_ = 0;
      g_timeout_add(screenshot_interval_ms, on_question_tick, this);
      return;
    }
    if (is_resize(phases[index])) return resize_window(std::stoi(phases[index].substr(resize_prefix.size())));
    if (phases[index] == "voucher-save") dialogs_->queue_answer(voucher_path_);
    if (phases[index] == "backup") dialogs_->queue_answer(backup_folder_);
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&arguments, "{sv}", "phase", g_variant_new_string(phases[index].c_str()));
    webkit_web_view_call_async_javascript_function(view_, script_.c_str(), static_cast<gssize>(script_.size()),
                                                   g_variant_builder_end(&arguments), script_world,
                                                   "keyfold-window-probe.js", nullptr, on_phase_answered, this);
  }

  static void on_phase_answered(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<WindowProbe*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const std::string& phase = phases[self->phase_];
    if (value == nullptr) {
      self->fail_with(phase + ": " + (error != nullptr ? error->message : "no answer"));
      if (error != nullptr) g_error_free(error);
      return;
    }
    char* text = jsc_value_to_string(value);
    g_object_unref(value);
    Result<Json> answer = parse_json(text != nullptr ? text : "");
    self->report_[phase] = answer.ok() ? std::move(answer).value() : Json(text != nullptr ? text : "");
    g_free(text);
    self->run_phase(self->phase_ + 1);
  }

  // The window at `width`, its height kept. The program's window stops at 960 px; the probe lets
  // it narrow to the page's narrowest layout, 800 px.
  void resize_window(int width) {
    const WindowSettings program;
    GdkGeometry limits{};
    limits.min_width = std::min(width, program.min_width);
    limits.min_height = program.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
    int current_width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &current_width, &height);
    gtk_window_resize(GTK_WINDOW(window_), width, height);
    resize_width_ = width;
    resize_attempt_ = 0;
    g_timeout_add(resize_interval_ms, on_resize_tick, this);
  }

  // Waits until the web view has its new width, then goes on.
  static gboolean on_resize_tick(gpointer data) {
    auto* self = static_cast<WindowProbe*>(data);
    if (self->finished_) return G_SOURCE_REMOVE;
    if (gtk_widget_get_allocated_width(GTK_WIDGET(self->view_)) != self->resize_width_) {
      if (++self->resize_attempt_ < resize_attempts) return G_SOURCE_CONTINUE;
      self->fail_with(phases[self->phase_] + ": the window never took the width " + std::to_string(self->resize_width_));
      return G_SOURCE_REMOVE;
    }
    self->run_phase(self->phase_ + 1);
    return G_SOURCE_REMOVE;
  }

  // The window's pixels as the X server holds them, taken again until two in a row agree (the
  // page has finished painting), then kept as a PNG.
  static gboolean on_screenshot_tick(gpointer data) {
    auto* self = static_cast<WindowProbe*>(data);
    if (self->finished_) return G_SOURCE_REMOVE;
    GdkWindow* window = gtk_widget_get_window(self->window_);
    PixbufRef shot(gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window), gdk_window_get_height(window)));
    const bool settled = same_pixels(shot.pixbuf, self->last_shot_.pixbuf);
    self->last_shot_ = std::move(shot);
    if (!settled && ++self->screenshot_attempt_ < screenshot_attempts) return G_SOURCE_CONTINUE;
    self->save_screenshot(settled);
    return G_SOURCE_REMOVE;
  }

  // The page's confirm() as the shell shows it: a toplevel message box of its own. The probe
  // reads it, keeps a picture of the screen and answers it as the step's name says.
  static gboolean on_question_tick(gpointer data) {
    auto* self = static_cast<WindowProbe*>(data);
    if (self->finished_) return G_SOURCE_REMOVE;
    GtkWidget* box = self->find_message_box();
    if (box == nullptr) {
      if (++self->question_attempt_ < question_attempts) return G_SOURCE_CONTINUE;
      self->fail_with(phases[self->phase_] + ": no native question appeared");
      return G_SOURCE_REMOVE;
    }
    self->answer_question(box);
    return G_SOURCE_REMOVE;
  }

  GtkWidget* find_message_box() const {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      auto* widget = GTK_WIDGET(item->data);
      if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_mapped(widget)) found = widget;
    }
    g_list_free(windows);
    return found;
  }

  static std::string button_label(GtkWidget* box, gint response) {
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response);
    const char* label = button != nullptr ? gtk_button_get_label(GTK_BUTTON(button)) : nullptr;
    return label != nullptr ? label : "";
  }

  void answer_question(GtkWidget* box) {
    const std::string& phase = phases[phase_];
    gchar* text = nullptr;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    g_object_get(box, "text", &text, "message-type", &type, nullptr);
    const char* title = gtk_window_get_title(GTK_WINDOW(box));
    Json facts{{"message", text != nullptr ? text : ""},
               {"title", title != nullptr ? title : ""},
               {"question", type == GTK_MESSAGE_QUESTION},
               {"modal", static_cast<bool>(gtk_window_get_modal(GTK_WINDOW(box)))},
               {"overWindow", gtk_window_get_transient_for(GTK_WINDOW(box)) == GTK_WINDOW(window_)},
               {"ok", button_label(box, GTK_RESPONSE_OK)},
               {"cancel", button_label(box, GTK_RESPONSE_CANCEL)}};
    g_free(text);
    // The whole screen: the box is a window of its own, over the main one.
    GdkWindow* root = gdk_get_default_root_window();
    PixbufRef shot(gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root)));
    const std::filesystem::path path = screenshot_path_.parent_path() / ("keyfold-window-" + phase + ".png");
    if (shot.pixbuf != nullptr && gdk_pixbuf_save(shot.pixbuf, path.c_str(), "png", nullptr, nullptr)) {
      facts["path"] = path.native();
    }
    report_[phase] = std::move(facts);
    gtk_dialog_response(GTK_DIALOG(box), phase == "question-accept" ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
    run_phase(phase_ + 1);
  }

  // "screenshot" is kept under the given path; "<name>-screenshot" beside it as keyfold-window-<name>.png.
  std::filesystem::path screenshot_path(const std::string& phase) const {
    if (phase == screenshot_suffix) return screenshot_path_;
    const std::string name = phase.substr(0, phase.size() - screenshot_suffix.size() - 1);
    return screenshot_path_.parent_path() / ("keyfold-window-" + name + ".png");
  }

  void save_screenshot(bool settled) {
    const std::string& phase = phases[phase_];
    const std::filesystem::path path = screenshot_path(phase);
    GdkPixbuf* shot = last_shot_.pixbuf;
    if (shot == nullptr) return fail_with(phase + ": the window's pixels could not be read");
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    GError* error = nullptr;
    if (!gdk_pixbuf_save(shot, path.c_str(), "png", &error, nullptr)) {
      fail_with(phase + ": " + (error != nullptr ? error->message : "not saved"));
      if (error != nullptr) g_error_free(error);
      return;
    }
    report_[phase] = Json{{"path", path.native()},
                                 {"width", gdk_pixbuf_get_width(shot)},
                                 {"height", gdk_pixbuf_get_height(shot)},
                                 {"settled", settled}};
    run_phase(phase_ + 1);
  }

  void fail_with(const std::string& message) {
    if (finished_) return;
    failed_ = true;
    report_["failure"] = message;
    finish();
  }

  void finish() {
    if (finished_) return;
    finished_ = true;
    Json shown = Json::array();
    for (const ShownDialog& dialog : dialogs_->shown()) {
      shown.push_back(Json{{"kind", shown_dialog_kind_name(dialog.kind)}, {"proposedName", dialog.proposed_name}});
    }
    report_["dialogs"] = std::move(shown);
    std::printf("%s\n", write_json(report_).c_str());
    std::fflush(stdout);
    close_window_();
  }

  DesktopHost desktop_;
  std::string script_;
  std::filesystem::path screenshot_path_;
  std::filesystem::path backup_folder_;
  std::filesystem::path voucher_path_;
  std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
  std::function<void()> close_window_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool started_ = false;
  bool finished_ = false;
  bool failed_ = false;
  std::size_t phase_ = 0;
  int screenshot_attempt_ = 0;
  int question_attempt_ = 0;
  int resize_width_ = 0;
  int resize_attempt_ = 0;
  PixbufRef last_shot_;
  Json report_ = Json::object();
};

std::optional<std::string> read_text_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace
}  // namespace keyfold

int main(int argc, char** argv) {
  using namespace keyfold;
  if (argc != 5) {
    std::fprintf(stderr, "usage: keyfold-window-probe <probe script> <screenshot.png> <backup folder> <voucher.pdf>\n");
    return 2;
  }
  std::optional<std::string> script = read_text_file(argv[1]);
  if (!script) {
    std::fprintf(stderr, "cannot read the probe script %s\n", argv[1]);
    return 2;
  }
  // The program's own start-up steps, with the probe in place of the program's host.
  Result<DesktopStart> start = prepare_desktop();
  if (!start) {
    std::fprintf(stderr, "%s\n", start.error().c_str());
    return 101;
  }
  // Lives until the process ends, as the program's own host does.
  auto* probe = new WindowProbe(start->app, start->environment, std::move(script).value(), argv[2], argv[3], argv[4]);
  const int code = start->run_shell(start->app.shell, *probe);
  std::fflush(stdout);
  ::_exit(code != 0 ? code : probe->failed() ? 1 : 0);
}
