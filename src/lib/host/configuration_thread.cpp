/*
 * Runs a configuration builder on a dedicated pthread with a chosen stack size and waits for it to
 * finish. The job on the caller's stack carries the builder in, and carries either the built
 * context or an exception's text out.
 */
#include "lib/host/configuration_thread.h"

#include <pthread.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "common/facility_texts.h"

namespace keyfold {
namespace {

struct ConfigurationJob {
  std::function<AppContext()> build;
  std::optional<AppContext> context;
  std::string failure;
};

// Every exception is caught here so none leaves the thread function; the text is kept for the
// caller's failure notice.
void* context_thread_main(void* data) {
  auto* job = static_cast<ConfigurationJob*>(data);
  try {
    job->context = job->build();
  } catch (const std::exception& error) {
    job->failure = error.what();
  } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

Error thread_not_created(int error_number) {
  return fail("unable to create thread with 8MiB stack: " + facility_texts::os_error(error_number));
}

}  // namespace

Result<AppContext> build_on_configuration_thread(std::function<AppContext()> build, std::size_t stack_size) {
  ConfigurationJob job{std::move(build), std::nullopt, {}};
  pthread_attr_t attributes;
  if (int rc = pthread_attr_init(&attributes); rc != 0) return thread_not_created(rc);
  // If setting the stack size fails, no thread is created, and both failures reach the same notice
  // after the attributes are destroyed.
  int rc = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attributes, context_thread_main, &job);
  pthread_attr_destroy(&attributes);
  if (rc != 0) return thread_not_created(rc);
  // The join must come before job is read or goes out of scope, since the thread writes into it.
  pthread_join(thread, nullptr);
  // An empty context means the builder threw; its text ends the notice.
  if (!job.context) {
    return fail("The application configuration failed during its creation: " + job.failure);
  }
  return std::move(*job.context);
}

}  // namespace keyfold
