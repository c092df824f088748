/*
 * Starts the desktop's default handler for a content type on one file through GIO. RAII wrappers
 * release the GAppInfo, GFile and GError on every return.
 */
#include "lib/shell/gio_launcher.h"

#include <gio/gio.h>

#include <memory>
#include <string>

#include "common/facility_texts.h"

namespace keyfold {
namespace {

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

}  // namespace

Status GioLauncher::open_with_default_application(const std::filesystem::path& file,
                                                  std::string_view content_type) {
  const std::string type(content_type);
  // FALSE: the handler need not accept URIs, since it is given a local GFile.
  std::unique_ptr<GAppInfo, ObjectUnref> handler(g_app_info_get_default_for_type(type.c_str(), FALSE));
  if (!handler) return fail(std::string(facility_texts::launcher_no_default_application));

  std::unique_ptr<GFile, ObjectUnref> target(g_file_new_for_path(file.c_str()));
  // A one-element list on the stack: next and prev stay null, and it borrows the GFile that target
  // still owns.
  GList files{};
  files.data = target.get();

  GError* raw_error = nullptr;
  const gboolean launched = g_app_info_launch(handler.get(), &files, nullptr, &raw_error);
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (launched) return success();
  // A failed launch that reported no GError still gets a text.
  if (!error) return fail(std::string(facility_texts::launcher_no_default_application));
  return fail(error->message);
}

}  // namespace keyfold
