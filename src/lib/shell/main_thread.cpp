/*
 * Records which thread runs the GTK loop and hands work to it. remember_main_thread must run
 * first: until then the stored id is a default one that matches no running thread, so
 * on_main_thread answers false.
 */
#include "lib/shell/main_thread.h"

#include <glib.h>

#include <thread>
#include <utility>

namespace keyfold::shell {
namespace {

std::thread::id main_thread_id;

gboolean run_posted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  (*work)();
  return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void remember_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id; }

void run_on_main_thread(std::function<void()> work) {
  if (on_main_thread()) {
    work();
    return;
  }
  // The heap copy lives until the main context has run it once (G_SOURCE_REMOVE) and then calls
  // delete_posted on it.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(work)),
                             delete_posted);
}

}  // namespace keyfold::shell
