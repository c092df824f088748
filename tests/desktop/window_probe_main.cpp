// keyfold-window-probe: the production shell and the production desktop host, serving the real
// interface (embedded by the same step as the program's own) against the data folder the
// environment names. Once the page has drawn the loaded data, the probe reads it through
// WebKitGTK, keeps a screenshot of the window, prints what it read as one JSON line and closes
// the window. Never installed; the production program has none of this.
//
//   keyfold-window-probe <probe script> <screenshot.png>
//
// The probe script (window_probe.js) answers one phase at a time; the JSON line holds each
// phase's answer under its name, each screenshot phase the picture's facts, and "failure" the message of
// the phase that failed. Exit code: 0 when every phase answered, 1 when one failed, 101 when the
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
#include "lib/host/shell_interface.h"

namespace keyfold {
namespace {

constexpr const char* script_world = "keyfold-window-probe";
// The page phases, in order; those ending in "screenshot" are the probe's own steps between them.
const std::vector<std::string> phases = {"calendar", "screenshot", "about", "booking-open", "booking-screenshot", "booking-save",
                                         "croatian"};
constexpr std::string_view screenshot_suffix = "screenshot";

bool is_screenshot(const std::string& phase) { return phase.ends_with(screenshot_suffix); }
constexpr guint time_limit_seconds = 150;
constexpr guint screenshot_interval_ms = 250;
constexpr int screenshot_attempts = 40;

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
              std::filesystem::path screenshot_path)
      : desktop_(app, std::move(environment)), script_(std::move(script)), screenshot_path_(std::move(screenshot_path)) {}

  bool failed() const { return failed_; }

  Status setup(Services services) override {
    close_window_ = services.close_window;
    // The production setup step: the data folder comes from the environment.
    KF_TRY(desktop_.setup(std::move(services)));
    find_view();
    if (view_ == nullptr) return fail("the probe found no web view in the window");
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_timeout_add_seconds(time_limit_seconds, on_time_limit, this);
    return success();
  }

  void handle_message(std::string message_json, std::function<void(std::string)> reply) override {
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
    std::printf("%s\n", write_json(report_).c_str());
    std::fflush(stdout);
    close_window_();
  }

  DesktopHost desktop_;
  std::string script_;
  std::filesystem::path screenshot_path_;
  std::function<void()> close_window_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool started_ = false;
  bool finished_ = false;
  bool failed_ = false;
  std::size_t phase_ = 0;
  int screenshot_attempt_ = 0;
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
  if (argc != 3) {
    std::fprintf(stderr, "usage: keyfold-window-probe <probe script> <screenshot.png>\n");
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
  auto* probe = new WindowProbe(start->app, start->environment, std::move(script).value(), argv[2]);
  const int code = start->run_shell(start->app.shell, *probe);
  std::fflush(stdout);
  ::_exit(code != 0 ? code : probe->failed() ? 1 : 0);
}
