// The desktop shell: one GTK window with one WebKitGTK view showing the app's own page.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/shell/app_scheme.h"
#include "lib/shell/bridge.h"
#include "lib/shell/gio_launcher.h"
#include "lib/shell/gtk_dialogs.h"
#include "lib/shell/main_thread.h"
#include "lib/shell/script_dialogs.h"
#include "lib/host/shell_interface.h"

namespace keyfold::shell {
namespace {

// Plain prefix match on the full URI text; a request without a URI counts as foreign.
bool is_app_uri(const char* uri, const std::string& prefix) {
  return uri != nullptr && std::string_view(uri).starts_with(prefix);
}

// The view only ever shows the app's own page: other navigations (links, a dropped file, a
// script setting location) and new windows are refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // The prefix is the heap copy made in run; the signal connection owns it and deletes it when it
  // disconnects.
  const auto* prefix = static_cast<const std::string*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (is_app_uri(uri, *prefix)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      // TRUE means the decision is made here, so WebKit applies no default of its own.
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    default:
      // Other decision types (such as responses) return FALSE, which leaves WebKit's default
      // handling in place.
      return FALSE;
  }
}

// Returning no view refuses the new window that a page request would otherwise open.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// "hr_HR.UTF-8" -> "hr-HR"; nothing for the C and POSIX locales.
std::vector<std::string> preferred_languages() {
  // The first variable set to a non-empty value decides alone, so LC_ALL=C wins over a LANG of
  // hr_HR.UTF-8 and gives no language.
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string locale = value;
    // Cuts at the codeset or the modifier, whichever comes first: "sr_RS@latin" becomes "sr_RS".
    locale = locale.substr(0, locale.find_first_of(".@"));
    // A value such as ".UTF-8" leaves an empty name, which is treated like C.
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    for (char& c : locale) {
      if (c == '_') c = '-';
    }
    return {locale};
  }
  return {};
}

void paint_window_background(GtkWidget* window, const std::uint8_t rgba[4]) {
  // The longest possible rule, with every channel at 255, is about 55 characters, well inside the
  // buffer.
  char css[96];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%.3f); }", rgba[0], rgba[1], rgba[2],
                rgba[3] / 255.0);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // Drops only this function's reference; the style context keeps its own, so the rule stays in
  // force.
  g_object_unref(provider);
}

WebKitWebContext* create_web_context(const ShellOptions& options) {
  WebKitWebsiteDataManager* data_manager = nullptr;
  // With no folder the data manager is ephemeral and nothing the page stores outlives the process.
  if (options.website_data_folder.empty()) {
    data_manager = webkit_website_data_manager_new_ephemeral();
  } else {
    const std::string data = options.website_data_folder.native();
    // The cache sits in a "cache" folder inside the data folder.
    const std::string cache = (options.website_data_folder / "cache").native();
    data_manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                   cache.c_str(), nullptr);
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  std::vector<std::string> languages = preferred_languages();
  if (!languages.empty()) {
    std::vector<const char*> list;
    for (const std::string& language : languages) list.push_back(language.c_str());
    // The WebKit call expects a null-terminated array of C strings; the strings in languages must
    // outlive the call.
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context, list.data());
  }
  return context;
}

int run(const ShellOptions& options, ShellHost& host) {
  // Must come before anything asks on_main_thread, including the dialogs that setup may hand out.
  remember_main_thread();
  g_set_prgname(options.application_id.c_str());
  g_set_application_name(options.window.title.c_str());
  // Exits with 101 when no display can be opened, before any window is created.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "Unable to start the Keyfold window: cannot open display %s\n",
                 display != nullptr ? display : "(DISPLAY is not set)");
    return 101;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), options.window.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), options.window.width, options.window.height);
  GdkGeometry limits{};
  limits.min_width = options.window.min_width;
  limits.min_height = options.window.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_icon_name(GTK_WINDOW(window), options.application_id.c_str());
  paint_window_background(window, options.window.background_rgba);
  // Destroying the window ends gtk_main, and run then returns 0.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitWebContext* context = create_web_context(options);
  register_app_scheme(context, options, host);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  // The view now holds these objects itself, so the local references are dropped.
  g_object_unref(content);
  g_object_unref(context);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Channels are 0–255 bytes, while GdkRGBA takes fractions: 255 becomes 1.0 and 51 becomes 0.2.
  const GdkRGBA background{options.window.background_rgba[0] / 255.0, options.window.background_rgba[1] / 255.0,
                           options.window.background_rgba[2] / 255.0, options.window.background_rgba[3] / 255.0};
  webkit_web_view_set_background_color(view, &background);

  // The string is copied to the heap because the handler may run after options is gone; the
  // destroy notify below frees it.
  auto* prefix = new std::string(options.app_origin_prefix);
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy), prefix,
                        [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); }, GConnectFlags(0));
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  // The bridge and dialog handlers are attached before the page is loaded, so the first page
  // script already finds them.
  register_bridge(content, view, options, host);
  register_script_dialogs(content, view, GTK_WINDOW(window));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  // The setup step runs once the window exists and before the page can send anything.
  ShellHost::Services services;
  services.dialogs = std::make_shared<GtkDialogs>();
  services.launcher = std::make_shared<GioLauncher>();
  // Captures the raw window pointer; gtk_window_close asks the window to close as the close button
  // would.
  services.close_window = [window] { gtk_window_close(GTK_WINDOW(window)); };
  Status set_up = host.setup(std::move(services));
  // A failed setup returns 101 before any page is loaded or the window is shown.
  if (!set_up) {
    std::fprintf(stderr, "Unable to start Keyfold: the setup step failed: %s\n", set_up.error().c_str());
    return 101;
  }

  webkit_web_view_load_uri(view, options.start_uri.c_str());
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  // Blocks until the destroy handler quits the loop.
  gtk_main();
  return 0;
}

}  // namespace
}  // namespace keyfold::shell

// Exported with C linkage and default visibility; every exception is caught here, so none crosses
// the C boundary, and each failure exits with 101.
extern "C" __attribute__((visibility("default"))) int keyfold_run_shell(const keyfold::ShellOptions& options,
                                                                         keyfold::ShellHost& host) {
  try {
    return keyfold::shell::run(options, host);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Unable to start the Keyfold window: %s\n", error.what());
    return 101;
  } catch (...) {
    std::fprintf(stderr, "Unable to start the Keyfold window: unknown failure\n");
    return 101;
  }
}
