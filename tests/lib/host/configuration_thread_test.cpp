/*
 * Checks build_on_configuration_thread, which runs the given builder on a new thread with an 8 MiB
 * stack and hands back its AppContext or a start-up notice. The stack size is read inside the
 * builder with glibc's pthread_getattr_np. A thread that cannot start and an exception thrown by
 * the builder both come back as error text.
 */
#include "lib/host/configuration_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>

namespace keyfold {
namespace {

TEST(ConfigurationThread, BuildsOnAThreadWithAnEightMebibyteStack) {
  pthread_t caller = pthread_self();
  bool other_thread = false;
  std::size_t stack = 0;
  Result<AppContext> app = build_on_configuration_thread([&] {
    other_thread = !pthread_equal(caller, pthread_self());
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    return build_app_context(nullptr);
  });
  ASSERT_TRUE(app.ok()) << app.error();
  EXPECT_TRUE(other_thread);
  // 8 × 1024 × 1024 = 8388608 bytes: the size used when no stack size is passed.
  EXPECT_EQ(stack, 8u * 1024 * 1024);
  EXPECT_EQ(app->shell.window.title, "Keyfold");
}

TEST(ConfigurationThread, FailuresAreTheStartUpNotices) {
  // A stack no machine can give: the thread cannot be created.
  Result<AppContext> no_thread =
      build_on_configuration_thread([] { return build_app_context(nullptr); }, std::size_t{1} << 62);
  ASSERT_FALSE(no_thread.ok());
  EXPECT_TRUE(no_thread.error().starts_with("unable to create thread with 8MiB stack: ")) << no_thread.error();
  EXPECT_GT(no_thread.error().size(), std::string_view("unable to create thread with 8MiB stack: ").size());

  Result<AppContext> failed =
      build_on_configuration_thread([]() -> AppContext { throw std::runtime_error("out of memory"); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "The application configuration failed during its creation: out of memory");
}

}  // namespace
}  // namespace keyfold
